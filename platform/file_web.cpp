// Files in a browser's page: the page keeps them in memory
// (page/peltravonix.js, its `files`), each one a block of bytes under an
// absolute name, names relative to the page's folder; the score file is
// kept for good in the browser's storage, shared by every tab of the page's
// origin. The page answers at once, but for the lock and the saving, which
// it works at while the program asks again: the lock is one Web Lock the
// origin's tabs share, and once it is granted the file is read fresh from
// the browser's storage into memory, so that the append goes on the file as
// it is stored now, other tabs' lines included; its saving writes the file
// back to the browser's storage; giving the lock back lets the next tab in.
#include <emscripten.h>

#include <cstring>

#include "platform/file.h"

// The page's answers are 0 or more, or minus the error number; the lock's
// and the saving's are 0 done, 1 still at it, 2 failed. Offsets and sizes
// go as doubles, whole numbers far below 2^53.
// clang-format off
EM_JS(int, web_file_open, (const char* path, int how), {
  return Module.host.files.open(UTF8ToString(path), how);
});
EM_JS(double, web_file_size, (int fd), { return Module.host.files.size(fd); });
EM_JS(double, web_file_read, (int fd, double offset, char* p, double n), {
  return Module.host.files.read(fd, offset, HEAPU8.subarray(p, p + n));
});
EM_JS(void, web_file_write, (int fd, double offset, const char* p, double n), {
  Module.host.files.write(fd, offset, HEAPU8.subarray(p, p + n));
});
EM_JS(void, web_file_truncate, (int fd, double bytes), { Module.host.files.truncate(fd, bytes); });
EM_JS(int, web_file_identity, (int fd), { return Module.host.files.identity(fd); });
EM_JS(int, web_path_identity, (const char* path), { return Module.host.files.identityOf(UTF8ToString(path)); });
EM_JS(int, web_file_remove, (const char* path), { return Module.host.files.remove(UTF8ToString(path)); });
EM_JS(int, web_file_rename, (const char* from, const char* to), {
  return Module.host.files.rename(UTF8ToString(from), UTF8ToString(to));
});
EM_JS(void, web_file_close, (int fd), { Module.host.files.close(fd); });
EM_JS(int, web_file_full_name_length, (const char* name), {
  return lengthBytesUTF8(Module.host.files.full(UTF8ToString(name)));
});
EM_JS(void, web_file_full_name, (const char* name, char* buf, int size), {
  stringToUTF8(Module.host.files.full(UTF8ToString(name)), buf, size);
});
EM_JS(int, web_file_lock, (int fd), { return Module.host.fileLock(fd); });
EM_JS(int, web_file_save, (int fd), { return Module.host.fileSave(fd); });
EM_JS(void, web_file_unlock, (int fd), { Module.host.fileUnlock(fd); });
// clang-format on

namespace pc {
namespace {

constexpr int kDone = 0;
constexpr int kStillAtIt = 1;

// How a file is opened: the page's numbers.
constexpr int kReading = 0;
constexpr int kWriting = 1;
constexpr int kCreating = 2;

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// The page names its files by their order of making, one volume of its own.
FileIdentity IdentityFor(int id) { return {1, static_cast<uint64_t>(id)}; }

}  // namespace

int SystemFile::OpenExisting(const std::string& path, bool writable) {
  Close();
  const int fd = web_file_open(path.c_str(), writable ? kWriting : kReading);
  if (fd < 0) return -fd;
  handle_ = fd;
  return 0;
}

int SystemFile::CreateNew(const std::string& path) {
  Close();
  const int fd = web_file_open(path.c_str(), kCreating);
  if (fd < 0) return -fd;
  handle_ = fd;
  return 0;
}

int SystemFile::Size(int64_t& bytes) {
  bytes = static_cast<int64_t>(web_file_size(Fd(handle_)));
  return 0;
}

int SystemFile::ReadAt(int64_t offset, char* p, size_t n, size_t& got) {
  got = static_cast<size_t>(web_file_read(Fd(handle_), static_cast<double>(offset), p, static_cast<double>(n)));
  return 0;
}

int SystemFile::WriteAt(int64_t offset, const char* p, size_t n) {
  web_file_write(Fd(handle_), static_cast<double>(offset), p, static_cast<double>(n));
  return 0;
}

int SystemFile::Truncate(int64_t bytes) {
  web_file_truncate(Fd(handle_), static_cast<double>(bytes));
  return 0;
}

// A storage that cannot be read or written is as full as a full disk to the
// program: the page says why in plain words.
FileLock SystemFile::TryLock(int& error) {
  const int answer = web_file_lock(Fd(handle_));
  if (answer == kDone) return FileLock::Taken;
  if (answer == kStillAtIt) return FileLock::Busy;
  error = kDiskFull;
  return FileLock::Failed;
}

FileSave SystemFile::TrySave(int& error) {
  const int answer = web_file_save(Fd(handle_));
  if (answer == kDone) return FileSave::Kept;
  if (answer == kStillAtIt) return FileSave::Saving;
  error = kDiskFull;
  return FileSave::Failed;
}

void SystemFile::Unlock() { web_file_unlock(Fd(handle_)); }

int SystemFile::Identity(FileIdentity& identity) {
  identity = IdentityFor(web_file_identity(Fd(handle_)));
  return 0;
}

int SystemFile::Close() {
  if (!IsOpen()) return 0;
  web_file_close(Fd(handle_));
  handle_ = kClosed;
  return 0;
}

int IdentityOf(const std::string& path, FileIdentity& identity) {
  const int id = web_path_identity(path.c_str());
  if (id < 0) return -id;
  identity = IdentityFor(id);
  return 0;
}

// The names the page keeps the files under.
std::string FullName(const std::string& path) {
  std::string full(static_cast<size_t>(web_file_full_name_length(path.c_str())), '\0');
  web_file_full_name(path.c_str(), full.data(), static_cast<int>(full.size()) + 1);
  return full;
}

int RemoveFile(const std::string& path) { return -web_file_remove(path.c_str()); }

int RenameReplacing(const std::string& from, const std::string& to) {
  return -web_file_rename(from.c_str(), to.c_str());
}

std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace pc
