// How far the desktop host's sleep to a deadline ends past it, beside a bare
// wait on a high-resolution waitable timer of the same length, for sleeps of
// 1, 2, 10 and 70 ms; run under Wine (or on Windows) by hand:
//
//     wine64 build/windows/tests/windows/sleep_probe.exe
//
// One line per length: the median, the 99th percentile and the largest
// overshoot in microseconds, the host's sleep first.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/sdl/clock.h"

namespace {

using host::sdl::SystemNs;

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW's headers lack.
constexpr DWORD kHighResolution = 0x00000002;

struct Figures {
  double median_us, p99_us, max_us;
};

template <typename Sleep>
Figures Overshoots(int64_t length_ns, int runs, Sleep sleep) {
  std::vector<int64_t> late;
  for (int i = 0; i < runs; ++i) {
    const int64_t deadline = SystemNs() + length_ns;
    sleep(deadline, length_ns);
    late.push_back(SystemNs() - deadline);
  }
  std::sort(late.begin(), late.end());
  const auto us = [&](size_t i) { return static_cast<double>(late[i]) / 1000; };
  return {us(late.size() / 2), us(late.size() * 99 / 100), us(late.size() - 1)};
}

}  // namespace

int main() {
  host::sdl::PreciseSleeps();
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  if (timer == nullptr) {
    std::fprintf(stderr, "sleep_probe: no high-resolution waitable timer\n");
    return 1;
  }
  std::printf("length    host sleep: median p99 max (us)    bare timer: median p99 max (us)\n");
  for (const int length_ms : {1, 2, 10, 70}) {
    const int runs = length_ms < 10 ? 500 : 3000 / length_ms;
    const int64_t length_ns = int64_t{length_ms} * 1'000'000;
    const Figures host =
        Overshoots(length_ns, runs, [](int64_t deadline, int64_t) { host::sdl::SleepUntilSystemNs(deadline); });
    const Figures bare = Overshoots(length_ns, runs, [timer](int64_t, int64_t length) {
      LARGE_INTEGER due{};
      due.QuadPart = -(length / 100);
      SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
      WaitForSingleObject(timer, INFINITE);
    });
    std::printf("%3d ms   %8.0f %6.0f %6.0f              %8.0f %6.0f %6.0f\n", length_ms, host.median_us, host.p99_us,
                host.max_us, bare.median_us, bare.p99_us, bare.max_us);
  }
  CloseHandle(timer);
  return 0;
}
