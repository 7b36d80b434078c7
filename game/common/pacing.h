// The pace of the two animations, which is what tells the editions apart.
// The edition is a build setting: this header is the same for both, and
// game/common/pacing.cpp, compiled once per edition, is all that differs.
#pragma once

// True in edition 1.01.
extern const bool kEdition101;
// "1.0" or "1.01".
extern const char* const kEditionName;

void PaceTitleStep();
void PaceFlightStep();
// Edition 1.01 only.
void WaitRetrace();
