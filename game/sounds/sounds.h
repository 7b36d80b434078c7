// Every sound of the game, on the PC speaker. Each plays to its end and
// leaves the speaker silent.
#pragma once

#include <cstdint>

// The module's start-up step: seeds the random generator. Runs once, before
// the main block.
void SoundsStartup();

void Beep(uint16_t Frequency);
void GameOverFanfare();
void TitleTune();
void ExitTune();
void BlastSound();
void HitSound();
void LossTune();
