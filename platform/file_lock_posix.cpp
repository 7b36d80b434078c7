// The file's lock on POSIX systems: flock, which the kernel gives back when
// the file is closed or the program ends. What is written is the kernel's at
// once.
#include <sys/file.h>

#include <cerrno>

#include "platform/file.h"

namespace pc {

// flock's own errors (EBADF, EINVAL, ENOLCK) are none of those the run time
// numbers itself: the system's number is the error.
FileLock SystemFile::TryLock(int& error) {
  int locked;
  do {
    locked = ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return FileLock::Taken;
  if (errno == EWOULDBLOCK) return FileLock::Busy;
  error = errno;
  return FileLock::Failed;
}

FileSave SystemFile::TrySave(int& /*error*/) { return FileSave::Kept; }

void SystemFile::Unlock() { ::flock(static_cast<int>(handle_), LOCK_UN); }

}  // namespace pc
