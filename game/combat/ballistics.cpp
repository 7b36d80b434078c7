// The arithmetic of the duel. Every operand is turned into a double before
// the operation, and the operations are carried out in the order and grouping
// written, so each position comes out to the last bit the same way every time.
// A position is computed afresh from the step number, never by adding up
// per-step increments, so no error builds up over a flight.
#include "game/combat/ballistics.h"

#include <cmath>
#include <numbers>

#include "game/common/field.h"
#include "game/common/globals.h"
#include "platform/system.h"

namespace {

constexpr double kPowerPerSpeed = 40.0;  // power units per pixel per step
constexpr double kGravity = 0.4;         // pixels per step squared
constexpr double kWindPerDrift = 100.0;  // wind units per pixel per step
constexpr double kBarrelLength = 15.0;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// RiseSpeed and ShellY at step FlightTime, the same for both shells.
void Rise() {
  const double t = FlightTime;
  RiseSpeed = (static_cast<double>(Power) * SinAngle) / kPowerPerSpeed;
  const double drop = ((kGravity * t) * t) / 2.0;
  ShellY = static_cast<double>(kCannonRow) - ((RiseSpeed * t) - drop);
}

}  // namespace

void ComputeAimTrig() {
  const double theta = (static_cast<double>(Angle) * std::numbers::pi) / 180.0;
  SinAngle = std::sin(theta);
  CosAngle = std::cos(theta);
}

void PlayerShellPosition() {
  Rise();
  DriftSpeed = ((static_cast<double>(Power) * CosAngle) / kPowerPerSpeed) + (static_cast<double>(Wind) / kWindPerDrift);
  ShellX = static_cast<double>(static_cast<int16_t>(PlayerX + 6)) + (DriftSpeed * FlightTime);
}

// DriftSpeed is the speed toward the left here: the wind works against it.
void EnemyShellPosition() {
  Rise();
  DriftSpeed = ((static_cast<double>(Power) * CosAngle) / kPowerPerSpeed) - (static_cast<double>(Wind) / kWindPerDrift);
  ShellX = static_cast<double>(static_cast<int16_t>(EnemyX + 3)) - (DriftSpeed * FlightTime);
}

// One multiplication by the constant degrees-to-radians factor: multiplying by
// pi and dividing by 180 would change the last bits, and with them the tips
// at 30 and 60 degrees.
BarrelOffset BarrelTip(int16_t a) {
  const double r = static_cast<double>(a) * kRadiansPerDegree;
  const double s = std::sin(r);
  const double c = std::cos(r);
  BarrelOffset tip;
  tip.dy = static_cast<int16_t>(pc::Round(kBarrelLength * s));
  tip.dx = static_cast<int16_t>(pc::Round(kBarrelLength * c));
  return tip;
}
