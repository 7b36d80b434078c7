// The standard 16-colour palette and the picture as the display shows it.
#pragma once

#include <cstdint>

namespace pc {

// 0xRRGGBB of each palette entry.
extern const uint32_t kPalette[16];

// The displayed picture: each pixel value's colour, with value 0 showing
// palette entry `background`. `rgb` receives 640*480 0xRRGGBB values.
void PictureToRgb(const uint8_t* pixels, uint8_t background, uint32_t* rgb);

}  // namespace pc
