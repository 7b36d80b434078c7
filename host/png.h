// Pictures of the 16 colours as PNG files, made by the program itself with
// nothing but the C++ library, so that every host (the desktop, the page,
// the headless machine) and the tools make the same bytes of the same
// picture.
//
// The PNG is indexed, 4 bits a pixel, not interlaced, with a 16-entry
// palette and an sRGB chunk (or RGBA, 32 bits a pixel); its image data is
// one zlib stream made by the deflate below. Everything is deterministic: the same picture gives the
// same bytes, always.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The PNG of `width` x `height` palette indices 0-15 (row by row), shown in
// the colours of `palette` (0xRRGGBB each).
std::string IndexedPng(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& palette);
// The same picture as a PNG of 8 bits each of red, green, blue and alpha,
// every pixel opaque: the form Windows takes for the images of an icon file.
std::string RgbaPng(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& palette);

// A shot of the screen, as every host and the replay tool save it: `height`
// rows (480 for the picture, 400 for the text screen as the VGA shows it) of
// 640 pixel values, value 0 shown in palette colour `background`.
std::string ScreenPng(const uint8_t* values, int height, uint8_t background);

// `data` as a zlib stream (RFC 1950) of deflate blocks (RFC 1951): matches
// found along hash chains with one step of lazy evaluation, each block
// coded with Huffman codes of its own, the fixed ones, or stored, whichever
// is shortest. Pictures of long runs of few colours shrink to a few hundred
// bytes.
std::string ZlibCompress(std::string_view data);

// The checksums PNG and zlib use: CRC-32 (ISO 3309) and Adler-32.
uint32_t Crc32(std::string_view data, uint32_t crc = 0);
uint32_t Adler32(std::string_view data);

}  // namespace host
