// Reading PC screen fonts (PSF version 1 and 2) with their Unicode tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

struct PsfFont {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  int glyph_count = 0;
  std::vector<uint8_t> bitmaps;      // glyph_count glyphs of height rows of bytes_per_row bytes
  std::map<char32_t, int> glyph_of;  // single code point -> glyph index

  // Row `row` of glyph `glyph`, the leftmost pixel in bit 7 of the first byte.
  const uint8_t* Row(int glyph, int row) const {
    return &bitmaps[static_cast<std::size_t>((glyph * height + row) * bytes_per_row)];
  }
};

// Parses an uncompressed PSF file; throws std::runtime_error naming what is
// wrong when the bytes are not a font with a Unicode table.
PsfFont ParsePsf(const std::vector<uint8_t>& bytes);
PsfFont ReadPsf(const std::string& path);

}  // namespace fontgen
