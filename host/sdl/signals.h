// Ctrl+C in the terminal and the termination signals (SIGINT, SIGTERM,
// SIGHUP) as requests to leave; on Windows Ctrl+C, Ctrl+Break and closing
// the console. A handler notes the request and wakes the program's wait
// (WaitUntilMs); the program's thread takes the request at its next wait. No
// thread of the program's own, and SDL's own handlers stay off. On POSIX
// systems the handler may run on SDL's sound thread too; it only notes the
// signal and writes one byte. On Windows the system runs it on a thread it
// makes for it, which it ends when the program ends. The terminal's stop
// (Ctrl+Z, SIGTSTP) is noted the same way, and the program's thread stops
// the process at its wait (TakeStop, Stop).
//
// Each system has its own file: signals_posix.cpp, signals_windows.cpp.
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
  // Installs the handlers (and lets a closed standard output, or a limit on
  // the size of the file it goes to, fail the write of the text at the end
  // instead of killing the program); one at a time, on the program's thread.
  // `program`: the name in front of the line that ends slow work.
  explicit QuitSignals(const std::string& program);
  // Puts back what was there.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal that came since the last call, if one did.
  std::optional<QuitRequest> Take();
  // Whether the terminal's stop (SIGTSTP) came since the last call; called
  // after Take, which empties the wake-up. Never on Windows, which has none.
  bool TakeStop();
  // Stops the process as the terminal's stop does without a handler, and
  // returns once it is continued (at once when the system declines to stop
  // it: a process group that no shell would continue).
  void Stop();
};

// While one lives, the program's thread is in the host's own slow work,
// which answers nothing until it returns: opening the window (an X server
// that takes the connection and never answers holds it for ever) or the
// sound device (a sound server that does so holds it for half a minute). A
// quit signal that comes then, or came just before, and is not taken within
// two seconds, as the work has not returned, ends the process from a
// handler, with one line on standard error saying what it came while
// `doing`, and the request's exit code. `doing` must outlive it; not nested.
class SlowWork {
 public:
  explicit SlowWork(const char* doing);
  ~SlowWork();
  SlowWork(const SlowWork&) = delete;
  SlowWork& operator=(const SlowWork&) = delete;
};

// While one lives, what the sound libraries write on standard error goes
// nowhere: a machine without a sound device is no news to the player, whose
// terminal it would land in. (On Windows they write nothing there.)
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1, null_ = -1;
};

// Sleeps until ClockMs() reaches `until` (as closely as SleepUntilMs;
// kForever: without limit), or less: until a quit signal comes or, when `fd`
// is not -1, `fd` has something to read. False when it slept to `until`
// with neither.
bool WaitUntilMs(double until, int fd);

}  // namespace host::sdl
