// The code page 852 table and the two generated fonts.
#include <gtest/gtest.h>

#include <bitset>
#include <set>
#include <string>
#include <vector>

#include "platform/cp852.h"
#include "platform/fonts.h"

namespace {

using namespace pc;

uint8_t Byte(const char* utf8) {
  const std::string s = ToCp852(utf8);
  EXPECT_EQ(s.size(), 1u) << utf8;
  return static_cast<uint8_t>(s[0]);
}

std::vector<uint8_t> Glyph8(uint8_t b) { return {kFont8x8[b], kFont8x8[b] + 8}; }
std::vector<uint8_t> Glyph16(uint8_t b) { return {kFont8x16[b], kFont8x16[b] + 16}; }

int Bits(const std::vector<uint8_t>& g) {
  int n = 0;
  for (const uint8_t row : g) n += static_cast<int>(std::bitset<8>(row).count());
  return n;
}

TEST(Cp852, PolishLettersHaveTheirBytes) {
  const struct {
    const char* letter;
    uint8_t byte;
  } letters[] = {
      {"ą", 0xA5}, {"Ą", 0xA4}, {"ć", 0x86}, {"Ć", 0x8F}, {"ę", 0xA9}, {"Ę", 0xA8}, {"ł", 0x88}, {"Ł", 0x9D},
      {"ń", 0xE4}, {"Ń", 0xE3}, {"ó", 0xA2}, {"Ó", 0xE0}, {"ś", 0x98}, {"Ś", 0x97}, {"ź", 0xAB}, {"Ź", 0x8D},
      {"ż", 0xBE}, {"Ż", 0xBD}, {"█", 0xDB}, {"▒", 0xB1}, {"▓", 0xB2}, {"▄", 0xDC}, {"▀", 0xDF}, {"─", 0xC4},
      {"│", 0xB3}, {"┌", 0xDA}, {"┐", 0xBF}, {"└", 0xC0}, {"┘", 0xD9}, {"═", 0xCD},
  };
  for (const auto& l : letters) {
    EXPECT_EQ(Byte(l.letter), l.byte) << l.letter;
    EXPECT_EQ(ToUtf8(std::string(1, static_cast<char>(l.byte))), l.letter);
  }
}

TEST(Cp852, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(ToCp852(ToUtf8(one)), one) << b;
  }
}

TEST(Cp852, TextConversion) {
  EXPECT_EQ(ToUtf8(ToCp852("Zdobyłeś w grze 12\r\n")), "Zdobyłeś w grze 12\r\n");
  EXPECT_EQ(ToCp852("kąt :"), "k\xA5t :");
  // Characters the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(ToCp852("€ñ"), "??");
  EXPECT_EQ(ToCp852("a\xC5"), "a?");
  EXPECT_EQ(ToCp852("\xFF"
                    "b"),
            "?b");
  // The control-code glyphs are taken too; the section sign is the code
  // page's own.
  EXPECT_EQ(Cp852Byte(U'☺'), 0x01);
  EXPECT_EQ(Cp852Byte(U'⌂'), 0x7F);
  EXPECT_EQ(Cp852Byte(U'§'), 0xF5);
  EXPECT_EQ(Cp852Byte(U'€'), -1);
}

// Every letter of the game's texts.
const char* const kPolish[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                               "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};

TEST(Fonts, PolishLettersAreDrawnAndDistinct) {
  std::set<std::vector<uint8_t>> seen8, seen16;
  for (const char* letter : kPolish) {
    const uint8_t b = Byte(letter);
    EXPECT_GT(Bits(Glyph8(b)), 0) << letter;
    EXPECT_GT(Bits(Glyph16(b)), 0) << letter;
    EXPECT_TRUE(seen8.insert(Glyph8(b)).second) << letter;
    EXPECT_TRUE(seen16.insert(Glyph16(b)).second) << letter;
  }
  // Not the plain letters either.
  for (const char* plain : {"a", "c", "e", "l", "n", "o", "s", "z", "A", "C", "E", "L", "N", "O", "S", "Z"}) {
    EXPECT_EQ(seen8.count(Glyph8(Byte(plain))), 0u) << plain;
    EXPECT_EQ(seen16.count(Glyph16(Byte(plain))), 0u) << plain;
  }
}

TEST(Fonts, EveryCharacterOfTheGameTextsHasAGlyph) {
  // clang-format off
  const char* const texts[] = {
      "DZIĘKUJĘ ZA GRĘ", "punktów",       "(N)astępna tura", "błąd obliczeń", "brak pamięci",
      "Wybierz poziom trudności", "Zdobyłeś w tej grze ", "kąt :", "siła :", "ł(A)twy",
      "ładuje█",         "ś(R)edni",      "┌─┐│└┘▒",        "0123456789",
  };
  // clang-format on
  for (const char* t : texts) {
    for (const char c : ToCp852(t)) {
      const auto b = static_cast<uint8_t>(c);
      if (b == ' ') continue;
      EXPECT_GT(Bits(Glyph8(b)), 0) << t << " byte " << int(b);
      EXPECT_GT(Bits(Glyph16(b)), 0) << t << " byte " << int(b);
    }
  }
}

TEST(Fonts, EveryByteButTheBlanksHasAGlyph) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x20 || b == 0xFF) continue;  // space and no-break space
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_GT(Bits(Glyph8(byte)), 0) << b;
    EXPECT_GT(Bits(Glyph16(byte)), 0) << b;
  }
  EXPECT_EQ(Bits(Glyph8(0)), 0);
  EXPECT_EQ(Bits(Glyph16(0)), 0);
  EXPECT_EQ(Bits(Glyph16(0x20)), 0);
}

TEST(Fonts, BlockCharacters) {
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(kFont8x16[0xDB][r], 0xFF) << r;                 // █
    EXPECT_EQ(kFont8x16[0xDC][r], r < 8 ? 0x00 : 0xFF) << r;  // ▄
    EXPECT_EQ(kFont8x16[0xDF][r], r < 8 ? 0xFF : 0x00) << r;  // ▀
  }
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[0xDB][r], 0xFF) << r;
  // ▓ is a dense dither: darker than ▒, lighter than █, in every row.
  for (int r = 0; r < 16; ++r) {
    const int dark = static_cast<int>(std::bitset<8>(kFont8x16[0xB2][r]).count());
    const int medium = static_cast<int>(std::bitset<8>(kFont8x16[0xB1][r]).count());
    EXPECT_GT(dark, medium) << r;
    EXPECT_LT(dark, 8) << r;
  }
}

TEST(Fonts, FrameLinesReachTheCellEdges) {
  // ─ fills one row edge to edge; │ crosses every row: the score table's frame joins up.
  const auto full_row = [](const uint8_t* g, int rows) {
    for (int r = 0; r < rows; ++r) {
      if (g[r] == 0xFF) return true;
    }
    return false;
  };
  const auto every_row = [](const uint8_t* g, int rows) {
    uint8_t common = 0xFF;
    for (int r = 0; r < rows; ++r) common &= g[r];
    return common != 0;
  };
  EXPECT_TRUE(full_row(kFont8x8[0xC4], 8));
  EXPECT_TRUE(full_row(kFont8x16[0xC4], 16));
  EXPECT_TRUE(every_row(kFont8x8[0xB3], 8));
  EXPECT_TRUE(every_row(kFont8x16[0xB3], 16));
}

}  // namespace
