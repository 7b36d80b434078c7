// The two ways every subsystem ends the graphics: releasing them (the sprites
// freed, back to text mode) and the fatal error report.
#pragma once

#include <cstdint>

void ReleaseGraphics();
[[noreturn]] void ReportError(int16_t ReleaseMode, int16_t ErrorNo);
