// Ctrl+C in the terminal and the termination signals (SIGINT, SIGTERM,
// SIGHUP) as requests to leave. A handler notes the signal and wakes the
// program's wait (WaitUntilMs); the program's thread takes the request at its
// next wait. No thread of its own, and SDL's own handlers stay off.
//
// Each system has its own file: signals_posix.cpp.
#pragma once

#include <optional>
#include <string>

namespace host::sdl {

// A request to leave: what came (for a line on standard error), and the exit
// code of a run that ends on it without the program's own way out.
struct QuitRequest {
  std::string why;
  int exit_code;
};

class QuitSignals {
 public:
  // Installs the handlers (and lets a closed standard output lose the text
  // at the end, nothing else); one at a time, on the program's thread.
  QuitSignals();
  // Puts back what was there.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal that came since the last call, if one did.
  std::optional<QuitRequest> Take();
};

// Threads started while one lives (SDL's sound thread) never take the
// signals: they reach the program's thread, and no library's wait is cut
// short by them. Made on the program's thread; not nested.
class SignalsKeptFromNewThreads {
 public:
  SignalsKeptFromNewThreads();
  ~SignalsKeptFromNewThreads();
  SignalsKeptFromNewThreads(const SignalsKeptFromNewThreads&) = delete;
  SignalsKeptFromNewThreads& operator=(const SignalsKeptFromNewThreads&) = delete;
};

// Sleeps until ClockMs() reaches `until` (as closely as SleepUntilMs;
// kForever: without limit), or less: until a quit signal comes or, when `fd`
// is not -1, `fd` has something to read.
void WaitUntilMs(double until, int fd);

}  // namespace host::sdl
