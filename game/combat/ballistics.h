// The arithmetic of the duel: shell positions by flight step, barrel ends.
#pragma once

#include <cstdint>

void ComputeAimTrig();
void PlayerShellPosition();
void EnemyShellPosition();

struct BarrelOffset {
  int16_t dx;  // to the right for the player's barrel
  int16_t dy;  // upwards
};
BarrelOffset BarrelTip(int16_t a);
