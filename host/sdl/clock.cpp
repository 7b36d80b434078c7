#include "host/sdl/clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace host::sdl {
namespace {

// Tests may run the clock faster than the system's: so many times as
// PELTRAVONIX_TEST_CLOCK_RATE says (from 1 to 100), else 1.
double RateFromEnvironment() {
  const char* text = std::getenv("PELTRAVONIX_TEST_CLOCK_RATE");
  if (text == nullptr) return 1;
  char* end = nullptr;
  const double rate = std::strtod(text, &end);
  return end != text && *end == '\0' && rate >= 1 && rate <= 100 ? rate : 1;
}

const double g_rate = RateFromEnvironment();

// System time of the clock's 0: the program's start, moved later by every
// hold that has ended.
std::atomic<int64_t> g_zero_ns{SystemNs()};
// While a hold lasts, the clock's reading it stands at.
std::atomic<bool> g_held{false};
std::atomic<double> g_held_at_ms{0};

}  // namespace

double ClockRate() { return g_rate; }

double ClockMs() {
  if (g_held.load()) return g_held_at_ms.load();
  return static_cast<double>(SystemNs() - g_zero_ns.load()) * g_rate / 1e6;
}

double SystemMs(double clock_ms) { return clock_ms / g_rate; }

void SleepUntilMs(double t) { SleepUntilSystemNs(g_zero_ns.load() + static_cast<int64_t>(SystemMs(t) * 1e6)); }

// The zero moves earlier by the time skipped, rounded up to a whole
// nanosecond, so that the clock reads t or later at once.
void SkipToMs(double t) {
  if (g_held.load()) return;
  const double ahead = t - ClockMs();
  if (ahead > 0) g_zero_ns.fetch_sub(static_cast<int64_t>(std::ceil(SystemMs(ahead) * 1e6)));
}

// The zero moves before the hold is let go, so that no reading falls back.
ClockHold::ClockHold() : started_ns_(SystemNs()) {
  g_held_at_ms.store(static_cast<double>(started_ns_ - g_zero_ns.load()) * g_rate / 1e6);
  g_held.store(true);
}

ClockHold::~ClockHold() {
  g_zero_ns.fetch_add(SystemNs() - started_ns_);
  g_held.store(false);
}

}  // namespace host::sdl
