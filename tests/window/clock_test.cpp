// The desktop host's clock skipping ahead, as a fast-forwarded playback
// makes it.
#include <gtest/gtest.h>

#include "host/sdl/clock.h"

namespace {

using host::sdl::ClockHold;
using host::sdl::ClockMs;
using host::sdl::SkipToMs;

TEST(Clock, SkipsAheadAtOnceAndNeverBack) {
  const double start = ClockMs();
  SkipToMs(start + 60'000);
  const double skipped = ClockMs();
  EXPECT_GE(skipped, start + 60'000);
  EXPECT_LT(skipped, start + 60'000 + 50);  // no sleep: a minute in no time
  SkipToMs(start);                          // behind the clock: nothing moves
  EXPECT_GE(ClockMs(), skipped);
  EXPECT_LT(ClockMs(), skipped + 50);
}

TEST(Clock, StandsStillWhileHeldEvenWhenToldToSkip) {
  double held_at = 0;
  {
    const ClockHold hold;
    held_at = ClockMs();
    SkipToMs(held_at + 60'000);
    EXPECT_EQ(ClockMs(), held_at);
  }
  EXPECT_LT(ClockMs(), held_at + 50);
}

}  // namespace
