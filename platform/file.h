// A file of the system's, named in UTF-8: what the score file, the recordings
// and the files written whole need of it, each system's way (file_posix.cpp,
// file_windows.cpp; in a browser's page, which keeps them, file_web.cpp). Always binary: the bytes read and written are
// the file's, with no line ends or Ctrl-Z turned around.
//
// Every call that can fail gives 0 or an error number as the run time
// numbers them: kFileNotFound, kAccessDenied, kDiskFull, kFileExists,
// kFileTooLarge, or the system's own number (errno; on Windows the system's error code, whose
// numbers are DOS's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kFileExists = 80;
inline constexpr int kDiskFull = 101;
// A write stopped by a limit on the size of files (Windows' own number for
// it): the run time reports it as kDiskFull, the words say which it was.
inline constexpr int kFileTooLarge = 223;

// What tells one file from another while both exist: the same identity is the
// same file, whatever names it has now.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileSave {
  Kept,    // what was written is where the system keeps the file, for good
  Saving,  // the system is still at it
  Failed,  // it could not be kept (the error number says why)
};

enum class FileLock {
  Taken,   // this program alone holds the lock now
  Busy,    // another program holds it
  Failed,  // the system refused (the error number says why)
};

class SystemFile {
 public:
  SystemFile() = default;
  ~SystemFile() { Close(); }
  SystemFile(SystemFile&& other) noexcept;
  SystemFile& operator=(SystemFile&& other) noexcept;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  // Opens the file that is there, for reading or for reading and writing. A
  // device, a pipe or a folder (or a link to one) is refused as
  // kAccessDenied before a byte is read or written, so an endless or
  // blocking file cannot hang the program; opening never waits for a pipe's
  // other end.
  int OpenExisting(const std::string& path, bool writable);
  // Makes the file new and empty, for reading and writing; kFileExists when
  // something is there already.
  int CreateNew(const std::string& path);
  bool IsOpen() const { return handle_ != kClosed; }

  int Size(int64_t& bytes);
  // Reads up to `n` bytes from `offset`; fewer (`got`) only at the end.
  int ReadAt(int64_t offset, char* p, size_t n, size_t& got);
  // Writes all `n` bytes at `offset`. A write that takes fewer bytes (a disk
  // that fills, a file size limit) is followed by one for the rest, whose
  // failure says why; kDiskFull when the system gives no reason.
  int WriteAt(int64_t offset, const char* p, size_t n);
  // Cuts the file, or lengthens it with zeros, to `bytes`.
  int Truncate(int64_t bytes);
  // The file's exclusive lock among the programs that ask for it (reading
  // and writing the file are not hindered), tried once without waiting;
  // closing the file gives it back. `error` is set when Failed.
  FileLock TryLock(int& error);
  // Looks once, without waiting, whether what was written under the lock is
  // kept for good: at once on a system whose writes are the kernel's, later
  // (or never) where the files are kept elsewhere, as a browser's storage
  // keeps a page's. Called after the last write, before Unlock. `error` is
  // set when Failed.
  FileSave TrySave(int& error);
  void Unlock();
  int Identity(FileIdentity& identity);
  // 0 or the error of the close (a write the system had held back).
  int Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a descriptor, or a HANDLE
};

// The identity of the file at `path`, without opening it for reading.
int IdentityOf(const std::string& path, FileIdentity& identity);
int RemoveFile(const std::string& path);
// Gives the file `from` the name `to`, replacing what was there.
int RenameReplacing(const std::string& from, const std::string& to);
// The full name of the file at `path` as the program's messages give it: a
// relative name taken from the current folder (a page's: the folder it keeps
// its files in). The name as given where the system has none.
std::string FullName(const std::string& path);

// The reason for an error number in plain words: the run time's own numbers
// in words of their own, the others in the system's.
std::string FileErrorText(int error);
// The system's words for one of its error numbers.
std::string SystemErrorText(int error);

}  // namespace pc
