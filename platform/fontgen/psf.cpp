// PSF version 1: 4-byte header (0x36 0x04, mode, glyph height), 256 or 512
// glyphs 8 pixels wide, then per glyph a list of 16-bit code points ended by
// 0xFFFF, 0xFFFE starting the combining sequences.
// PSF version 2: 32-byte little-endian header (magic 72 B5 4A 86, version,
// header size, flags, glyph count, bytes per glyph, height, width), the glyphs,
// then per glyph UTF-8 code points ended by 0xFF, 0xFE starting the sequences.
#include "platform/fontgen/psf.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/utf8.h"

namespace fontgen {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

[[noreturn]] void Bad(const std::string& what) { throw std::runtime_error("not a usable PSF font: " + what); }

// Records the first glyph of each code point; later duplicates are ignored.
void Map(PsfFont& font, char32_t cp, int glyph) { font.glyph_of.emplace(cp, glyph); }

void ParseUnicode1(const std::vector<uint8_t>& b, std::size_t at, PsfFont& font) {
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > b.size()) Bad("Unicode table cut short");
      const char32_t v = char32_t{b[at]} | (char32_t{b[at + 1]} << 8);
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        Map(font, v, glyph);
      }
    }
  }
}

void ParseUnicode2(const std::vector<uint8_t>& b, std::size_t at, PsfFont& font) {
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at >= b.size()) Bad("Unicode table cut short");
      const uint8_t lead = b[at];
      if (lead == 0xFF) {
        ++at;
        break;
      }
      if (lead == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      const std::optional<char32_t> cp = pc::NextCodePoint(text, at);
      if (!cp) Bad("malformed UTF-8 in the Unicode table");
      if (!in_sequence) Map(font, *cp, glyph);
    }
  }
}

}  // namespace

PsfFont ParsePsf(const std::vector<uint8_t>& b) {
  PsfFont font;
  std::size_t glyphs_at;
  std::size_t glyph_bytes;
  bool has_table;
  bool version1;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    version1 = true;
    const uint8_t mode = b[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.height = b[3];
    font.width = 8;
    glyph_bytes = b[3];
    glyphs_at = 4;
    has_table = (mode & 0x06) != 0;
  } else if (b.size() >= 32 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
    version1 = false;
    const uint32_t header_size = Le32(b, 8);
    const uint32_t flags = Le32(b, 12);
    const uint32_t count = Le32(b, 16);
    glyph_bytes = Le32(b, 20);
    const uint32_t height = Le32(b, 24);
    const uint32_t width = Le32(b, 28);
    if (header_size < 32 || count == 0 || count > 65536 || height == 0 || height > 64 || width == 0 || width > 64 ||
        glyph_bytes != height * ((width + 7) / 8)) {
      Bad("header values out of range");
    }
    font.glyph_count = static_cast<int>(count);
    font.height = static_cast<int>(height);
    font.width = static_cast<int>(width);
    glyphs_at = header_size;
    has_table = (flags & 0x01) != 0;
  } else {
    Bad("no PSF magic number");
  }
  if (font.height == 0) Bad("glyph height 0");
  font.bytes_per_row = (font.width + 7) / 8;
  const std::size_t bitmap_bytes = glyph_bytes * static_cast<std::size_t>(font.glyph_count);
  if (glyphs_at + bitmap_bytes > b.size()) Bad("glyphs cut short");
  font.bitmaps.assign(b.data() + glyphs_at, b.data() + glyphs_at + bitmap_bytes);
  if (!has_table) Bad("no Unicode table");
  if (version1) {
    ParseUnicode1(b, glyphs_at + bitmap_bytes, font);
  } else {
    ParseUnicode2(b, glyphs_at + bitmap_bytes, font);
  }
  return font;
}

PsfFont ReadPsf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return ParsePsf(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace fontgen
