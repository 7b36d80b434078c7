// The flight of a shell, its bursts and hits.
#pragma once

#include <cstdint>

void FirePlayerShell();
void FireEnemyShell();

// Whether a shell at the rounded position (x, y) lies in the hit box of the
// other side's cannon: the player's shell is tested against the computer's
// cannon, over 24 columns starting 6 left of it; the computer's shell against
// the player's cannon, over 17 columns from its left edge.
bool InHitBox(bool player_shell, int16_t x, int16_t y);
