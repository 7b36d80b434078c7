// Files on Windows: handles of the system's own calls (no C run time, so no
// text mode), names in UTF-16, and for the lock LockFileEx on one byte that
// no file reaches.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/file.h"
#include "platform/utf8.h"

namespace pc {
namespace {

// Windows' locks keep other programs from reading and writing the bytes they
// cover, where POSIX's hinder nothing but another lock: the lock is on a byte
// far beyond any file's end, so that a game reading the score table while
// another appends to it reads as it would on POSIX.
constexpr uint64_t kLockByte = uint64_t{1} << 62;

// Names as the system takes them; files are shared with every other program
// that opens them, as on POSIX, the lock deciding who appends.
std::wstring Wide(std::string_view utf8) {
  const std::u16string name = ToUtf16(utf8);
  return std::wstring(name.begin(), name.end());
}
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A name that leads to a pipe's server gets no right to act as this program.
constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS;

int ErrorNumber(DWORD err) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return kFileExists;
    default: return static_cast<int>(err);
  }
}

int Failed() { return ErrorNumber(GetLastError()); }

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

int SystemFile::OpenExisting(const std::string& path, bool writable) {
  Close();
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0), kShareAll, nullptr,
                               OPEN_EXISTING, kOpenFlags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  // A folder is refused by CreateFileW itself; a device, a console or a pipe
  // is no disk file.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return kAccessDenied;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return 0;
}

int SystemFile::CreateNew(const std::string& path) {
  Close();
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               kOpenFlags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  handle_ = reinterpret_cast<intptr_t>(h);
  return 0;
}

int SystemFile::Size(int64_t& bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Handle(handle_), &size)) return Failed();
  bytes = size.QuadPart;
  return 0;
}

int SystemFile::ReadAt(int64_t offset, char* p, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    OVERLAPPED at = At(static_cast<uint64_t>(offset) + got);
    DWORD part = 0;
    const auto ask = static_cast<DWORD>(std::min<size_t>(n - got, size_t{1} << 30));
    if (!ReadFile(Handle(handle_), p + got, ask, &part, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return Failed();
    }
    if (part == 0) break;
    got += part;
  }
  return 0;
}

int SystemFile::WriteAt(int64_t offset, const char* p, size_t n) {
  if (n > MAXDWORD) return kDiskFull;
  OVERLAPPED at = At(static_cast<uint64_t>(offset));
  DWORD put = 0;
  if (!WriteFile(Handle(handle_), p, static_cast<DWORD>(n), &put, &at)) return Failed();
  return put == n ? 0 : kDiskFull;
}

int SystemFile::Truncate(int64_t bytes) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = bytes;
  return SetFileInformationByHandle(Handle(handle_), FileEndOfFileInfo, &end, sizeof end) ? 0 : Failed();
}

FileLock SystemFile::TryLock(int& error) {
  OVERLAPPED at = At(kLockByte);
  if (LockFileEx(Handle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return FileLock::Taken;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) return FileLock::Busy;
  error = Failed();
  return FileLock::Failed;
}

// What is written is the system's at once.
FileSave SystemFile::TrySave(int& /*error*/) { return FileSave::Kept; }

void SystemFile::Unlock() {
  OVERLAPPED at = At(kLockByte);
  UnlockFileEx(Handle(handle_), 0, 1, 0, &at);
}

int SystemFile::Identity(FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(Handle(handle_), &info)) return Failed();
  identity = IdentityFrom(info);
  return 0;
}

int SystemFile::Close() {
  if (!IsOpen()) return 0;
  const HANDLE h = Handle(handle_);
  handle_ = kClosed;
  return CloseHandle(h) ? 0 : Failed();
}

int IdentityOf(const std::string& path, FileIdentity& identity) {
  // Asking for no access reads nothing, and opens a folder too.
  const HANDLE h = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               kOpenFlags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  BY_HANDLE_FILE_INFORMATION info{};
  const int err = GetFileInformationByHandle(h, &info) ? 0 : Failed();
  CloseHandle(h);
  if (err == 0) identity = IdentityFrom(info);
  return err;
}

std::string FullName(const std::string& path) {
  const std::wstring name = Wide(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return FromUtf16(std::u16string(full.begin(), full.end()));
    }
    full.resize(length);  // the length with its terminating zero
  }
}

int RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) ? 0 : Failed(); }

int RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : Failed();
}

// The system's message without its full stop and line end.
std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "error " + std::to_string(error);
  std::u16string message(text, text + length);
  LocalFree(text);
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u'.')) {
    message.pop_back();
  }
  return FromUtf16(message);
}

}  // namespace pc
