// Ctrl+C in the terminal and termination signals, turned into a request to
// leave the program.
//
// The signals are blocked in every thread and taken by a thread of their
// own, so no wait of the program is cut short and no library sees them. Each
// asks to leave; one the program does not take in time ends the process
// (the inbox's watchdog), with 128 and the signal's number as exit code.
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
