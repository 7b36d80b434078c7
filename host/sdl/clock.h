// The desktop host's clock: milliseconds since the program started, less the
// time the host spends on its own slow work (ClockHold), and sleeping until a
// time on it. Any thread may read it; only the program's thread holds it.
//
// The parts each system gives its own way (a monotonic clock, an absolute
// sleep, the time of day) stand in a file per system: clock_posix.cpp.
#pragma once

#include <cstdint>

namespace host::sdl {

double ClockMs();

// A time the clock never reaches: a wait until then has no limit.
inline constexpr double kForever = 1e300;

// Sleeps until ClockMs() reaches t, waking within a few tens of microseconds
// of it; nothing cuts it short.
void SleepUntilMs(double t);

// Moves the clock on to t at once, when it is not there yet and not held.
void SkipToMs(double t);

// How many times faster than the system's the clock runs: 1, but where a
// test sets PELTRAVONIX_TEST_CLOCK_RATE for the game to get through its
// delays sooner.
double ClockRate();

// The system's milliseconds in which the clock's `clock_ms` pass.
double SystemMs(double clock_ms);

// While one lives, the clock stands still: the host's own slow work (opening
// or closing the sound device, which may take a tenth of a second) and a
// stop of the process (Ctrl+Z in the terminal) take no time from the
// program, whose delays and tones keep their lengths as if they had not
// happened. Not nested.
class ClockHold {
 public:
  ClockHold();
  ~ClockHold();
  ClockHold(const ClockHold&) = delete;
  ClockHold& operator=(const ClockHold&) = delete;

 private:
  int64_t started_ns_;
};

// The time of day in hundredths of a second, as the PC's clock gives it.
uint32_t TimeOfDayCs();

// The calling thread's sleeps (and waits with a time limit) end as close to
// their time as the system can; called once by the program's thread.
void PreciseSleeps();

// The system's side, in nanoseconds of a monotonic clock.
int64_t SystemNs();
void SleepUntilSystemNs(int64_t ns);

}  // namespace host::sdl
