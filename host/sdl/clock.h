// The desktop's clock: milliseconds of the monotonic system clock since the
// program started, and sleeping until a time on it.
#pragma once

namespace host::sdl {

double ClockMs();
// Sleeps until ClockMs() reaches t: one absolute sleep of the kernel, which
// wakes within a few tens of microseconds of t.
void SleepUntilMs(double t);

}  // namespace host::sdl
