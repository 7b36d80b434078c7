// Standard output on POSIX systems: a terminal's size from the kernel, and
// the bytes written as they are.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/terminal.h"
#include "platform/file.h"

namespace host {

// POSIX streams have no text mode, and a terminal is the user's own.
void SetUpStandardStreams() {}

bool StdoutTerminal(int& columns, int& rows) {
  columns = rows = 0;
  if (!isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  return true;
}

int WriteStdout(const std::string& bytes, std::string& why) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      why = pc::SystemErrorText(error);
      return error == ENOSPC || error == EFBIG || error == EDQUOT ? 101 : error;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace host
