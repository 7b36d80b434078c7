// The farewell screen in text mode, cell by cell, in the edition's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/pacing.h"
#include "game/screens/title.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "tests/game/testing.h"

namespace {

using testing_support::Machine;

// The screen the farewell leaves, row by row from the top, and each cell's
// colours: '.' white on black, '#' black on light grey (the box and its
// shadow, which falls one column right and one row down).
const std::string kShade = "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒";
const std::string kBlank(80, ' ');
// clang-format off
const std::vector<std::string> kRows = {
    kShade, kShade, kShade, kShade, kShade, kShade, kShade, kShade, kShade,
    "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒┌─────────────────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    kEdition101 ? "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│           PELTRAVONIX v. 1.01           │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒"
                : "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│            PELTRAVONIX v. 1.0           │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│   Pojedynek artyleryjski z komputerem   │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒│             DZIĘKUJĘ ZA GRĘ             │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒└─────────────────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    kShade, kShade, kShade, kShade, kShade, kShade, kShade, kShade, kShade, kShade,
    kBlank,
};
// clang-format on
const std::string kPlain(80, '.');
// clang-format off
const std::vector<std::string> kColours = {
    kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain,
    "...................###########################################..................",
    "...................############################################.................",
    "...................############################################.................",
    "...................############################################.................",
    "...................############################################.................",
    "....................###########################################.................",
    kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain,
};
// clang-format on

// Row `row` (from 1) of the text screen, as UTF-8, and its colours as above.
std::string Row(const host::TextScreen& screen, int row) {
  std::string cp852;
  for (const host::TextCell& cell : screen.cells[row - 1]) cp852.push_back(static_cast<char>(cell.ch));
  return pc::ToUtf8(cp852);
}
std::string Colours(const host::TextScreen& screen, int row) {
  std::string colours;
  for (const host::TextCell& cell : screen.cells[row - 1])
    colours.push_back(cell.attr == 0x0F ? '.' : cell.attr == 0x70 ? '#' : '?');
  return colours;
}

void ExpectFarewell(const host::TextScreen& screen) {
  for (int r = 1; r <= host::kTextRows; ++r) {
    EXPECT_EQ(Row(screen, r), kRows[static_cast<size_t>(r - 1)]) << "row " << r;
    EXPECT_EQ(Colours(screen, r), kColours[static_cast<size_t>(r - 1)]) << "row " << r;
  }
  // The cursor after the shadow's last cell.
  EXPECT_EQ(screen.cursor_col, 64);
  EXPECT_EQ(screen.cursor_row, 15);
}

// The box's three lines are 41 characters each, centred with spaces.
TEST(Farewell, LinesAreFortyOneCharactersCentred) {
  Machine m;
  pc::CloseGraph();
  FarewellScreen();
  for (int r = 11; r <= 13; ++r) {
    const std::string row = Row(pc::CurrentTextScreen(), r);
    const size_t frame = row.find("│") + std::string("│").size();
    const std::string line = pc::ToCp852(row.substr(frame, row.find("│", frame) - frame));
    ASSERT_EQ(line.size(), 41u) << row;
    const size_t left = line.find_first_not_of(' ');
    const size_t right = line.size() - 1 - line.find_last_not_of(' ');
    EXPECT_TRUE(left == right || left == right + 1) << pc::ToUtf8(line);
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
  for (size_t r = 0; r < 24; ++r) expected += kRows[r] + "\n";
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
  ExpectFarewell(pc::CurrentTextScreen());
}

}  // namespace
