#include "host/sdl/recording_file.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/file.h"
#include "platform/recording_format.h"

namespace host::sdl {
namespace {

using pc::kRecordingStart;

// The file, closed when the last copy of the writer goes.
struct Recording {
  pc::SystemFile file;
  int64_t end = 0;  // where the next line goes
  bool failed = false;
};

[[noreturn]] void Refuse(const std::string& path, int error) {
  throw std::runtime_error("cannot write the recording " + path + ": " + pc::FileErrorText(error));
}

// The file at `path` opened to be written from its start: a new one, or one
// that is empty or an earlier recording, emptied; anything else is closed
// again untouched.
void Open(pc::SystemFile& file, const std::string& path) {
  int error = file.OpenExisting(path, true);
  if (error == pc::kFileNotFound) {
    error = file.CreateNew(path);
    if (error == 0) return;
    // Another program made it first: it is looked at as any other.
    if (error == pc::kFileExists) error = file.OpenExisting(path, true);
  }
  if (error != 0) Refuse(path, error);
  char start[kRecordingStart.size()];
  size_t got = 0;
  if ((error = file.ReadAt(0, start, sizeof start, got)) != 0) Refuse(path, error);
  if (got != 0 && std::string_view(start, got) != kRecordingStart) {
    file.Close();
    throw std::runtime_error(path + " is there and is not a recording; it is left as it is");
  }
  if ((error = file.Truncate(0)) != 0) Refuse(path, error);
}

}  // namespace

std::function<void(const std::string&)> OpenRecordingFile(const std::string& path, const std::string& program) {
  const auto recording = std::make_shared<Recording>();
  Open(recording->file, path);
  return [recording, path, program](const std::string& line) {
    if (recording->failed) return;
    if (const int error = recording->file.WriteAt(recording->end, line.data(), line.size())) {
      recording->failed = true;
      std::cerr << program << ": the recording " << path << " stops here: " << pc::FileErrorText(error) << '\n';
      return;
    }
    recording->end += static_cast<int64_t>(line.size());
  };
}

}  // namespace host::sdl
