#include "host/sdl/refresh_clock.h"

#include <cmath>
#include <numeric>

namespace host::sdl {

int64_t RefreshClock::TickAt(double t) const {
  int64_t k = anchor_tick_ + static_cast<int64_t>(std::floor((t - anchor_time_) / period_));
  // The division may round a time standing right on a tick to below it.
  if (TickTime(k + 1) <= t) ++k;
  return k;
}

double RefreshClock::TickTime(int64_t k) const {
  return anchor_time_ + static_cast<double>(k - anchor_tick_) * period_;
}

void RefreshClock::SetRate(int hz, double now) {
  const int64_t k = TickAt(now);
  anchor_time_ = TickTime(k);
  anchor_tick_ = k;
  period_ = hz > 0 ? 1000.0 / hz : kFramePeriodMs;
}

bool RefreshClock::Vblank(double t) {
  const double interval = t - last_vblank_;
  last_vblank_ = t;
  anchor_tick_ = TickAt(t + period_ / 2);
  anchor_time_ = t;
  // A present that came after a frame or more without one says nothing of
  // the rate.
  if (judged_ || interval > 1.5 * period_) return trusted_;
  intervals_.push_back(interval);
  if (intervals_.size() < kTrustSamples) return trusted_;
  judged_ = true;
  const double mean = std::accumulate(intervals_.begin(), intervals_.end(), 0.0) / static_cast<double>(kTrustSamples);
  trusted_ = std::fabs(mean - period_) <= kTrustTolerance * period_;
  return trusted_;
}

}  // namespace host::sdl
