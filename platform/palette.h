// The standard 16-colour palette and the picture as the display shows it.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// 0xRRGGBB of each palette entry.
extern const uint32_t kPalette[16];

// The palette entry a pixel value shows: its own, and for value 0 the
// background colour.
inline uint8_t ShownEntry(uint8_t value, uint8_t background) {
  return static_cast<uint8_t>((value == 0 ? background : value) & 0x0F);
}
// The colour (0xRRGGBB) each pixel value 0-15 shows over `background`.
std::array<uint32_t, 16> ShownColours(uint8_t background);

// The displayed picture: `rgb` receives the 640*480 colours shown.
void PictureToRgb(const uint8_t* pixels, uint8_t background, uint32_t* rgb);

}  // namespace pc
