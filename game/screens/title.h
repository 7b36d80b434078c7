// The animated title screen and the farewell box in text mode.
#pragma once

void TitleScreen();
void FarewellScreen();
