// The pause inside each animation step: a fixed delay in edition 1.0, the
// display's vertical retrace in edition 1.01.
#include "game/common/pacing.h"

#include "platform/crt.h"

// The build gives both, from its one list of the editions (cmake/game.cmake).
#if !defined(PELTRAVONIX_EDITION) || !defined(PELTRAVONIX_EDITION_NAME)
#error "PELTRAVONIX_EDITION must be 100 or 101, and PELTRAVONIX_EDITION_NAME its name"
#endif

using namespace pc;

const bool kEdition101 = PELTRAVONIX_EDITION == 101;
const char* const kEditionName = PELTRAVONIX_EDITION_NAME;

#if PELTRAVONIX_EDITION == 101

// Returns right after the end of the display's next vertical blank, so each
// paced step lasts one displayed frame.
void WaitRetrace() { WaitVerticalBlank(); }

void PaceTitleStep() { WaitRetrace(); }
void PaceFlightStep() { WaitRetrace(); }

#else

void PaceTitleStep() { Delay(10); }
void PaceFlightStep() { Delay(70); }

#endif
