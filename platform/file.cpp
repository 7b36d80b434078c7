// What the systems' files share: moving one, and the run time's words for
// its errors.
#include "platform/file.h"

#include <utility>

namespace pc {

SystemFile::SystemFile(SystemFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

std::string FileErrorText(int error) {
  switch (error) {
    case kFileNotFound: return "no such file";
    case kAccessDenied: return "access denied (not writable, or not a regular file)";
    case kFileExists: return "a file of that name is there already";
    case kDiskFull: return "no space left on device";
    case kFileTooLarge: return "the file size limit was reached";
    default: return SystemErrorText(error);
  }
}

}  // namespace pc
