// The pace of the two animations, which is what tells the editions apart.
#pragma once

#ifndef PELTRAVONIX_EDITION
#error "PELTRAVONIX_EDITION must be 100 or 101"
#endif

inline constexpr bool kEdition101 = PELTRAVONIX_EDITION == 101;
// "1.0" or "1.01".
inline constexpr const char* kEditionName = kEdition101 ? "1.01" : "1.0";

void PaceTitleStep();
void PaceFlightStep();
#if PELTRAVONIX_EDITION == 101
void WaitRetrace();
#endif
