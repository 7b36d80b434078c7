// The quit signals on POSIX systems: a handler that notes the signal and
// writes a byte to a pipe, and the program's waits polling that pipe.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/sdl/clock.h"
#include "host/sdl/signals.h"

namespace host::sdl {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;
// The pipe the handler writes a byte to, read end first.
int g_wake[2] = {-1, -1};
struct sigaction g_saved[std::size(kQuitSignals)];
struct sigaction g_saved_pipe;
sigset_t g_saved_mask;

void OnSignal(int signal) {
  const int saved_errno = errno;
  g_signal = signal;
  const char byte = 1;
  (void)!::write(g_wake[1], &byte, 1);
  errno = saved_errno;
}

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kQuitSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

QuitSignals::QuitSignals() {
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &action, &g_saved[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &g_saved_pipe);
}

QuitSignals::~QuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &g_saved[i], nullptr);
  sigaction(SIGPIPE, &g_saved_pipe, nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_signal = 0;
}

// The pipe is emptied before the signal is looked at: a signal that comes
// after that leaves its byte for the next wait to wake on.
std::optional<QuitRequest> QuitSignals::Take() {
  char bytes[64];
  while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
  const int signal = g_signal;
  if (signal == 0) return std::nullopt;
  g_signal = 0;
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
  return QuitRequest{std::string(name) + " came", 128 + signal};
}

SignalsKeptFromNewThreads::SignalsKeptFromNewThreads() {
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, &g_saved_mask);
}

SignalsKeptFromNewThreads::~SignalsKeptFromNewThreads() { pthread_sigmask(SIG_SETMASK, &g_saved_mask, nullptr); }

void WaitUntilMs(double until, int fd) {
  pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  if (until >= kForever) {
    ::ppoll(fds, count, nullptr, nullptr);
    return;
  }
  const double left = until - ClockMs();
  if (left <= 0) return;
  // A timed poll may wake as much as a five-hundredth of its time late (the
  // kernel's allowance for a waiting process of low priority; a thousandth
  // at normal priority): it is asked to wake that much early, and the rest
  // is slept exactly.
  const auto ns = static_cast<int64_t>(left * (1 - 1.0 / 500) * 1e6);
  timespec limit{};
  limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  if (::ppoll(fds, count, &limit, nullptr) == 0) SleepUntilMs(until);
}

}  // namespace host::sdl
