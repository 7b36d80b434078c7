// Taking a file's exclusive lock, which its closing gives back. Each system
// has its own way; the one for this system stands in a file of its own
// beside this (file_lock_posix.cpp).
#pragma once

namespace pc::detail {

enum class FileLock {
  Taken,   // this program alone holds the lock now
  Busy,    // another program holds it
  Failed,  // the system refused; errno says why
};

// Tries once, without waiting, to lock the open file `fd` for this program
// alone, until it is closed.
FileLock TryLockFile(int fd);

}  // namespace pc::detail
