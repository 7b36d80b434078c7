// The screenshot key's file: the picture as the game drew it, saved under a
// name of its own in the current folder (the data folder with --data-home,
// as for the score file), never over a file that is there.
#pragma once

#include <string>
#include <string_view>

namespace host::sdl {

// Saves `png` as peltravonix-YYYYMMDD-HHMMSS.png (the local time `stamp`,
// seconds since 1970), or -2, -3 ... after it when that name is taken (two
// shots in one second). Returns the line for standard error: where the shot
// went, or why it could not be saved (nothing is left of a file that could
// not be written whole).
std::string SaveScreenshot(std::string_view png, long long stamp);

}  // namespace host::sdl
