// The display's refreshes as ticks on the host's clock: tick k comes at
// anchor_time + (k - anchor_tick) * period. A timer at the display's reported
// rate (the VGA's where none is reported) until presents that wait for the
// vertical blank say where the blanks really are: each such present's return
// anchors the ticks there. Those presents are trusted to wait for the blank
// only once they are seen to keep the reported rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace host::sdl {

class RefreshClock {
 public:
  double Period() const { return period_; }
  // The last tick at or before t, and the time of tick k.
  int64_t TickAt(double t) const;
  double TickTime(int64_t k) const;
  // The first tick after t.
  double NextTick(double t) const { return TickTime(TickAt(t) + 1); }

  // The display's reported rate in Hz (0: none reported, the VGA's is kept),
  // at clock time `now`; the ticks go on from the one at `now`.
  void SetRate(int hz, double now);

  // A present that waits for the vertical blank returned at `t`. False once
  // such presents have been seen not to keep the rate: they wait by another
  // clock than the display's, or not at all, and are no vertical blank.
  bool Vblank(double t);
  // A vertical blank was seen within the last second: the ticks stand where
  // the blanks are.
  bool VblankRecent(double now) const { return now - last_vblank_ < 1000; }

  // The intervals between consecutive blanks that decide the trust, and how
  // far their mean may stand from the period.
  static constexpr size_t kTrustSamples = 30;
  static constexpr double kTrustTolerance = 0.02;

 private:
  double period_ = kFramePeriodMs;
  double anchor_time_ = 0;
  int64_t anchor_tick_ = 0;
  double last_vblank_ = -1e9;
  std::vector<double> intervals_;
  bool judged_ = false;
  bool trusted_ = true;
};

}  // namespace host::sdl
