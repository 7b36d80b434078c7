// The requests to leave on Windows: Ctrl+C and Ctrl+Break in the console and
// the console closed, which the system hands to a handler on a thread it
// makes for it. The handler notes the request and sets an event that the
// program's waits wait on, with a high-resolution timer for their limit.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "host/sdl/clock.h"
#include "host/sdl/signals.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace host::sdl {
namespace {

// The request that came and is not taken yet: the console's event (CTRL_*)
// plus one, 0 when none.
std::atomic<DWORD> g_request{0};
HANDLE g_wake = nullptr;   // set by the handler, reset when the request is taken
HANDLE g_timer = nullptr;  // a wait's time limit
// What the slow work under way does, or null.
std::atomic<const char*> g_slow_work{nullptr};
// How long a request to leave may go untaken while slow work lasts.
constexpr DWORD kAnswerMs = 2000;
char g_program[64] = "";

// The same reasons and exit codes as the POSIX signals they stand for:
// Ctrl+C (and Ctrl+Break) as SIGINT, the console closed as SIGHUP.
const char* Why(DWORD event) {
  return event == CTRL_C_EVENT       ? "Ctrl+C came"
         : event == CTRL_BREAK_EVENT ? "Ctrl+Break came"
                                     : "the console was closed";
}
int ExitCode(DWORD event) { return event == CTRL_CLOSE_EVENT ? 128 + 1 : 128 + 2; }

// The slow work has not let the program take the request: one line on
// standard error, and the process ends at once.
[[noreturn]] void EndUnanswered(DWORD event, const char* doing) {
  const int code = ExitCode(event);
  char line[256];
  const int n =
      std::snprintf(line, sizeof line, "%s: %s while %s, which did not end within 2 s; ended with exit code %d\n",
                    g_program, Why(event), doing, code);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

// On the system's thread. A request that the program has not taken within
// kAnswerMs while its slow work lasts ends the process. After the console
// closed, the system ends the process once this returns: it waits for the
// program to end on its own (the system allows some seconds).
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  DWORD none = 0;
  g_request.compare_exchange_strong(none, event + 1);
  SetEvent(g_wake);
  for (DWORD waited = 0; waited < kAnswerMs && g_request.load() != 0; waited += 10) Sleep(10);
  if (const char* doing = g_slow_work.load(); doing != nullptr && g_request.load() != 0) {
    EndUnanswered(g_request.load() - 1, doing);
  }
  if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

QuitSignals::QuitSignals(const std::string& program) {
  program.copy(g_program, sizeof g_program - 1);
  g_program[std::min(program.size(), sizeof g_program - 1)] = '\0';
  g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (g_timer == nullptr) g_timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

QuitSignals::~QuitSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  CloseHandle(g_timer);
  CloseHandle(g_wake);
  g_timer = g_wake = nullptr;
  g_request = 0;
}

// The event is reset before the request is looked at: a request that comes
// after that sets it for the next wait to wake on.
std::optional<QuitRequest> QuitSignals::Take() {
  ResetEvent(g_wake);
  const DWORD request = g_request.exchange(0);
  if (request == 0) return std::nullopt;
  return QuitRequest{Why(request - 1), ExitCode(request - 1)};
}

// Windows stops no process from its console.
bool QuitSignals::TakeStop() { return false; }
void QuitSignals::Stop() {}

SlowWork::SlowWork(const char* doing) { g_slow_work.store(doing); }

SlowWork::~SlowWork() { g_slow_work.store(nullptr); }

// Nothing of the sound devices' reaches standard error on Windows.
QuietStderr::QuietStderr() = default;
QuietStderr::~QuietStderr() = default;

// Windows has no descriptor to wait on: `fd` is always -1 here.
bool WaitUntilMs(double until, int /*fd*/) {
  if (until >= kForever) {
    WaitForSingleObject(g_wake, INFINITE);
    return true;
  }
  for (;;) {
    const double left = SystemMs(until - ClockMs());
    if (left <= 0) return false;
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(left * 1e4 + 1);
    if (!SetWaitableTimer(g_timer, &due, 0, nullptr, nullptr, FALSE)) {
      return WaitForSingleObject(g_wake, static_cast<DWORD>(left) + 1) == WAIT_OBJECT_0;
    }
    const HANDLE both[] = {g_wake, g_timer};
    if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) return true;
  }
}

}  // namespace host::sdl
