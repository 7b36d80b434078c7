/*
 * Blocks four signals, then has one thread collect them with sigwait and pass them to the inbox as
 * quit requests until the destructor stops it.
 */
#include "host/sdl/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <string>

namespace host::sdl {
namespace {

// Sent by the watcher's owner to end it.
constexpr int kStopSignal = SIGUSR2;

}  // namespace

SignalWatcher::SignalWatcher(Inbox& inbox) : inbox_(inbox) {
  sigemptyset(&watched_);
  sigaddset(&watched_, SIGINT);
  sigaddset(&watched_, SIGTERM);
  sigaddset(&watched_, SIGHUP);
  sigaddset(&watched_, kStopSignal);
  // Must precede the thread's start: the new thread inherits this mask, and sigwait needs its
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &watched_, &old_mask_);
  thread_ = std::thread(&SignalWatcher::Run, this);
}

SignalWatcher::~SignalWatcher() {
  pthread_kill(thread_.native_handle(), kStopSignal);
  thread_.join();
  // Restores the mask of the destroying thread only.
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalWatcher::Run() {
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (signal == kStopSignal) return;
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    // SIGINT (2) gives 130, SIGTERM (15) 143.
    inbox_.Quit(std::string(name) + " came", 128 + signal);
  }
}

}  // namespace host::sdl
