// The quit signals and the terminal's stop on POSIX systems: a handler that
// notes the signal and writes a byte to a pipe, and the program's waits
// polling that pipe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "host/sdl/clock.h"
#include "host/sdl/signals.h"

namespace host::sdl {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_stop = 0;  // SIGTSTP came
// The pipe the handler writes a byte to, read end first.
int g_wake[2] = {-1, -1};
struct sigaction g_saved[std::size(kQuitSignals)];
struct sigaction g_saved_pipe;
struct sigaction g_saved_size;
struct sigaction g_saved_alarm;
struct sigaction g_saved_stop;
// What the slow work under way does, or null; the signal that came during
// it (or just before), 0 when none.
std::atomic<const char*> g_slow_work{nullptr};
volatile sig_atomic_t g_unanswered = 0;
// How long a request to leave may go untaken while slow work lasts.
constexpr unsigned kAnswerSeconds = 2;
char g_program[64] = "";
// Standard error as the program got it: the sound libraries' own reports
// are sent elsewhere while a device opens, the handler's line is not.
int g_stderr = STDERR_FILENO;

const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP"; }

// Only what a signal handler may do: a line put together by hand, one write.
[[noreturn]] void EndFromHandler(int signal, const char* doing) {
  char line[256];
  size_t n = 0;
  const auto put = [&](const char* text) {
    for (; *text != '\0' && n < sizeof line - 1; ++text) line[n++] = *text;
  };
  const int code = 128 + signal;
  const char digits[] = {static_cast<char>('0' + code / 100), static_cast<char>('0' + code / 10 % 10),
                         static_cast<char>('0' + code % 10), '\0'};
  put(g_program);
  put(": ");
  put(SignalName(signal));
  put(" came while ");
  put(doing);
  put(", which did not end within 2 s; ended with exit code ");
  put(digits);
  line[n++] = '\n';
  (void)!::write(g_stderr, line, n);
  ::_exit(code);
}

// The slow work's watch: the first request it has not answered is given
// kAnswerSeconds.
void Watch(int signal) {
  if (g_unanswered != 0) return;
  g_unanswered = signal;
  ::alarm(kAnswerSeconds);
}

void OnAlarm(int /*signal*/) {
  const char* doing = g_slow_work.load();
  if (doing != nullptr && g_unanswered != 0) EndFromHandler(g_unanswered, doing);
}

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  (void)!::write(g_wake[1], &byte, 1);
  errno = saved_errno;
}

void OnSignal(int signal) {
  if (g_slow_work.load() != nullptr) Watch(signal);
  g_signal = signal;
  Wake();
}

// The stop is the program's thread's to make, at its wait: the speaker
// silenced and the clock held first.
void OnStop(int /*signal*/) {
  g_stop = 1;
  Wake();
}

void HandleStop() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(const std::string& program) {
  static_assert(std::atomic<const char*>::is_always_lock_free);
  program.copy(g_program, sizeof g_program - 1);
  g_program[std::min(program.size(), sizeof g_program - 1)] = '\0';
  g_stderr = std::max(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3), STDERR_FILENO);
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &action, &g_saved[i]);
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, &g_saved_alarm);
  // A game started with the terminal's stop ignored (by a shell without job
  // control) keeps it ignored.
  sigaction(SIGTSTP, nullptr, &g_saved_stop);
  if (g_saved_stop.sa_handler != SIG_IGN) HandleStop();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &g_saved_pipe);
  sigaction(SIGXFSZ, &ignore, &g_saved_size);
}

QuitSignals::~QuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &g_saved[i], nullptr);
  sigaction(SIGPIPE, &g_saved_pipe, nullptr);
  sigaction(SIGXFSZ, &g_saved_size, nullptr);
  sigaction(SIGALRM, &g_saved_alarm, nullptr);
  sigaction(SIGTSTP, &g_saved_stop, nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (g_stderr != STDERR_FILENO) ::close(g_stderr);
  g_stderr = STDERR_FILENO;
  g_signal = 0;
  g_stop = 0;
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
  return QuitRequest{std::string(SignalName(signal)) + " came", 128 + signal};
}

bool QuitSignals::TakeStop() {
  const bool stop = g_stop != 0;
  g_stop = 0;
  return stop;
}

// The default action, raised on this thread, stops every thread; raise
// returns once the process is continued. SIGTSTP is not blocked here: the
// program's thread blocks no signal.
void QuitSignals::Stop() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  ::raise(SIGTSTP);
  HandleStop();
}

SlowWork::SlowWork(const char* doing) {
  g_slow_work.store(doing);
  if (g_signal != 0) Watch(g_signal);
}

// The work has returned: a request that came meanwhile is taken at the next
// wait, as any other.
SlowWork::~SlowWork() {
  g_slow_work.store(nullptr);
  ::alarm(0);
  g_unanswered = 0;
}

QuietStderr::QuietStderr() : saved_(dup(STDERR_FILENO)), null_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {
  if (saved_ >= 0 && null_ >= 0) dup2(null_, STDERR_FILENO);
}

QuietStderr::~QuietStderr() {
  if (saved_ >= 0 && null_ >= 0) dup2(saved_, STDERR_FILENO);
  if (saved_ >= 0) close(saved_);
  if (null_ >= 0) close(null_);
}

bool WaitUntilMs(double until, int fd) {
  pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  if (until >= kForever) {
    ::ppoll(fds, count, nullptr, nullptr);
    return true;
  }
  const double left = until - ClockMs();
  if (left <= 0) return false;
  // A timed poll may wake as much as a five-hundredth of its time late (the
  // kernel's allowance for a waiting process of low priority; a thousandth
  // at normal priority): it is asked to wake that much early, and the rest
  // is slept exactly.
  const auto ns = static_cast<int64_t>(SystemMs(left) * (1 - 1.0 / 500) * 1e6);
  timespec limit{};
  limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  if (::ppoll(fds, count, &limit, nullptr) != 0) return true;
  SleepUntilMs(until);
  return false;
}

}  // namespace host::sdl
