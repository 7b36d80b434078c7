// The file's lock in a browser's page, where the program's files live in
// memory and the score file is kept in the browser's storage, shared by
// every tab of the page's origin. The page (page/peltravonix.js) does the
// work and answers without waiting: the lock is one Web Lock the origin's
// tabs share, and once it is granted the file is read fresh from the
// browser's storage into memory, so that the append goes on the file as it
// is stored now, other tabs' lines included; its saving writes the file
// back to the browser's storage; giving the lock back lets the next tab in.
#include <emscripten.h>

#include "platform/file.h"

// The page's answers: 0 done, 1 still at it, 2 failed.
// clang-format off
EM_JS(int, web_file_lock, (int fd), { return Module.host.fileLock(fd); });
EM_JS(int, web_file_save, (int fd), { return Module.host.fileSave(fd); });
EM_JS(void, web_file_unlock, (int fd), { Module.host.fileUnlock(fd); });
// clang-format on

namespace pc {
namespace {

constexpr int kDone = 0;
constexpr int kStillAtIt = 1;

}  // namespace

// A storage that cannot be read or written is as full as a full disk to the
// program: the page says why in plain words.
FileLock SystemFile::TryLock(int& error) {
  const int answer = web_file_lock(static_cast<int>(handle_));
  if (answer == kDone) return FileLock::Taken;
  if (answer == kStillAtIt) return FileLock::Busy;
  error = kDiskFull;
  return FileLock::Failed;
}

FileSave SystemFile::TrySave(int& error) {
  const int answer = web_file_save(static_cast<int>(handle_));
  if (answer == kDone) return FileSave::Kept;
  if (answer == kStillAtIt) return FileSave::Saving;
  error = kDiskFull;
  return FileSave::Failed;
}

void SystemFile::Unlock() { web_file_unlock(static_cast<int>(handle_)); }

}  // namespace pc
