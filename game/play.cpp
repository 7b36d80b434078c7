#include "game/play.h"

// The game itself is still to come: the menu's "s" returns to the menu.
void PlayGame() {}
