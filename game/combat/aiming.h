// The player's aiming by keyboard and the computer's aim shown turning.
#pragma once

#include <cstdint>

void DrawPlayerBarrel(int16_t step);
void DrawEnemyBarrel(int16_t step);
void PlayerAim();
void AnimateEnemyAim();
