// The player's shot at an aim, as the game itself flies it: for the test
// players that pick their shots in the middle of a run. The shell's path is
// the game's ballistic model's and the hit is the game's own hit test; the
// hand-worked values of the model are checked in tests/game/ballistics_test.
#pragma once

#include <cmath>
#include <cstdint>
#include <tuple>

#include "game/combat/ballistics.h"
#include "game/combat/flight.h"
#include "game/common/field.h"
#include "game/common/globals.h"
#include "platform/host.h"
#include "platform/system.h"

namespace shots {

struct ShotEnd {
  int steps;   // the steps the shell flies
  bool hit;    // it destroys the computer's cannon
  bool clear;  // no position came within a hair of a half, where two correct roundings could part
};

// How the player's shell at `angle` and `power` ends in the round as it
// stands (PlayerX, EnemyX, Wind): at the step at which it reaches the
// computer's hit box, or bursts on the ground or at an edge first. The flight
// values the model writes (Angle and Power too) are put back as they were,
// so a run that asks in the middle of an aim goes on untouched.
inline ShotEnd PlayerShot(int16_t angle, int16_t power) {
  auto flight = std::tie(Angle, Power, SinAngle, CosAngle, FlightTime, RiseSpeed, DriftSpeed, ShellX, ShellY);
  const auto kept = std::apply([](auto... value) { return std::make_tuple(value...); }, flight);
  Angle = angle;
  Power = power;
  ComputeAimTrig();
  ShotEnd end{0, false, true};
  for (int t = 1; t < 200 && end.steps == 0; ++t) {
    FlightTime = t;
    PlayerShellPosition();
    for (const double v : {ShellX, ShellY}) {
      if (std::abs(std::abs(v - std::trunc(v)) - 0.5) < 1e-6) end.clear = false;
    }
    const auto x = static_cast<int16_t>(pc::Round(ShellX));
    const auto y = static_cast<int16_t>(pc::Round(ShellY));
    end.hit = InHitBox(true, x, y);
    if (end.hit || y > kGroundBurstRow || x > host::kScreenWidth - 1 || y < 1 || x < 1) end.steps = t;
  }
  flight = kept;
  return end;
}

}  // namespace shots
