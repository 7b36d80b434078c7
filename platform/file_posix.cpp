// Files on POSIX systems: descriptors. The lock stands beside this
// (file_lock_posix.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/file.h"

namespace pc {
namespace {

// clang-format off
int ErrorNumber(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return kAccessDenied;
    case EEXIST: return kFileExists;
    case ENOSPC: case EDQUOT: return kDiskFull;
    case EFBIG: return kFileTooLarge;
    default: return err;
  }
  // clang-format on
}

int Failed() { return ErrorNumber(errno); }

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

int SystemFile::OpenExisting(const std::string& path, bool writable) {
  Close();
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed();
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? Failed() : S_ISREG(st.st_mode) ? 0 : kAccessDenied;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  handle_ = fd;
  return 0;
}

int SystemFile::CreateNew(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Failed();
  handle_ = fd;
  return 0;
}

int SystemFile::Size(int64_t& bytes) {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) return Failed();
  bytes = st.st_size;
  return 0;
}

int SystemFile::ReadAt(int64_t offset, char* p, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t part = ::pread(Fd(handle_), p + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return Failed();
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  return 0;
}

int SystemFile::WriteAt(int64_t offset, const char* p, size_t n) {
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return Failed();
  while (n > 0) {
    const ssize_t put = ::write(Fd(handle_), p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Failed();
    if (put == 0) return kDiskFull;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int SystemFile::Truncate(int64_t bytes) {
  return ::ftruncate(Fd(handle_), static_cast<off_t>(bytes)) == 0 ? 0 : Failed();
}

int SystemFile::Identity(FileIdentity& identity) {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) return Failed();
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

int SystemFile::Close() {
  if (!IsOpen()) return 0;
  const int fd = Fd(handle_);
  handle_ = kClosed;
  return ::close(fd) == 0 ? 0 : Failed();
}

int IdentityOf(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failed();
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

std::string FullName(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string folder(PATH_MAX, '\0');
  if (::getcwd(folder.data(), folder.size() + 1) == nullptr) return path;
  folder.resize(std::strlen(folder.c_str()));
  return folder + (folder.ends_with('/') ? "" : "/") + path;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : Failed(); }

int RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Failed();
}

// The system calls a write past the file size limit a file too large.
std::string SystemErrorText(int error) { return error == EFBIG ? FileErrorText(kFileTooLarge) : std::strerror(error); }

}  // namespace pc
