// The console: window, cursor, wrapping and scrolling on the text screen,
// and characters painted into the picture while graphics are shown.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/fonts.h"
#include "platform/graph.h"

namespace {

using namespace pc;

class Console : public fake::PoweredOn {
 protected:
  const host::TextScreen& Screen() { return CurrentTextScreen(); }
  std::string Row(int row) { return fake::Host::Row(Screen(), row); }
  uint8_t Attr(int col, int row) { return Screen().cells[row - 1][col - 1].attr; }
  void Repeat(uint8_t ch, int n) {
    for (int i = 0; i < n; ++i) WriteChar(ch);
  }

  void OpenGraphics() {
    int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, "");
    ASSERT_TRUE(GraphicsOpen());
  }
};

const std::string kBlankRow(80, ' ');

// 2000 characters written from row 4 run past the bottom row: the window
// scrolls as soon as its last cell is written, after each of the 1760th,
// 1840th, 1920th and 2000th, and the new row takes the current colours.
TEST_F(Console, ShadeFillFromRowFourScrollsFourTimes) {
  Window(1, 1, 80, 25);
  TextBackground(0);
  WriteLn();
  WriteLn();
  WriteLn();
  TextColor(15);
  const std::string shades(80, '\xB1');

  Repeat(0xB1, 1759);
  EXPECT_EQ(Screen().cursor_col, 80);
  EXPECT_EQ(Screen().cursor_row, 25);
  EXPECT_EQ(Row(1), kBlankRow);  // not scrolled yet

  WriteChar(0xB1);  // the 1760th: the last cell of row 25, then the first scroll
  EXPECT_EQ(Screen().cursor_col, 1);
  EXPECT_EQ(Screen().cursor_row, 25);
  EXPECT_EQ(Row(2), kBlankRow);  // the old row 3
  EXPECT_EQ(Row(3), shades);     // the old row 4
  EXPECT_EQ(Row(24), shades);
  EXPECT_EQ(Row(25), kBlankRow);

  Repeat(0xB1, 79);
  EXPECT_EQ(Screen().cursor_col, 80);
  EXPECT_EQ(Row(1), kBlankRow);
  WriteChar(0xB1);               // the 1840th
  EXPECT_EQ(Row(1), kBlankRow);  // the old row 3, after two scrolls
  EXPECT_EQ(Row(2), shades);

  Repeat(0xB1, 160);  // up to the 2000th
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Row(row), shades) << "row " << row;
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(Attr(col, row), 0x0F);
  }
  EXPECT_EQ(Row(25), kBlankRow);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(Attr(col, 25), 0x0F);  // blank in the current colours
  EXPECT_EQ(Screen().cursor_col, 1);
  EXPECT_EQ(Screen().cursor_row, 25);
}

TEST_F(Console, ScrollingStaysInsideTheWindow) {
  for (uint8_t row = 1; row <= 24; ++row) {
    GotoXY(1, row);
    Write(std::string(80, static_cast<char>('A' + row - 1)));
  }
  Window(11, 21, 20, 23);
  TextBackground(1);
  GotoXY(1, 3);
  Write("0123456789");  // fills the window's bottom row and scrolls
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(Row(20), std::string(80, 'T'));
  EXPECT_EQ(Row(21), std::string(10, 'U') + std::string(10, 'V') + std::string(60, 'U'));
  EXPECT_EQ(Row(22), std::string(10, 'V') + "0123456789" + std::string(60, 'V'));
  EXPECT_EQ(Row(23), std::string(10, 'W') + std::string(10, ' ') + std::string(60, 'W'));
  EXPECT_EQ(Attr(11, 23), 0x17);
  EXPECT_EQ(Attr(10, 23), 0x07);
  EXPECT_EQ(Row(24), std::string(80, 'X'));
}

TEST_F(Console, LineEndsCarriageReturnAndLineFeedApart) {
  GotoXY(5, 3);
  Write("ab\rc");
  EXPECT_EQ(Row(3).substr(0, 8), "c   ab  ");
  EXPECT_EQ(WhereX(), 2);
  Write("\n");
  EXPECT_EQ(WhereX(), 2);  // a line feed keeps the column
  EXPECT_EQ(WhereY(), 4);
  WriteLn();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 5);
}

TEST_F(Console, WindowAndGotoOutsideAreIgnored) {
  Window(20, 10, 70, 18);
  Window(30, 5, 20, 8);  // left of its right edge
  Window(1, 1, 81, 25);  // wider than the screen
  GotoXY(52, 1);         // right of the window
  GotoXY(1, 10);         // below it
  EXPECT_EQ(Screen().cursor_col, 20);
  EXPECT_EQ(Screen().cursor_row, 10);
  GotoXY(51, 9);
  EXPECT_EQ(Screen().cursor_col, 70);
  EXPECT_EQ(Screen().cursor_row, 18);
  EXPECT_EQ(WhereX(), 51);
  EXPECT_EQ(WhereY(), 9);
}

TEST_F(Console, ColoursMakeTheAttribute) {
  TextBackground(7);
  TextColor(0);
  WriteChar('a');
  TextColor(30);  // above 15: blink
  WriteChar('b');
  TextBackground(9);  // only three bits of background
  TextColor(4);
  WriteChar('c');
  EXPECT_EQ(Attr(1, 1), 0x70);
  EXPECT_EQ(Attr(2, 1), 0xFE);
  EXPECT_EQ(Attr(3, 1), 0x14);
}

TEST_F(Console, WriteIntAndItsTrace) {
  GotoXY(3, 2);
  TextColor(14);
  WriteInt(-1205);
  Write(ToCp852("ąę"));
  EXPECT_EQ(Row(2).substr(0, 7), "  -1205");
  const nlohmann::json& call = host_.trace[host_.trace.size() - 2];
  EXPECT_EQ(call["op"], "Write");
  EXPECT_EQ(call["text"], "-1205");
  EXPECT_EQ(call["col"], 3);
  EXPECT_EQ(call["row"], 2);
  EXPECT_EQ(call["color"], 14);
  EXPECT_EQ(host_.trace.back()["col"], 8);
  EXPECT_EQ(host_.trace.back()["text"], "ąę");
}

// Over graphics each character paints its whole 8x16 cell: the glyph in the
// text colour, everything else value 0; the text screen is not touched.
TEST_F(Console, CharacterOverGraphicsPaintsItsCell) {
  OpenGraphics();
  SetColor(5);
  for (int16_t y = 0; y < 480; ++y) Line(0, y, 639, y);
  DirectVideo = false;
  TextColor(14);
  GotoXY(3, 2);
  Write("A ");
  Delay(1);  // the picture reaches the host at a wait
  ASSERT_EQ(host_.picture.size(), 640u * 480u);
  auto shown = [&](int x, int y) { return host_.picture[static_cast<size_t>(y * 640 + x)]; };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool ink = (kFont8x16['A'][y] >> (7 - x)) & 1;
      EXPECT_EQ(shown(16 + x, 16 + y), ink ? 14 : 0) << x << "," << y;
      EXPECT_EQ(shown(24 + x, 16 + y), 0);  // the blank cleared its cell
    }
  }
  EXPECT_EQ(shown(15, 20), 5);
  EXPECT_EQ(shown(32, 20), 5);
  EXPECT_EQ(shown(20, 15), 5);
  EXPECT_EQ(shown(20, 32), 5);
  EXPECT_EQ(Row(2), kBlankRow);
  EXPECT_EQ(WhereX(), 5);
}

TEST_F(Console, ScrollOverGraphicsMovesThePicture) {
  OpenGraphics();
  DirectVideo = false;
  TextColor(15);
  GotoXY(1, 24);
  Write("\xDB");  // a full block: its whole cell in colour 15
  GotoXY(1, 25);
  Write(std::string(80, ' '));  // the last cell of the screen: one scroll
  Delay(1);
  EXPECT_EQ(host_.picture[(22 * 16 - 1) * 640], 0);
  EXPECT_EQ(host_.picture[(22 * 16) * 640], 15);  // now in row 23
  EXPECT_EQ(host_.picture[(23 * 16 - 1) * 640 + 7], 15);
  EXPECT_EQ(host_.picture[(23 * 16) * 640], 0);
  EXPECT_EQ(host_.picture[(24 * 16) * 640], 0);
}

// With the BIOS path off, output goes to the text screen even in graphics.
TEST_F(Console, DirectVideoWritesTheTextScreen) {
  OpenGraphics();
  TextColor(15);
  Write("\xDB");
  Delay(1);
  EXPECT_EQ(host_.picture[0], 0);
  EXPECT_EQ(Row(1)[0], '\xDB');
}

// Closing the graphics is a video mode change: a blank text screen.
TEST_F(Console, TextModeAfterGraphics) {
  Write("before");
  OpenGraphics();
  DirectVideo = false;
  GotoXY(10, 10);
  CloseGraph();
  EXPECT_EQ(Row(1), kBlankRow);
  EXPECT_EQ(Screen().cursor_col, 1);
  EXPECT_EQ(Screen().cursor_row, 1);
  Write("after");
  EXPECT_EQ(Row(1).substr(0, 5), "after");
}

TEST_F(Console, TextScreenPublishedAtWaitsInTextMode) {
  Write("hello");
  EXPECT_EQ(host_.publishes, 0);
  Delay(0);  // returns at once
  EXPECT_EQ(host_.publishes, 0);
  Delay(30);
  EXPECT_EQ(host_.publishes, 1);
  EXPECT_EQ(fake::Host::Row(host_.text, 1).substr(0, 5), "hello");
  EXPECT_EQ(host_.now, 30);
}

}  // namespace
