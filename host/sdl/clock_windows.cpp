// The clock's system side on Windows: the performance counter, and a
// high-resolution waitable timer to sleep by.
#include <windows.h>

#include <timeapi.h>

#include "host/sdl/clock.h"

// Older headers lack the flag (Windows 10, version 1803).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace host::sdl {
namespace {

int64_t CounterHz() {
  LARGE_INTEGER hz{};
  QueryPerformanceFrequency(&hz);
  return hz.QuadPart;
}

// The timer the program's thread sleeps by: a high-resolution one where the
// system has it, else an ordinary one at the period PreciseSleeps asks for.
HANDLE SleepTimer() {
  static const HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    return t != nullptr ? t : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

int64_t SystemNs() {
  static const int64_t hz = CounterHz();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart / hz * 1'000'000'000 + count.QuadPart % hz * 1'000'000'000 / hz;
}

// The system's timer period, and with it every wait's with a time limit
// (SDL's event wait among them), a millisecond rather than 15.6.
void PreciseSleeps() { timeBeginPeriod(1); }

// The timer is set for what is left, in the system's units of 100 ns, and
// set again should it end early by the counter.
void SleepUntilSystemNs(int64_t ns) {
  for (;;) {
    const int64_t left = ns - SystemNs();
    if (left <= 0) return;
    LARGE_INTEGER due{};
    due.QuadPart = -((left + 99) / 100);
    if (!SetWaitableTimer(SleepTimer(), &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
      continue;
    }
    WaitForSingleObject(SleepTimer(), INFINITE);
  }
}

uint32_t TimeOfDayCs() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return static_cast<uint32_t>(((local.wHour * 60 + local.wMinute) * 60 + local.wSecond) * 100 +
                               local.wMilliseconds / 10);
}

}  // namespace host::sdl
