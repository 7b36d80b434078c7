// A PNG read back by libpng, which checks every chunk's CRC and the zlib
// stream's Adler-32 as it reads: its header, palette and pixels.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

struct PngFile {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  std::vector<uint32_t> palette;           // 0xRRGGBB
  std::vector<std::vector<uint8_t>> rows;  // one index a pixel, or the bytes of each pixel's channels
};

// False when libpng refuses the bytes (a bad signature, chunk, CRC or stream).
inline bool DecodePng(const std::string& bytes, PngFile& out) {
  struct Source {
    const std::string* bytes;
    size_t at = 0;
  } source{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (s->bytes->size() - s->at < n) png_error(p, "read past the end");
    std::memcpy(data, s->bytes->data() + s->at, n);
    s->at += n;
  });
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.bit_depth, &out.color_type, nullptr, nullptr, nullptr);
  png_colorp colors = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colors, &count);
  out.palette.clear();
  for (int i = 0; i < count; ++i) {
    out.palette.push_back(uint32_t{colors[i].red} << 16 | uint32_t{colors[i].green} << 8 | colors[i].blue);
  }
  png_set_packing(png);
  png_read_update_info(png, info);
  out.rows.assign(out.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
  for (auto& row : out.rows) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace test_support
