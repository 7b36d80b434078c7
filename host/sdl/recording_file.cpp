#include "host/sdl/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/recording_format.h"

namespace host::sdl {
namespace {

using pc::kRecordingStart;

// The file, closed when the last copy of the writer goes.
struct Descriptor {
  int fd;
  bool failed = false;
  ~Descriptor() { close(fd); }
};

// Whether what stands at `path` may be replaced by a recording.
void CheckReplaceable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw std::runtime_error("cannot write the recording " + path + ": " + std::strerror(errno));
  }
  struct stat info {};
  char start[kRecordingStart.size()];
  ssize_t got = 0;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) got = read(fd, start, sizeof start);
  close(fd);
  if (!regular) throw std::runtime_error("cannot write the recording " + path + ": not a file");
  if (got == 0) return;
  if (got != static_cast<ssize_t>(sizeof start) || std::string_view(start, sizeof start) != kRecordingStart) {
    throw std::runtime_error(path + " is there and is not a recording; it is left as it is");
  }
}

}  // namespace

std::function<void(const std::string&)> OpenRecordingFile(const std::string& path, const std::string& program) {
  CheckReplaceable(path);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write the recording " + path + ": " + std::strerror(errno));
  const std::shared_ptr<Descriptor> file(new Descriptor{fd});
  return [file, path, program](const std::string& line) {
    size_t done = 0;
    while (!file->failed && done < line.size()) {
      const ssize_t n = write(file->fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        file->failed = true;
        std::cerr << program << ": the recording " << path << " stops here: " << std::strerror(n < 0 ? errno : ENOSPC)
                  << '\n';
        return;
      }
      done += static_cast<size_t>(n);
    }
  };
}

}  // namespace host::sdl
