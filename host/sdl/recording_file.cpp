#include "host/sdl/recording_file.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/file.h"
#include "platform/recording_format.h"

namespace host::sdl {
namespace {

using pc::FileErrorText;
using pc::kRecordingStart;

// The lines a recording starts with before its first event: the format's,
// the edition's and the seed's.
constexpr size_t kLinesBeforeEvents = 3;

[[noreturn]] void CannotWrite(const std::string& path, int err) {
  throw std::runtime_error("cannot write the recording " + path + ": " + FileErrorText(err));
}

[[noreturn]] void BeingRecorded(const std::string& path) {
  throw std::runtime_error(path + " is being recorded by another game; it is left as it is");
}

// Whether what stands at `path` may be replaced by a recording: nothing, an
// empty file or a recording that no game is writing (the `recording` a game
// is starting, when `path` is the file beside it). True when a file is there.
bool CheckReplaceable(const std::string& path, const std::string& recording) {
  pc::SystemFile file;
  const int err = file.OpenExisting(path, false);
  if (err == pc::kFileNotFound) return false;
  if (err != 0) CannotWrite(path, err);
  char start[kRecordingStart.size()];
  size_t got = 0;
  if (const int read = file.ReadAt(0, start, sizeof start, got)) CannotWrite(path, read);
  if (got != 0 && std::string_view(start, got) != kRecordingStart) {
    throw std::runtime_error(path + " is there and is not a recording; it is left as it is");
  }
  int lock_err = 0;
  const pc::FileLock lock = file.TryLock(lock_err);
  if (lock == pc::FileLock::Busy) BeingRecorded(recording);
  if (lock == pc::FileLock::Failed) CannotWrite(path, lock_err);
  return true;
}

// The recording under way: written beside the file it is to replace until
// its first event, then given that file's name; locked all along, so that a
// second game refuses it.
struct Writer {
  pc::SystemFile file;
  std::string path, beside, program;
  int64_t size = 0;
  size_t lines = 0;
  bool failed = false;
  bool named = false;  // the recording has its own name

  // A recording that never had an event goes, and the old one stays.
  ~Writer() {
    file.Close();
    if (!named) pc::RemoveFile(beside);
  }

  void Stop(int err) {
    failed = true;
    std::cerr << program << ": the recording " << path << " stops here: " << FileErrorText(err) << '\n';
  }

  void Write(const std::string& line) {
    if (failed) return;
    if (const int err = file.WriteAt(size, line.data(), line.size())) return Stop(err);
    size += static_cast<int64_t>(line.size());
    if (++lines != kLinesBeforeEvents + 1) return;
    if (const int err = pc::RenameReplacing(beside, path)) return Stop(err);
    named = true;
  }
};

}  // namespace

std::function<void(const std::string&)> OpenRecordingFile(const std::string& path, const std::string& program) {
  const std::string beside = path + ".part";
  CheckReplaceable(path, path);
  // One that a game killed while it started left behind is replaced.
  if (CheckReplaceable(beside, path)) pc::RemoveFile(beside);
  pc::SystemFile file;
  if (const int err = file.CreateNew(beside)) {
    if (err == pc::kFileExists) BeingRecorded(path);
    CannotWrite(beside, err);
  }
  const auto writer = std::make_shared<Writer>();
  writer->file = std::move(file);
  writer->path = path;
  writer->beside = beside;
  writer->program = program;
  int lock_err = 0;
  const pc::FileLock lock = writer->file.TryLock(lock_err);
  if (lock == pc::FileLock::Busy) BeingRecorded(path);
  if (lock == pc::FileLock::Failed) CannotWrite(beside, lock_err);
  return [writer](const std::string& line) { writer->Write(line); };
}

}  // namespace host::sdl
