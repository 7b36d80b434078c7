// The two bitmap fonts, indexed by code page 852 byte. Generated at build time
// from the system's console fonts.
#pragma once

#include <cstdint>

namespace pc {

// 8x8 graphic text font: row by row, bit 7 is the leftmost pixel.
extern const uint8_t kFont8x8[256][8];
// 8x16 console font.
extern const uint8_t kFont8x16[256][16];

}  // namespace pc
