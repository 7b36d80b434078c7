// One game: difficulty, rounds, exchanges and the end screens.
#pragma once

void PlayGame();
void ChooseDifficulty();
void PlaceCannons();
void Exchange();
void ChooseEnemyAim();
void LossScreen();
void RoundEndScreen();
void GameEndScreen();
