// The hosts' own PNG writer, read back by zlib and libpng: the deflate
// stream inflates to its input for data of every kind, and the PNG holds
// the picture's pixels and palette, the same bytes every time.

#include "host/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/support/png.h"

namespace {

// Makes test data and pictures from fixed seeds, packs them with the hosts' own writer and has
// zlib and libpng read them back. The byte strings go through ZlibCompress, Crc32 and Adler32 and
// are compared with what zlib finds. The pictures go through IndexedPng and RgbaPng and are
// compared row by row after decoding. Both sets are built afresh for each test that uses them, so
// no test depends on another.
std::string Random(size_t n, uint32_t seed, int values = 256) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
  // everywhere. With values = 2 only the bytes 0 and 1 occur.
  for (char& c : out) c = static_cast<char>(gen() % static_cast<uint32_t>(values));
  return out;
}

// Bytes whose counts follow the Fibonacci numbers, in random order: a
// Huffman code of them would be deeper than deflate's 15 bits.
std::string FibonacciCounts() {
  std::string out;
  // The counts run 1, 1, 2, 3, 5 and so on up to 121393 for 'Z', 317810 bytes in all. Each letter
  // is about as frequent as all the rarer ones together, which is what makes the code tree so
  // deep.
  uint32_t a = 1, b = 1;
  for (char symbol = 'A'; symbol <= 'Z'; ++symbol) {
    out.append(a, symbol);
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  // Left in order, the letters would form long runs that matches could replace, and the skewed
  // counts would not reach the Huffman code.
  std::shuffle(out.begin(), out.end(), std::mt19937(7));
  return out;
}

struct Case {
  const char* name;
  std::string data;
};

std::vector<Case> Cases() {
  // Deflate's window is 32768 bytes, so the second copy of these 40000 starts too far from the
  // first.
  const std::string noise = Random(40000, 3);
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"three bytes", "abc"},
      {"a long run", std::string(300000, '\x11')},
      {"noise, stored", Random(150000, 1)},
      {"two letters", Random(200000, 2, 2)},
      {"every byte value", Random(256, 4) + std::string(5000, '\xFF') + Random(256, 4)},
      // The repeat lies further back than the window: no match may reach it.
      {"a repeat beyond the window", noise + noise},
      {"runs and noise", std::string(70000, '\x05') + Random(70000, 5) + std::string(70000, '\x05')},
      {"skewed counts", FibonacciCounts()},
  };
}

TEST(PngWriter, DeflateInflatesToItsInputWithItsChecksums) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string z = host::ZlibCompress(c.data);
    // One byte more than needed: output that is too long by a byte then shows up as a difference,
    // and the empty case still has a buffer.
    std::string back(c.data.size() + 1, '\0');
    uLongf size = back.size();
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(z.data()), z.size()),
        Z_OK);
    // uncompress has replaced size with the length it really wrote.
    back.resize(size);
    // Compared inside EXPECT_TRUE so that a failure doesn't print hundreds of thousands of bytes.
    EXPECT_TRUE(back == c.data);
    // Never much more than the input, however little it compresses.
    EXPECT_LE(z.size(), c.data.size() + c.data.size() / 1000 + 16);
    const auto* bytes = reinterpret_cast<const Bytef*>(c.data.data());
    const auto n = static_cast<uInt>(c.data.size());
    // 0 and 1 are the values from which zlib starts the two checksums.
    EXPECT_EQ(host::Crc32(c.data), crc32(0, bytes, n));
    EXPECT_EQ(host::Adler32(c.data), adler32(1, bytes, n));
  }
}

TEST(PngWriter, ARunOfOneColourShrinksToAFewHundredBytes) {
  // These 153600 bytes are a 640 by 480 screen at two pixels a byte. A match covers at most 258
  // bytes, so about 596 are needed; at the 13 bits each takes in deflate's fixed code they would
  // fill some 970 bytes, so the limit asks for shorter codes.
  EXPECT_LT(host::ZlibCompress(std::string(640 * 480 / 2, '\x44')).size(), 400u);
}

// Pixels are colour numbers from 0 to 15, one to a byte, row after row from the top, and there
// must be width * height of them.
struct Picture {
  const char* name;
  int width, height;
  std::vector<uint8_t> pixels;
};

std::vector<Picture> Pictures() {
  std::vector<Picture> out;
  // A screen of the game's kind: a sky, a ground, a few small shapes.
  Picture screen{"screen", 640, 480, std::vector<uint8_t>(640 * 480, 9)};
  for (size_t i = 640 * 400; i < screen.pixels.size(); ++i) screen.pixels[i] = 2;
  for (int y = 300; y < 310; ++y) {
    // Neighbouring pixels differ here, x & 15 running from 4 at x = 100, so this part is not one
    // flat run.
    for (int x = 100; x < 115; ++x) screen.pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(x & 15);
  }
  out.push_back(std::move(screen));
  out.push_back({"text screen", 640, 400, std::vector<uint8_t>(640 * 400, 0)});
  out.push_back({"one pixel", 1, 1, {13}});
  // Three pixels of 4 bits fill a byte and a half, so each row ends in half a byte of padding that
  // must not be read as a pixel.
  out.push_back({"odd width", 3, 2, {1, 2, 3, 4, 5, 6}});
  const std::string noise = Random(97 * 61, 9, 16);
  out.push_back({"noise", 97, 61, std::vector<uint8_t>(noise.begin(), noise.end())});
  return out;
}

std::array<uint32_t, 16> SomePalette() {
  std::array<uint32_t, 16> palette{};
  // Colour 1 becomes 0x410203 and colour 15 0x4F1E2D. No two entries are equal, and from 1 on red,
  // green and blue differ, so swapped channels or entries would be noticed.
  for (uint32_t i = 0; i < 16; ++i) palette[i] = 0x010203 * i + 0x400000 * (i & 1);
  return palette;
}

TEST(PngWriter, LibpngReadsThePixelsAndThePalette) {
  const std::array<uint32_t, 16> palette = SomePalette();
  for (const Picture& p : Pictures()) {
    SCOPED_TRACE(p.name);
    test_support::PngFile png;
    ASSERT_TRUE(test_support::DecodePng(host::IndexedPng(p.pixels.data(), p.width, p.height, palette), png));
    EXPECT_EQ(png.width, static_cast<png_uint_32>(p.width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(p.height));
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 4);
    // All 16 entries are expected, even for a picture that uses only one colour.
    EXPECT_EQ(png.palette, std::vector<uint32_t>(palette.begin(), palette.end()));
    for (int y = 0; y < p.height; ++y) {
      const auto row = p.pixels.begin() + y * p.width;
      // The decoded rows hold one colour number to a byte again, so they compare directly with the
      // input.
      ASSERT_EQ(png.rows[static_cast<size_t>(y)], std::vector<uint8_t>(row, row + p.width)) << "row " << y;
    }
  }
}

TEST(PngWriter, LibpngReadsTheRgbaPictureInThePalettesColoursOpaque) {
  const std::array<uint32_t, 16> palette = SomePalette();
  for (const Picture& p : Pictures()) {
    SCOPED_TRACE(p.name);
    test_support::PngFile png;
    ASSERT_TRUE(test_support::DecodePng(host::RgbaPng(p.pixels.data(), p.width, p.height, palette), png));
    EXPECT_EQ(png.width, static_cast<png_uint_32>(p.width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(p.height));
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(png.bit_depth, 8);
    for (int y = 0; y < p.height; ++y) {
      std::vector<uint8_t> expected;
      for (int x = 0; x < p.width; ++x) {
        // Looks the pixel's colour up and splits it into bytes: 0x410203 is expected as 41, 02, 03
        // and then FF for opaque.
        const uint32_t rgb = palette[p.pixels[static_cast<size_t>(y * p.width + x)]];
        expected.insert(expected.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                         static_cast<uint8_t>(rgb), 0xFF});
      }
      ASSERT_EQ(png.rows[static_cast<size_t>(y)], expected) << "row " << y;
    }
  }
}

TEST(PngWriter, ThePictureGivesTheSameBytesEveryTime) {
  for (const Picture& p : Pictures()) {
    // The second run reads the same pixels from another address, so the bytes may depend on the
    // picture's content but not on where it lies in memory.
    const std::vector<uint8_t> copy = p.pixels;
    const std::string first = host::IndexedPng(p.pixels.data(), p.width, p.height, SomePalette());
    EXPECT_EQ(first, host::IndexedPng(copy.data(), p.width, p.height, SomePalette())) << p.name;
  }
}

}  // namespace
