// The file a game played in the window is recorded into.
#pragma once

#include <functional>
#include <string>

namespace host::sdl {

// Opens `path` for a recording: a new file, or an earlier recording (or an
// empty file) replaced; a file of anything else is not touched, nor a
// recording another game is writing (it is locked while it is written). The
// recording is written beside the file (`path`.part) until its first event
// and then takes its name, so that a game left before it has one keeps the
// old recording. Throws
// std::runtime_error, naming the file and the reason, when it is refused or
// can't be made. The writer it gives writes each line at once, so a game that
// is killed leaves every line written before; when the file can't be written
// to any more, it says so once on standard error (`program` in front) and
// the game goes on unrecorded.
std::function<void(const std::string&)> OpenRecordingFile(const std::string& path, const std::string& program);

}  // namespace host::sdl
