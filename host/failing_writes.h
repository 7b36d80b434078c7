// A write that fails is reported, not fatal: a closed pipe and a limit on the
// size of files stop a write with its error (EPIPE, EFBIG), which the program
// reports, instead of with a signal that ends it there and then.
#pragma once

namespace host {

// Called first thing by each tool that writes files: the replay tool, the
// recorder of key scripts, the icon's drawer. The window game's host does the
// same while the game runs (host/sdl/signals.h).
void LetWritesFail();

}  // namespace host
