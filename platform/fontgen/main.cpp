// Build-time tool: writes the 8x8 and 8x16 fonts, indexed by code page 852
// byte, as C++ source, from two PSF console fonts with Unicode tables.
//
//   fontgen FONT8.psf FONT16.psf OUT.cpp
//
// Each byte takes the glyph of its code point. Where a font has none:
// byte 0 is blank; a few plain shapes are drawn here (the shade and half
// blocks, the two pointers); the 16-row font then takes the 8-row glyph with
// each row doubled. Anything still missing stops the build.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp852.h"
#include "platform/fontgen/psf.h"

namespace {

using Glyph = std::vector<uint8_t>;  // one byte a row, bit 7 leftmost

// The shapes drawn here, for a glyph `height` rows high; empty if `cp` is not one.
Glyph Drawn(char32_t cp, std::size_t height) {
  Glyph g(height, 0);
  switch (cp) {
    case 0x2593:  // dark shade: three pixels of four set
      for (std::size_t r = 0; r < height; ++r) g[r] = (r % 2 == 0) ? 0x77 : 0xDD;
      return g;
    case 0x2584:  // lower half block
      for (std::size_t r = height / 2; r < height; ++r) g[r] = 0xFF;
      return g;
    case 0x2580:  // upper half block
      for (std::size_t r = 0; r < height / 2; ++r) g[r] = 0xFF;
      return g;
    case 0x25BA:  // black right-pointing pointer
      if (height != 8) return {};
      return {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00};
    case 0x25C4:  // black left-pointing pointer
      if (height != 8) return {};
      return {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00};
    default: return {};
  }
}

struct Built {
  std::vector<Glyph> glyphs;   // 256
  std::string drawn, doubled;  // the bytes filled in, for the generated file's comment
};

std::string Hex(std::size_t b) {
  char s[8];
  std::snprintf(s, sizeof s, " 0x%02zX", b);
  return s;
}

Built Build(const fontgen::PsfFont& font, int height, const std::vector<Glyph>* smaller, const std::string& name) {
  if (font.width != 8 || font.height != height) {
    throw std::runtime_error(name + ": expected an 8x" + std::to_string(height) + " font, found " +
                             std::to_string(font.width) + "x" + std::to_string(font.height));
  }
  const auto rows = static_cast<std::size_t>(height);
  Built out;
  out.glyphs.assign(256, Glyph(rows, 0));
  std::string missing;
  for (std::size_t b = 1; b < 256; ++b) {
    const char32_t cp = pc::kCp852ToUnicode[b];
    Glyph& g = out.glyphs[b];
    if (const auto it = font.glyph_of.find(cp); it != font.glyph_of.end()) {
      for (std::size_t r = 0; r < rows; ++r) g[r] = *font.Row(it->second, static_cast<int>(r));
    } else if (Glyph d = Drawn(cp, rows); !d.empty()) {
      g = d;
      out.drawn += Hex(b);
    } else if (smaller != nullptr && 2 * (*smaller)[b].size() == rows) {
      for (std::size_t r = 0; r < rows; ++r) g[r] = (*smaller)[b][r / 2];
      out.doubled += Hex(b);
    } else {
      missing += Hex(b);
    }
  }
  if (!missing.empty()) throw std::runtime_error(name + " has no glyph for code page 852 bytes" + missing);
  return out;
}

void WriteTable(std::ostream& out, const char* name, const Built& font, std::size_t height) {
  out << "const uint8_t " << name << "[256][" << height << "] = {\n";
  for (std::size_t b = 0; b < 256; ++b) {
    out << "    {";
    for (std::size_t r = 0; r < height; ++r) out << (r ? "," : "") << Hex(font.glyphs[b][r]).substr(r ? 0 : 1);
    char cp[16];
    std::snprintf(cp, sizeof cp, "U+%04X", static_cast<unsigned>(pc::kCp852ToUnicode[b]));
    out << "},  //" << Hex(b) << " " << cp << "\n";
  }
  out << "};\n\n";
}

std::string Filled(const char* name, const Built& font) {
  std::string s;
  if (!font.drawn.empty()) s += "// " + std::string(name) + " drawn by fontgen:" + font.drawn + "\n";
  if (!font.doubled.empty())
    s += "// " + std::string(name) + " from the 8x8 glyph, rows doubled:" + font.doubled + "\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit fails the write, which is reported, instead of ending
  // the build's tool with a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen FONT8.psf FONT16.psf OUT.cpp\n");
    return 2;
  }
  try {
    const std::string path8 = argv[1], path16 = argv[2], out_path = argv[3];
    const Built font8 = Build(fontgen::ReadPsf(path8), 8, nullptr, path8);
    const Built font16 = Build(fontgen::ReadPsf(path16), 16, &font8.glyphs, path16);

    std::ostringstream text;
    text << "// Generated at build time by fontgen from " << std::filesystem::path(path8).filename().string() << " and "
         << std::filesystem::path(path16).filename().string() << ". Do not edit.\n"
         << "// Byte 0 is blank in both fonts.\n"
         << Filled("kFont8x8", font8) << Filled("kFont8x16", font16) << "#include \"platform/fonts.h\"\n\n"
         << "namespace pc {\n\n";
    WriteTable(text, "kFont8x8", font8, 8);
    WriteTable(text, "kFont8x16", font16, 16);
    text << "}  // namespace pc\n";

    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tmp = out_path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text.str();
      out.close();
      if (!out) {
        std::filesystem::remove(tmp);
        throw std::runtime_error("cannot write " + tmp);
      }
    }
    std::filesystem::rename(tmp, out_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
