// The pause of each animation step: fixed in edition 1.0, one displayed
// frame in edition 1.01.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "game/common/pacing.h"
#include "platform/crt.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"

namespace {

using namespace trace_support;
using testing_support::Machine;

constexpr double kFrameMs = 1000 / 59.94;

struct Pace {
  const char* name;
  void (*pace)();
  uint16_t fixed_ms;  // edition 1.0
};

// Names the case in the test output.
void PrintTo(const Pace& c, std::ostream* os) { *os << c.name; }

class Pacing : public ::testing::TestWithParam<Pace> {};

TEST_P(Pacing, EditionOneZeroPausesEditionOneZeroOneWaitsOneFrame) {
  Machine m;
  const auto& calls = m.Host().TraceCalls();
  // Called at a vertical blank, between two, and long after the last.
  for (const uint16_t gap : {uint16_t{0}, uint16_t{5}, uint16_t{40}, uint16_t{1000}}) {
    pc::Delay(gap);
    const size_t from = calls.size();
    const double now = m.Host().NowMs();
    GetParam().pace();
    const double end = m.Host().NowMs();
    ASSERT_EQ(calls.size(), from + 1) << gap;
    if (kEdition101) {
      EXPECT_TRUE(Is(calls[from], "WaitRetrace"));
      // Right after the next vertical blank strictly after now.
      const double frame = std::floor(now / kFrameMs + 1e-9) + 1;
      EXPECT_NEAR(end, frame * kFrameMs, 1e-6) << gap;
    } else {
      EXPECT_TRUE(Is(calls[from], "Delay"));
      EXPECT_EQ(calls[from]["ms"], GetParam().fixed_ms);
      EXPECT_DOUBLE_EQ(end - now, GetParam().fixed_ms) << gap;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Pacing,
                         ::testing::Values(Pace{"Title", PaceTitleStep, 10}, Pace{"Flight", PaceFlightStep, 70}),
                         [](const auto& test) { return std::string(test.param.name); });

// A step whose own work outlasts a frame takes two: the wait ends after the
// next vertical blank following the work.
TEST(Pacing, AStepLongerThanAFrameTakesTwoInEditionOneZeroOne) {
  Machine m;
  PaceFlightStep();
  const double start = m.Host().NowMs();
  pc::Delay(20);
  PaceFlightStep();
  if (kEdition101) {
    EXPECT_NEAR(m.Host().NowMs() - start, 2 * kFrameMs, 1e-6);
  } else {
    EXPECT_DOUBLE_EQ(m.Host().NowMs() - start, 20 + 70);
  }
}

// The program these tests are built against is the edition they are built for.
TEST(Pacing, EditionNamesItself) {
  EXPECT_STREQ(kEditionName, PELTRAVONIX_TESTED_EDITION);
  EXPECT_EQ(kEdition101, std::string(PELTRAVONIX_TESTED_EDITION) == "1.01");
}

}  // namespace
