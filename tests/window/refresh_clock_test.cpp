// The display's refreshes on the host's clock: ticks by the timer, anchored
// where synchronised presents return, and the rule that trusts those presents
// only once they keep the display's rate. Made-up times throughout.
#include "host/sdl/refresh_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::sdl::RefreshClock;

TEST(RefreshClock, TicksAtTheVgaRateUntilTold) {
  const RefreshClock clock;
  EXPECT_DOUBLE_EQ(clock.Period(), 1000 / 59.94);
  EXPECT_EQ(clock.TickAt(0), 0);
  EXPECT_EQ(clock.TickAt(clock.Period() - 1e-9), 0);
  // Standing right on a tick, that tick is the last one and the next is a
  // whole period later, however far from the anchor.
  for (int64_t k : {1, 7, 600, 123456}) {
    EXPECT_EQ(clock.TickAt(clock.TickTime(k)), k) << k;
    EXPECT_DOUBLE_EQ(clock.NextTick(clock.TickTime(k)), clock.TickTime(k + 1)) << k;
  }
  EXPECT_EQ(clock.TickAt(-1), -1);
}

TEST(RefreshClock, ANewRateGoesOnFromTheTickStandingThen) {
  RefreshClock clock;
  const double at = clock.TickTime(10) + 5;
  clock.SetRate(75, at);
  EXPECT_DOUBLE_EQ(clock.Period(), 1000.0 / 75);
  EXPECT_EQ(clock.TickAt(at), 10);
  EXPECT_DOUBLE_EQ(clock.NextTick(at), 10 * 1000 / 59.94 + 1000.0 / 75);
  clock.SetRate(0, at);  // none reported: the VGA's
  EXPECT_DOUBLE_EQ(clock.Period(), 1000 / 59.94);
}

TEST(RefreshClock, ASynchronisedPresentAnchorsTheTicksWhereItReturned) {
  RefreshClock clock;
  clock.SetRate(60, 0);
  EXPECT_FALSE(clock.VblankRecent(100));
  EXPECT_TRUE(clock.Vblank(105.3));
  EXPECT_TRUE(clock.VblankRecent(106));
  EXPECT_FALSE(clock.VblankRecent(105.3 + 1000));
  // The blank it returned after is the tick nearest to it.
  EXPECT_EQ(clock.TickAt(105.3), 6);
  EXPECT_DOUBLE_EQ(clock.NextTick(106), 105.3 + 1000.0 / 60);
}

// Thirty intervals of a frame or less decide: a mean within 2 % of the
// period keeps the trust, any other takes it away for good. Presents after a
// pause of more than a frame and a half say nothing.
TEST(RefreshClock, PresentsAreTrustedOnlyWhileTheyKeepTheRate) {
  struct Case {
    const char* what;
    double interval;  // ms between presents' returns
    bool trusted;
  } cases[] = {
      {"the display's own blanks", 1000.0 / 60, true},
      {"1.9 % slow", 1000.0 / 60 * 1.019, true},
      {"3 % fast", 1000.0 / 60 * 0.97, false},
      {"no wait at all", 0.2, false},
      {"a timer of 100 Hz", 10, false},
  };
  for (const Case& c : cases) {
    RefreshClock clock;
    clock.SetRate(60, 0);
    double t = 50;
    bool trusted = true;
    for (size_t i = 0; i <= RefreshClock::kTrustSamples; ++i) {
      trusted = clock.Vblank(t);
      if (i < RefreshClock::kTrustSamples) {
        EXPECT_TRUE(trusted) << c.what << ": judged after " << i;
      }
      t += c.interval;
    }
    EXPECT_EQ(trusted, c.trusted) << c.what;
    // A verdict stands, whatever comes after.
    for (int i = 0; i < 40; ++i, t += 1000.0 / 60) EXPECT_EQ(clock.Vblank(t), c.trusted) << c.what;
  }
  RefreshClock paused;
  paused.SetRate(60, 0);
  double t = 0;
  for (int i = 0; i < 100; ++i, t += 30) EXPECT_TRUE(paused.Vblank(t)) << "a present every 30 ms is no sample";
}

}  // namespace
