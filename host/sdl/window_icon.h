// The window's icon, made at build time from the game's sprites
// (tools/icon.cpp): kWindowIconSize x kWindowIconSize pixels, 0xAARRGGBB,
// row by row.
#pragma once

#include <cstdint>

namespace host::sdl {

extern const int kWindowIconSize;
extern const uint32_t kWindowIcon[];

}  // namespace host::sdl
