// The ballistic model: shell positions by step and the barrel's free end.
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "game/combat/ballistics.h"
#include "game/common/globals.h"

namespace {

struct Worked {
  bool player_shell;
  int step;
  double x, y;  // as the model gives them, to four places
  int px, py;   // rounded, halves away from zero
};

class WorkedPositions : public testing::TestWithParam<Worked> {};

// 45 degrees, power 500, wind 50, the player's cannon at 100 and the
// computer's at 400.
TEST_P(WorkedPositions, ComeOutAsComputedByHand) {
  const Worked w = GetParam();
  ResetGlobals();
  PlayerX = 100;
  EnemyX = 400;
  Angle = 45;
  Power = 500;
  Wind = 50;
  ComputeAimTrig();
  FlightTime = w.step;
  if (w.player_shell) {
    PlayerShellPosition();
  } else {
    EnemyShellPosition();
  }
  EXPECT_NEAR(ShellX, w.x, 5e-5);
  EXPECT_NEAR(ShellY, w.y, 5e-5);
  EXPECT_EQ(std::lround(ShellX), w.px);
  EXPECT_EQ(std::lround(ShellY), w.py);
  EXPECT_NEAR(RiseSpeed, 500 * std::sin(std::numbers::pi / 4) / 40, 1e-12);
  EXPECT_NEAR(DriftSpeed, 500 * std::cos(std::numbers::pi / 4) / 40 + (w.player_shell ? 0.5 : -0.5), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedPositions,
    testing::Values(Worked{true, 1, 115.3388, 455.3612, 115, 455}, Worked{true, 2, 124.6777, 447.1223, 125, 447},
                    Worked{true, 10, 199.3883, 395.6117, 199, 396}, Worked{false, 1, 394.6612, 455.3612, 395, 455},
                    Worked{false, 2, 386.3223, 447.1223, 386, 447}, Worked{false, 10, 319.6117, 395.6117, 320, 396}));

TEST(Ballistics, AtStepZeroTheShellStandsAtItsLaunchPoint) {
  ResetGlobals();
  PlayerX = 37;
  EnemyX = 480;
  Angle = 63;
  Power = 777;
  Wind = -123;
  ComputeAimTrig();
  FlightTime = 0;
  PlayerShellPosition();
  EXPECT_EQ(ShellX, 43.0);
  EXPECT_EQ(ShellY, 464.0);
  EnemyShellPosition();
  EXPECT_EQ(ShellX, 483.0);
  EXPECT_EQ(ShellY, 464.0);
}

TEST(Ballistics, WithoutPowerTheShellOnlyFallsWhileTheWindCarriesIt) {
  ResetGlobals();
  PlayerX = 50;
  Angle = 40;
  Power = 0;
  Wind = -70;
  ComputeAimTrig();
  const double ys[] = {464.2, 464.8, 465.8, 467.2, 469.0, 471.2};
  const long rounded[] = {464, 465, 466, 467, 469, 471};
  for (int t = 1; t <= 6; ++t) {
    FlightTime = t;
    PlayerShellPosition();
    EXPECT_EQ(RiseSpeed, 0.0);
    EXPECT_NEAR(ShellY, ys[t - 1], 1e-9) << "step " << t;
    EXPECT_EQ(std::lround(ShellY), rounded[t - 1]) << "step " << t;
    EXPECT_NEAR(ShellX, 56 - 0.7 * t, 1e-9) << "step " << t;
  }
}

TEST(Ballistics, StraightUpTheShellStaysOnItsLaunchColumn) {
  ResetGlobals();
  PlayerX = 120;
  Angle = 90;
  Power = 1000;
  Wind = 0;
  ComputeAimTrig();
  for (int t = 1; t <= 97; ++t) {
    FlightTime = t;
    PlayerShellPosition();
    ASSERT_NEAR(ShellX, 126.0, 1e-6) << "step " << t;
  }
  // The highest point: R^2/0.8 above the launch height at t = 2.5 R.
  Power = 400;  // R = 10
  FlightTime = 25;
  PlayerShellPosition();
  EXPECT_EQ(ShellY, 464.0 - 125.0);
}

// The position at a step never depends on the steps computed before it.
TEST(Ballistics, EachPositionIsComputedAfreshFromTheStep) {
  ResetGlobals();
  EnemyX = 433;
  Angle = 29;
  Power = 613;
  Wind = 151;
  ComputeAimTrig();
  FlightTime = 40;
  EnemyShellPosition();
  const std::pair<double, double> direct{ShellX, ShellY};
  for (int t = 1; t <= 60; ++t) {
    FlightTime = t;
    EnemyShellPosition();
  }
  FlightTime = 40;
  EnemyShellPosition();
  EXPECT_EQ(std::make_pair(ShellX, ShellY), direct);
  const double r = 613 * std::sin(29 * std::numbers::pi / 180) / 40;
  const double c = 613 * std::cos(29 * std::numbers::pi / 180) / 40;
  EXPECT_NEAR(ShellY, 464 - r * 40 + 0.2 * 1600, 1e-9);
  EXPECT_NEAR(ShellX, 436 - (c - 1.51) * 40, 1e-9);
}

TEST(Ballistics, AimTrigonometryIsThatOfTheAngleInDegrees) {
  ResetGlobals();
  Angle = 0;
  ComputeAimTrig();
  EXPECT_EQ(SinAngle, 0.0);
  EXPECT_EQ(CosAngle, 1.0);
  Angle = 90;
  ComputeAimTrig();
  EXPECT_EQ(SinAngle, 1.0);
  EXPECT_LT(std::abs(CosAngle), 1e-15);
  Angle = 30;
  ComputeAimTrig();
  EXPECT_NEAR(SinAngle, 0.5, 1e-15);
  EXPECT_NEAR(CosAngle, std::sqrt(3.0) / 2, 1e-15);
}

struct Tip {
  int a, dx, dy;
};

class BarrelTipValues : public testing::TestWithParam<Tip> {};

TEST_P(BarrelTipValues, AreTheTellingOnes) {
  const Tip t = GetParam();
  const BarrelOffset tip = BarrelTip(static_cast<int16_t>(t.a));
  EXPECT_EQ(tip.dx, t.dx) << t.a << " degrees";
  EXPECT_EQ(tip.dy, t.dy) << t.a << " degrees";
}

INSTANTIATE_TEST_SUITE_P(Table, BarrelTipValues,
                         testing::Values(Tip{-1, 15, 0}, Tip{0, 15, 0}, Tip{1, 15, 0}, Tip{2, 15, 1}, Tip{15, 14, 4},
                                         Tip{29, 13, 7}, Tip{31, 13, 8}, Tip{45, 11, 11}, Tip{59, 8, 13},
                                         Tip{61, 7, 13}, Tip{75, 4, 14}, Tip{89, 0, 15}, Tip{90, 0, 15},
                                         Tip{91, 0, 15}));

// At 30 and 60 degrees one offset is 7.5 up to the last bits: either rounding
// gives a tip that a neighbouring angle has too.
TEST(BarrelTip, TheHalfwayTipsAreThoseOfANeighbour) {
  const BarrelOffset t30 = BarrelTip(30);
  EXPECT_EQ(t30.dx, 13);
  EXPECT_TRUE(t30.dy == 7 || t30.dy == 8);
  const BarrelOffset t60 = BarrelTip(60);
  EXPECT_EQ(t60.dy, 13);
  EXPECT_TRUE(t60.dx == 7 || t60.dx == 8);
}

TEST(BarrelTip, TheRightAnglesShareTwentySevenTips) {
  std::set<std::pair<int, int>> tips;
  for (int16_t a = 0; a <= 90; ++a) {
    const BarrelOffset t = BarrelTip(a);
    tips.insert({t.dx, t.dy});
    EXPECT_NEAR(std::hypot(t.dx, t.dy), 15.0, 0.75) << a << " degrees";
  }
  EXPECT_EQ(tips.size(), 27u);
}

}  // namespace
