#include "host/sdl/clock.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace host::sdl {
namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

const int64_t g_origin_ns = MonotonicNs();

}  // namespace

double ClockMs() { return static_cast<double>(MonotonicNs() - g_origin_ns) / 1e6; }

void SleepUntilMs(double t) {
  const int64_t ns = g_origin_ns + static_cast<int64_t>(t * 1e6);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace host::sdl
