// The farewell screen in text mode, cell by cell, in the edition's words.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "common/pacing.h"
#include "screens/title.h"
#include "tests/game/testing.h"

namespace {

using testing_support::Machine;

constexpr uint8_t kShade = 177;
constexpr uint8_t kBackground = 0x0F;  // white on black
constexpr uint8_t kBox = 0x70;         // black on light grey

const std::string kLines[3] = {
    kEdition101 ? "           PELTRAVONIX v. 1.01           " : "            PELTRAVONIX v. 1.0           ",
    "   Pojedynek artyleryjski z komputerem   ",
    "             DZIĘKUJĘ ZA GRĘ             ",
};

// The screen as the farewell must leave it, at 1-based column c, row r.
host::TextCell Expected(int c, int r) {
  auto cell = [](uint8_t ch, uint8_t attr) { return host::TextCell{ch, attr}; };
  if (r == 25) return cell(' ', kBackground);
  if (r == 10 && c >= 20 && c <= 62) return cell(c == 20 ? 218 : c == 62 ? 191 : 196, kBox);
  if (r >= 11 && r <= 13 && c >= 20 && c <= 63) {
    if (c == 20 || c == 62) return cell(179, kBox);
    if (c == 63) return cell(kShade, kBox);
    return cell(static_cast<uint8_t>(pc::ToCp852(kLines[r - 11])[static_cast<size_t>(c - 21)]), kBox);
  }
  if (r == 14 && c >= 20 && c <= 63) return cell(c == 20 ? 192 : c == 62 ? 217 : c == 63 ? kShade : 196, kBox);
  if (r == 15 && c >= 21 && c <= 63) return cell(kShade, kBox);
  return cell(kShade, kBackground);
}

void ExpectFarewell(const host::TextScreen& screen) {
  for (int r = 1; r <= host::kTextRows; ++r)
    for (int c = 1; c <= host::kTextColumns; ++c) {
      const auto& got = screen.cells[r - 1][c - 1];
      const auto want = Expected(c, r);
      EXPECT_EQ(got.ch, want.ch) << "column " << c << " row " << r;
      EXPECT_EQ(got.attr, want.attr) << "column " << c << " row " << r;
    }
  EXPECT_EQ(screen.cursor_col, 64);
  EXPECT_EQ(screen.cursor_row, 15);
}

TEST(Farewell, LinesAreFortyOneCharactersCentred) {
  for (const auto& line : kLines) {
    const std::string cp = pc::ToCp852(line);
    ASSERT_EQ(cp.size(), 41u) << line;
    const size_t left = cp.find_first_not_of(' ');
    const size_t right = cp.size() - 1 - cp.find_last_not_of(' ');
    EXPECT_TRUE(left == right || left == right + 1) << line;
  }
}

// The way out from the menu ends on the farewell screen.
TEST(Farewell, EndsTheProgram) {
  const auto run = testing_support::RunGame("k");
  EXPECT_EQ(run.exit_code, 0);
  ExpectFarewell(run.last_text);
  // As printed when the output is not a terminal: rows 1 to 24, the box in
  // rows 10 to 15.
  std::string expected;
  for (int r = 1; r <= 24; ++r) {
    std::string row;
    for (int c = 1; c <= host::kTextColumns; ++c) row += static_cast<char>(Expected(c, r).ch);
    expected += pc::ToUtf8(row) + "\n";
  }
  EXPECT_EQ(run.output, expected);
}

// Whatever the text screen showed before, every row is overwritten or
// scrolled away.
TEST(Farewell, LooksTheSameWhateverStoodBefore) {
  Machine m;
  pc::CloseGraph();
  pc::Window(5, 3, 30, 20);
  pc::TextBackground(3);
  pc::TextColor(14);
  for (int i = 0; i < 700; ++i) pc::WriteChar(static_cast<uint8_t>('A' + i % 26));
  pc::GotoXY(7, 9);
  FarewellScreen();
  ExpectFarewell(pc::detail::Text());
}

}  // namespace
