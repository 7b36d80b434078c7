#include "host/sdl/signals.h"

#include <pthread.h>
#include <unistd.h>

#include "host/sdl/clock.h"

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
  pthread_sigmask(SIG_BLOCK, &watched_, &old_mask_);
  thread_ = std::thread(&SignalWatcher::Run, this);
}

SignalWatcher::~SignalWatcher() {
  pthread_kill(thread_.native_handle(), kStopSignal);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalWatcher::Run() {
  double first = -1;
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (signal == kStopSignal) return;
    const double now = ClockMs();
    if (first < 0) {
      first = now;
      inbox_.Quit();
    } else if (now - first > 3000) {
      static const char kReset[] = "\x1b[0m\n";
      if (isatty(STDOUT_FILENO)) (void)!write(STDOUT_FILENO, kReset, sizeof kReset - 1);
      _exit(128 + signal);
    }
  }
}

}  // namespace host::sdl
