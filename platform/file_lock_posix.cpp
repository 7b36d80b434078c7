// The file's lock on POSIX systems: flock, which the kernel gives back when
// the file is closed or the program ends.
#include <sys/file.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace pc::detail {

FileLock TryLockFile(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return FileLock::Taken;
  return errno == EWOULDBLOCK ? FileLock::Busy : FileLock::Failed;
}

}  // namespace pc::detail
