// The standard 16-colour palette and the picture as the display shows it.
#include "platform/palette.h"

#include "platform/host.h"

namespace pc {

const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::array<uint32_t, 16> ShownColours(uint8_t background) {
  std::array<uint32_t, 16> shown;
  for (uint8_t v = 0; v < 16; ++v) shown[v] = kPalette[ShownEntry(v, background)];
  return shown;
}

void PictureToRgb(const uint8_t* pixels, uint8_t background, uint32_t* rgb) {
  const std::array<uint32_t, 16> shown = ShownColours(background);
  const int n = host::kScreenWidth * host::kScreenHeight;
  for (int i = 0; i < n; ++i) rgb[i] = shown[pixels[i] & 0x0F];
}

}  // namespace pc
