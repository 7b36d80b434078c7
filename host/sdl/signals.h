// Ctrl+C in the terminal and termination signals, turned into a request to
// leave the program.
//
// The signals are blocked in every thread and taken by a thread of their
// own, so no wait of the program is cut short and no library sees them. The
// first asks to leave; one that comes more than three seconds later, when
// the program has not managed to end, ends the process at once.
#pragma once

#include <signal.h>

#include <thread>

#include "host/sdl/inbox.h"

namespace host::sdl {

class SignalWatcher {
 public:
  // Before any other thread is started, so that they all inherit the mask.
  explicit SignalWatcher(Inbox& inbox);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  Inbox& inbox_;
  sigset_t watched_;
  sigset_t old_mask_;
  std::thread thread_;
};

}  // namespace host::sdl
