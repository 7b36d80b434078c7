// The picture: image blocks and their clipping, exclusive-or restoring,
// lines, rectangles, circles, fills, graphic text and console cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/headless/headless.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/fonts.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/palette.h"

namespace {

using namespace pc;

// Pixels() is read as one byte per pixel, row after row, so pixel (x, y) sits at index y * kW + x
// and a whole picture is 307200 bytes.
constexpr int kW = 640;
constexpr int kH = 480;

using Snapshot = std::vector<uint8_t>;
// Copies the bytes out, so a snapshot keeps its content while drawing goes on and two of them can
// be compared later.
Snapshot Snap() { return Snapshot(Pixels(), Pixels() + kW * kH); }

int CountValue(uint8_t v) {
  int n = 0;
  for (int i = 0; i < kW * kH; ++i) n += Pixels()[i] == v;
  return n;
}

// The trace has to be asked for before the host is built, because EveryOperationIsTraced reads the
// calls back from it, including those made in the fixture's constructor.
host::HeadlessOptions Options(bool no_display = false) {
  host::HeadlessOptions o;
  o.keep_trace = true;
  o.no_display = no_display;
  return o;
}

// A powered-on machine with graphics open and a cleared screen.
class Graph : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test. host_ is initialised before this body runs, so
  // Boot gets a finished host, and each test starts with graphics already open.
  Graph() : host_(Options()) {
    Boot(host_);
    int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, "");
  }
  // PowerOff runs before host_ is destroyed, since members go only after the destructor's body.
  // The machine is thus shut down while its host still exists.
  ~Graph() override { PowerOff(); }

  // A captured block, painted and taken the way the game builds its sprites.
  std::vector<uint8_t> Capture(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The buffer is sized by ImageSize for the same corners that GetImage then uses; the two calls
    // must agree or the block would not fit.
    std::vector<uint8_t> block(ImageSize(x1, y1, x2, y2));
    GetImage(x1, y1, x2, y2, block.data());
    return block;
  }
  // Outline and fill share one colour, so the block is a solid 15 x 10. The XOR put at the place
  // of capture turns each pixel into itself XOR itself, which is 0, and leaves the screen blank
  // for the next helper. The area must be blank beforehand, and the drawing colour and fill style
  // stay changed.
  std::vector<uint8_t> Cannon(uint16_t colour) {
    SetColor(colour);
    Rectangle(1, 1, 15, 10);
    SetFillStyle(SolidFill, colour);
    FloodFill(3, 3, colour);
    std::vector<uint8_t> block = Capture(1, 1, 15, 10);
    PutImage(1, 1, block.data(), XorPut);
    return block;
  }
  // The capture starts at (1, 1), so the centre at screen (5, 5) becomes block pixel (4, 4).
  std::vector<uint8_t> Blast() {
    SetColor(12);
    Circle(5, 5, 3);
    SetFillStyle(SolidFill, 12);
    FloodFill(5, 5, 12);
    std::vector<uint8_t> block = Capture(1, 1, 10, 10);
    PutImage(1, 1, block.data(), XorPut);
    return block;
  }
  // Radius 1 sets just the four neighbours of (11, 11). In the 5 x 5 block they are (1, 2), (3,
  // 2), (2, 1) and (2, 3); the centre stays 0.
  std::vector<uint8_t> Shell() {
    SetColor(15);
    Circle(11, 11, 1);
    std::vector<uint8_t> block = Capture(9, 9, 13, 13);
    PutImage(9, 9, block.data(), XorPut);
    return block;
  }

  // Text, lines, fills and console cells all over the screen.
  void BusyPicture() {
    // On a screen without any 15 nothing bounds this fill, so it covers the whole picture. Callers
    // capture their sprites first, as the helpers need a blank corner.
    SetFillStyle(SolidFill, 9);
    FloodFill(320, 240, 15);
    SetColor(14);
    // The left ends go down by 12 rows a step while the right ends go up by 7, so the lines cross:
    // the last runs from row 468 to row 206.
    for (int16_t i = 0; i < 40; ++i) Line(0, static_cast<int16_t>(i * 12), 639, static_cast<int16_t>(479 - i * 7));
    SetColor(2);
    for (const int16_t n : {int16_t{1}, int16_t{2}, int16_t{3}, int16_t{5}}) {
      // The rows 40, 80, 120 and 200 leave room for text 8, 16, 24 and 40 pixels high. The 25
      // characters at size 5 need 1000 pixels, so that line also runs over the right edge.
      SetTextStyle(0, 0, static_cast<uint16_t>(n));
      OutTextXY(10, static_cast<int16_t>(40 * n), ToCp852("Zdobyłeś w grze ąćęłńóśźż"));
    }
    // With DirectVideo off, console characters are painted into the picture. It is a global of the
    // machine and not of the fixture, so it is set back once the two cells are written.
    DirectVideo = false;
    GotoXY(4, 1);
    TextColor(15);
    WriteChar('k');
    TextColor(7);
    WriteChar(':');
    DirectVideo = true;
  }

  host::HeadlessHost host_;
};

TEST_F(Graph, OpensWithTheStartingDrawingState) {
  EXPECT_TRUE(GraphicsOpen());
  EXPECT_EQ(GraphResult(), 0);
  const DrawingState& s = CurrentDrawingState();
  EXPECT_EQ(s.color, 15);
  EXPECT_EQ(s.fill_pattern, SolidFill);
  EXPECT_EQ(s.fill_color, 15);
  EXPECT_EQ(s.text_font, 0);
  EXPECT_EQ(s.text_direction, 0);
  EXPECT_EQ(s.text_size, 1);
  EXPECT_EQ(s.write_mode, 0);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.background, 0);
  // Value 0 everywhere is the starting point the sprite helpers and the pixel counts in the other
  // tests rely on.
  EXPECT_EQ(CountValue(0), kW * kH);
}

TEST(GraphStart, FailsWithoutADisplayAndDrawsNothing) {
  // The fixture would open graphics on a host with a display, so this test boots its own machine
  // and has to power it off itself at the end.
  host::HeadlessHost h(Options(/*no_display=*/true));
  Boot(h);
  int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_FALSE(GraphicsOpen());
  EXPECT_NE(GraphResult(), 0);
  EXPECT_EQ(GraphResult(), 0) << "reading the result resets it";
  // These calls run with no picture open. They must do nothing, not even change the drawing state:
  // the colour below is still 15 and not 4.
  SetColor(4);
  PutPixel(5, 5, 4);
  Line(0, 0, 639, 479);
  SetFillStyle(SolidFill, 4);
  FloodFill(100, 100, 15);
  OutTextXY(0, 0, "ABC");
  EXPECT_EQ(GetPixel(5, 5), 0);
  EXPECT_EQ(GetPixel(100, 100), 0);
  EXPECT_EQ(CurrentDrawingState().color, 15);
  PowerOff();
}

// Where a 15x10 cannon lands for each corner: the visible rows, or none.
struct PutCase {
  int16_t x, y;
  int rows;  // 0: not drawn at all
};

TEST_F(Graph, PutImageClipsAsTheLibraryDoes) {
  const std::vector<uint8_t> cannon = Cannon(2);
  // Confirms that the helper erased its own drawing, so whatever is found later comes from the put
  // under test.
  ASSERT_EQ(CountValue(0), kW * kH);
  // A block that crosses the left, top or right edge is dropped whole, while one that crosses the
  // bottom loses only its lower rows. At x = 626 the last column would be 626 + 14 = 640, one too
  // many; at y = 475 there is room for 480 - 475 = 5 rows. In the last case the right edge
  // decides, although some rows would fit.
  const PutCase cases[] = {
      {626, 100, 0},   // right edge at 640: not drawn
      {625, 100, 10},  // right edge at 639: whole
      {-1, 100, 0},   {100, -1, 0},  {-1, -1, 0},    {0, 0, 10},
      {0, 470, 10},   {100, 475, 5},  // cut after its fifth row
      {100, 479, 1},  {100, 480, 0}, {100, 2000, 0}, {626, 475, 0},
  };
  for (const PutCase& c : cases) {
    // XOR onto a cleared screen gives the block's own values, so one expected picture serves both
    // modes. The screen has to be cleared before each put for that to hold.
    for (const uint16_t mode : {CopyPut, XorPut}) {
      SCOPED_TRACE("x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) + " mode=" + std::to_string(mode));
      ClearDevice();
      PutImage(c.x, c.y, cannon.data(), mode);
      // Mismatches are summed, so a bad case gives one failure instead of up to 307200.
      int wrong = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const bool inside = c.rows > 0 && x >= c.x && x < c.x + 15 && y >= c.y && y < c.y + c.rows;
          wrong += GetPixel(x, y) != (inside ? 2 : 0);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(Graph, ExclusiveOrPutTwiceRestoresEverything) {
  // All blocks are captured before BusyPicture, because the helpers draw and capture near the top
  // left corner and would otherwise pick up its pixels.
  const std::vector<uint8_t> player = Cannon(2);
  const std::vector<uint8_t> enemy = Cannon(4);
  const std::vector<uint8_t> shell = Shell();
  const std::vector<uint8_t> blast = Blast();
  BusyPicture();
  PutImage(300, 300, blast.data(), CopyPut);
  const Snapshot before = Snap();

  struct Put {
    int16_t x, y;
    const std::vector<uint8_t>* block;
  };
  // Over text, over lines, over the console cells, over each other and over
  // the edges.
  const Put puts[] = {{20, 80, &player}, {25, 84, &enemy},   {28, 86, &shell}, {302, 303, &blast}, {298, 298, &player},
                      {24, 0, &shell},   {625, 470, &enemy}, {0, 475, &blast}, {100, 200, &blast}, {102, 202, &blast}};
  for (const Put& p : puts) {
    const Snapshot under = Snap();
    PutImage(p.x, p.y, p.block->data(), XorPut);
    // Each pixel becomes its value XOR the block's.
    const Snapshot over = Snap();
    // At least one pixel has to change; otherwise a put that was clipped away entirely would pass
    // the restoring check without having drawn anything.
    int changed = 0;
    for (size_t i = 0; i < over.size(); ++i) changed += over[i] != under[i];
    EXPECT_GT(changed, 0) << "at " << p.x << "," << p.y;
  }
  // Taking the blocks off in the order they went on works even where they overlap, since XOR gives
  // the same result in any order. A pixel of 9 under a blast of 12 becomes 5, and 5 XOR 12 is 9
  // again.
  for (const Put& p : puts) PutImage(p.x, p.y, p.block->data(), XorPut);
  EXPECT_TRUE(Snap() == before);
}

TEST_F(Graph, ExclusiveOrShowsTheBlockOnZeroAndCombinesOverlaps) {
  const std::vector<uint8_t> player = Cannon(2);
  const std::vector<uint8_t> enemy = Cannon(4);
  PutImage(100, 100, player.data(), XorPut);
  PutImage(108, 104, enemy.data(), XorPut);
  for (int y = 95; y < 120; ++y) {
    for (int x = 95; x < 130; ++x) {
      const bool in_player = x >= 100 && x < 115 && y >= 100 && y < 110;
      const bool in_enemy = x >= 108 && x < 123 && y >= 104 && y < 114;
      // The overlap is columns 108 to 114 and rows 104 to 109, where 2 XOR 4 gives 6. It is tested
      // first because both other conditions hold there too.
      const uint8_t want = in_player && in_enemy ? 6 : in_player ? 2 : in_enemy ? 4 : 0;
      ASSERT_EQ(GetPixel(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(Graph, BlastCopiedThenExclusiveOredLeavesAHole) {
  const std::vector<uint8_t> blast = Blast();
  // The disc of radius 3 around block pixel (4, 4): one clear column and row
  // on the left and top, two on the right and bottom.
  SetFillStyle(SolidFill, 9);
  // No pixel is 15, so the whole screen becomes 9 and the zeros of the copied block will stand out
  // against it.
  FloodFill(0, 0, 15);
  PutImage(200, 150, blast.data(), CopyPut);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The limit is a little above 3 because the ring takes in pixels such as (3, 1), at distance
      // 3.16, but not (3, 2), at 3.61.
      const bool disc = std::hypot(x - 4, y - 4) <= 3.2;
      EXPECT_EQ(GetPixel(200 + x, 150 + y), disc ? 12 : 0) << x << "," << y;
    }
  }
  // After the copy the screen holds exactly the block, so XOR gives 0 in all its 100 pixels. The 9
  // that was there before the copy does not come back.
  PutImage(200, 150, blast.data(), XorPut);
  for (int y = 149; y <= 160; ++y) {
    for (int x = 199; x <= 210; ++x) {
      const bool hole = x >= 200 && x < 210 && y >= 150 && y < 160;
      EXPECT_EQ(GetPixel(x, y), hole ? 0 : 9) << x << "," << y;
    }
  }
}

TEST_F(Graph, ImageBlockHoldsTheRectangleBothCornersIncluded) {
  // The value steps by 1 along a row and by 3 down a column, so a block that is shifted,
  // transposed or short of a row gives other values. The largest sum is 6 + 12 = 18, which wraps
  // to 2.
  for (int16_t y = 0; y < 5; ++y) {
    for (int16_t x = 0; x < 7; ++x)
      PutPixel(static_cast<int16_t>(50 + x), static_cast<int16_t>(60 + y), static_cast<uint16_t>((x + 3 * y) % 16));
  }
  // Corners given either way round describe the same rectangle.
  EXPECT_EQ(ImageSize(50, 60, 56, 64), ImageSize(56, 64, 50, 60));
  // The corners are passed bottom right first, so GetImage has to put them in order itself for the
  // block to come back upright.
  const std::vector<uint8_t> block = Capture(56, 64, 50, 60);
  ClearDevice();
  PutImage(10, 20, block.data(), CopyPut);
  // The scan takes in one pixel around the 7 x 5 block, so a row or column too many shows as well.
  for (int y = -1; y <= 5; ++y) {
    for (int x = -1; x <= 7; ++x) {
      const bool inside = x >= 0 && x < 7 && y >= 0 && y < 5;
      EXPECT_EQ(GetPixel(10 + x, 20 + y), inside ? (x + 3 * y) % 16 : 0) << x << "," << y;
    }
  }
}

TEST_F(Graph, ImageTooBigForABlockIsNotCaptured) {
  EXPECT_EQ(ImageSize(0, 0, 639, 479), 0);
  // Only eight bytes stand behind this pointer. A capture of the full screen must write nothing at
  // all, since even its first row would run past the array.
  uint8_t guard[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  GetImage(0, 0, 639, 479, guard);
  EXPECT_EQ(guard[0], 1);
  EXPECT_EQ(guard[7], 8);
}

TEST_F(Graph, RectangleWithRowsSwappedIsATwoPixelBand) {
  SetColor(7);
  // The first row lies below the second. The horizontal sides land on rows 21 and 20, and the
  // vertical sides add no pixel outside them.
  Rectangle(10, 21, 30, 20);
  for (int y = 15; y < 26; ++y) {
    for (int x = 5; x < 36; ++x) {
      const bool band = x >= 10 && x <= 30 && (y == 20 || y == 21);
      EXPECT_EQ(GetPixel(x, y), band ? 7 : 0) << x << "," << y;
    }
  }
}

TEST_F(Graph, RectangleIsItsOutline) {
  SetColor(2);
  Rectangle(1, 1, 15, 10);
  int set = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 17; ++x) {
      const bool edge = x >= 1 && x <= 15 && y >= 1 && y <= 10 && (x == 1 || x == 15 || y == 1 || y == 10);
      EXPECT_EQ(GetPixel(x, y), edge ? 2 : 0) << x << "," << y;
      set += GetPixel(x, y) != 0;
    }
  }
  // Two full rows of 15, and two side pixels in each of the 8 rows between them, make 46; the
  // corners are counted once.
  EXPECT_EQ(set, 2 * 15 + 2 * 8);
}

struct LineCase {
  int16_t x1, y1, x2, y2;
};
// Shared by the copy and the XOR line tests. The set has both directions, a steep line, a single
// point, a full diagonal and lines leaving the screen at each edge. Each case needs at least one
// visible pixel, because the XOR test demands a change.
const LineCase kLines[] = {
    {5, 5, 20, 9},        {20, 9, 5, 5},      {100, 10, 103, 200}, {300, 300, 300, 300}, {0, 479, 639, 0},
    {600, 300, 640, 300}, {630, 10, 660, 40}, {-50, -50, 50, 50},  {320, 479, 330, 520}, {10, 100, 639, 101},
};

TEST_F(Graph, LineIncludesBothEndsAndIsConnected) {
  SetColor(15);
  for (const LineCase& l : kLines) {
    SCOPED_TRACE(std::to_string(l.x1) + "," + std::to_string(l.y1) + "-" + std::to_string(l.x2) + "," +
                 std::to_string(l.y2));
    ClearDevice();
    Line(l.x1, l.y1, l.x2, l.y2);
    const auto on = [](int x, int y) { return x >= 0 && x < kW && y >= 0 && y < kH; };
    if (on(l.x1, l.y1)) {
      EXPECT_EQ(GetPixel(l.x1, l.y1), 15);
    }
    if (on(l.x2, l.y2)) {
      EXPECT_EQ(GetPixel(l.x2, l.y2), 15);
    }
    // One pixel per step along the longer axis, none off the segment.
    const int steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1;
    int visible = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (GetPixel(x, y) == 0) continue;
        ++visible;
        const double len = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
        // The distance to the line is the cross product divided by the length. A single point has
        // length 0, so there the plain distance to it is used and the division avoided.
        const double dist = len == 0 ? std::hypot(x - l.x1, y - l.y1)
                                     : std::abs((l.x2 - l.x1) * (l.y1 - y) - (l.x1 - x) * (l.y2 - l.y1)) / len;
        // Rounding to whole pixels moves a point at most half a pixel off the ideal line; 0.75
        // leaves some slack above that.
        EXPECT_LE(dist, 0.75) << x << "," << y;
      }
    }
    int expected_visible = 0;
    for (int i = 0; i < steps; ++i) {
      // Walks the ideal line one step at a time along its longer axis. With a single step the
      // formula would divide 0 by 0, hence the special case. From (600, 300) to (640, 300) there
      // are 41 steps, of which 40 are on the screen.
      const double t = steps == 1 ? 0 : static_cast<double>(i) / (steps - 1);
      const int x = static_cast<int>(std::lround(l.x1 + t * (l.x2 - l.x1)));
      const int y = static_cast<int>(std::lround(l.y1 + t * (l.y2 - l.y1)));
      expected_visible += on(x, y);
    }
    // One pixel of tolerance, as a point exactly halfway may be rounded either way where the line
    // crosses an edge.
    EXPECT_NEAR(visible, expected_visible, 1);
  }
}

TEST_F(Graph, LineToOnePastTheLastColumnDoesNotWrap) {
  SetColor(15);
  Line(600, 300, 640, 300);
  for (int x = 600; x < kW; ++x) EXPECT_EQ(GetPixel(x, 300), 15) << x;
  // Column 640 of row 300 would have the same index as column 0 of row 301, so this is where an
  // unclipped pixel would turn up.
  EXPECT_EQ(GetPixel(0, 301), 0);
  EXPECT_EQ(CountValue(15), 40);
}

TEST_F(Graph, LineDrawnTwiceInExclusiveOrLeavesTheScreen) {
  BusyPicture();
  const Snapshot before = Snap();
  SetWriteMode(1);
  for (const uint16_t c : {uint16_t{15}, uint16_t{7}, uint16_t{4}}) {
    SetColor(c);
    for (const LineCase& l : kLines) {
      const Snapshot under = Snap();
      Line(l.x1, l.y1, l.x2, l.y2);
      // Every pixel the line covers is XOR'ed with the colour, no other changes.
      const Snapshot over = Snap();
      for (size_t i = 0; i < over.size(); ++i) {
        // A pixel may stay or be XOR'ed once with the colour, nothing else. Were a line to hit a
        // pixel twice, it would cancel itself there.
        ASSERT_TRUE(over[i] == under[i] || over[i] == (under[i] ^ c)) << i;
      }
      EXPECT_FALSE(over == under);
      Line(l.x1, l.y1, l.x2, l.y2);
      EXPECT_TRUE(Snap() == under);
    }
  }
  SetColor(12);
  // Rectangles follow the write mode too. Drawing the same one twice touches each pixel an even
  // number of times, corners included, so all of it cancels.
  Rectangle(5, 5, 200, 100);
  Rectangle(5, 5, 200, 100);
  EXPECT_TRUE(Snap() == before);
}

TEST_F(Graph, CopyModeLinesOverwriteAndOtherDrawingIgnoresTheWriteMode) {
  SetFillStyle(SolidFill, 3);
  FloodFill(0, 0, 15);
  SetWriteMode(1);
  SetColor(1);
  // On a ground of 3, XOR with 1 would leave 2. The pixel, the text block and the circle must all
  // show 1, which means they overwrite even in write mode 1.
  PutPixel(10, 10, 1);
  OutTextXY(20, 20, "\xDB");
  Circle(100, 100, 5);
  EXPECT_EQ(GetPixel(10, 10), 1);
  EXPECT_EQ(GetPixel(24, 24), 1);
  EXPECT_EQ(GetPixel(105, 100), 1);
  Line(0, 50, 10, 50);
  EXPECT_EQ(GetPixel(5, 50), 3 ^ 1);
  SetWriteMode(0);
  // The line lies on its own XOR'ed pixels, now 2. Overwriting gives 1, while another XOR would
  // give 3.
  Line(0, 50, 10, 50);
  EXPECT_EQ(GetPixel(5, 50), 1);
}

TEST_F(Graph, CircleIsAClosedSymmetricRing) {
  for (const uint16_t r : {uint16_t{1}, uint16_t{3}, uint16_t{10}, uint16_t{57}}) {
    SCOPED_TRACE("r=" + std::to_string(r));
    ClearDevice();
    SetColor(15);
    Circle(320, 240, r);
    int ring = 0;
    for (int y = 240 - r - 1; y <= 240 + r + 1; ++y) {
      for (int x = 320 - r - 1; x <= 320 + r + 1; ++x) {
        const uint8_t v = GetPixel(x, y);
        if (v == 0) continue;
        ++ring;
        const int dx = x - 320, dy = y - 240;
        EXPECT_LT(std::abs(std::hypot(dx, dy) - r), 0.75) << dx << "," << dy;
        // The eight mirror images are on the ring too.
        EXPECT_EQ(GetPixel(320 - dx, 240 + dy), 15);
        EXPECT_EQ(GetPixel(320 + dx, 240 - dy), 15);
        EXPECT_EQ(GetPixel(320 + dy, 240 + dx), 15);
      }
    }
    // The scanned box holds as many pixels of 15 as the whole screen, so nothing was drawn outside
    // it.
    EXPECT_EQ(ring, CountValue(15));
    // Closed: a fill from the centre stays inside.
    SetFillStyle(SolidFill, 4);
    FloodFill(320, 240, 15);
    EXPECT_EQ(GetPixel(320 - r - 1, 240), 0);
    EXPECT_EQ(GetPixel(320, 240 + r + 1), 0);
    EXPECT_EQ(CountValue(0) + CountValue(4) + CountValue(15), kW * kH);
    // A leaking fill would flood most of the screen. For radius 57 the bound is 115 * 115 = 13225
    // pixels out of 307200.
    EXPECT_LT(CountValue(4), (2 * r + 1) * (2 * r + 1));
  }
  // Radius 1: the four pixels beside the centre.
  ClearDevice();
  Circle(11, 11, 1);
  EXPECT_EQ(CountValue(15), 4);
  EXPECT_EQ(GetPixel(10, 11), 15);
  EXPECT_EQ(GetPixel(12, 11), 15);
  EXPECT_EQ(GetPixel(11, 10), 15);
  EXPECT_EQ(GetPixel(11, 12), 15);
}

TEST_F(Graph, FloodFillStopsAtTheBorderAndNeverChangesIt) {
  SetColor(4);
  Rectangle(100, 100, 200, 150);
  PutPixel(150, 130, 4);  // a border pixel alone inside
  SetColor(14);
  // This line splits the area below the seed at (110, 110). A fill that took its own colour for a
  // border would never reach the rows under it.
  Line(101, 120, 199, 120);  // the fill colour already inside, across the whole area
  SetColor(9);
  Line(101, 140, 199, 126);  // another colour inside
  PutPixel(50, 50, 7);       // outside
  const Snapshot before = Snap();
  SetFillStyle(SolidFill, 14);
  FloodFill(110, 110, 4);
  const Snapshot after = Snap();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const auto i = static_cast<size_t>(y * kW + x);
      const bool inside = x > 100 && x < 200 && y > 100 && y < 150;
      // The picture taken before the fill decides: a border pixel stays 4 wherever it is, the rest
      // of the inside turns 14, and outside nothing changes.
      if (before[i] == 4) {
        ASSERT_EQ(after[i], 4) << x << "," << y;
      } else if (inside) {
        ASSERT_EQ(after[i], 14) << x << "," << y;
      } else {
        ASSERT_EQ(after[i], before[i]) << x << "," << y;
      }
    }
  }
}

TEST_F(Graph, FloodFillInTheBorderColourMakesASolidBlock) {
  const std::vector<uint8_t> cannon = Cannon(2);
  PutImage(0, 0, cannon.data(), CopyPut);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 17; ++x) EXPECT_EQ(GetPixel(x, y), x < 15 && y < 10 ? 2 : 0) << x << "," << y;
  }
}

TEST_F(Graph, FloodFillIsBoundedByTheScreenEdgesAndIsFourConnected) {
  SetColor(4);
  Line(0, 100, 639, 100);
  // Both axes span 279, so pixel i is exactly (i, 200 + i) and neighbours touch only at their
  // corners.
  Line(0, 200, 279, 479);  // a diagonal: 8-connected, so a 4-connected fill can't pass it
  SetFillStyle(SolidFill, 1);
  FloodFill(5, 5, 4);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < kW; ++x) ASSERT_EQ(GetPixel(x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(GetPixel(320, 101), 0);
  SetFillStyle(SolidFill, 2);
  FloodFill(600, 400, 4);
  EXPECT_EQ(GetPixel(639, 479), 2);
  EXPECT_EQ(GetPixel(279, 101), 2);
  EXPECT_EQ(GetPixel(0, 479), 0) << "the corner beyond the diagonal";
  EXPECT_EQ(GetPixel(0, 201), 0);
  EXPECT_EQ(GetPixel(0, 100), 4);

  const Snapshot before = Snap();
  // None of these seeds has anything to fill: the first stands on the border colour, and -1 and
  // 640 are one column off the screen on either side.
  FloodFill(0, 100, 4);  // seed on the border
  FloodFill(-1, 50, 4);  // seed off the screen
  FloodFill(640, 300, 4);
  EXPECT_TRUE(Snap() == before);
}

TEST_F(Graph, OutTextMovesEightTimesTheSizePerCharacter) {
  for (const uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{5}}) {
    SetTextStyle(0, 0, n);
    MoveTo(10, 20);
    OutText("abc");
    EXPECT_EQ(GetX(), 10 + 24 * n);
    EXPECT_EQ(GetY(), 20);
    OutTextXY(300, 300, "abcdef");
    EXPECT_EQ(GetX(), 10 + 24 * n) << "OutTextXY leaves the position";
  }
  // The loading indicator of the sprites' start-up.
  SetTextStyle(0, 0, 1);
  MoveTo(1, 470);
  // The conversion makes seven single bytes, so the position ends at 1 + 7 * 8 = 57. The same text
  // in UTF-8 is ten bytes and would move it further.
  OutText(ToCp852("ładuje█"));
  EXPECT_EQ(GetX(), 57);
  EXPECT_EQ(GetY(), 470);
}

TEST_F(Graph, TextScalesEachFontPixelAndLeavesTheRestOfTheCell) {
  SetFillStyle(SolidFill, 9);
  FloodFill(0, 0, 15);
  SetColor(14);
  for (const uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{5}}) {
    SetTextStyle(0, 0, n);
    const int16_t x0 = 20, y0 = static_cast<int16_t>(10 + 60 * (n - 1));
    OutTextXY(x0, y0, ToCp852("ął"));
    for (int ci = 0; ci < 2; ++ci) {
      // The cast matters: the codes of these letters are above 127, and a signed char would give a
      // negative index into the font.
      const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(ToCp852(ci == 0 ? "ą" : "ł")[0])];
      for (int y = 0; y < 8 * n; ++y) {
        for (int x = 0; x < 8 * n; ++x) {
          // Dividing by the size leads from a screen pixel back to its font pixel, with the
          // highest bit leftmost. At size 3, x = 7 belongs to font column 2, mask 0x20. Clear bits
          // keep the ground of 9.
          const bool bit = glyph[y / n] & (0x80 >> (x / n));
          ASSERT_EQ(GetPixel(x0 + 8 * n * ci + x, y0 + y), bit ? 14 : 9) << n << ":" << x << "," << y;
        }
      }
    }
  }
  // The full block at size 3 covers exactly 24 x 24 pixels.
  ClearDevice();
  SetTextStyle(0, 0, 3);
  OutTextXY(630, 470, "\xDB");  // and is clipped per pixel at the edges
  // From (630, 470) only 10 columns and 10 rows are left of the 24 x 24 block.
  EXPECT_EQ(CountValue(14), 10 * 10);
  OutTextXY(100, 100, "\xDB");
  EXPECT_EQ(CountValue(14), 100 + 24 * 24);
}

TEST_F(Graph, ClearDeviceZeroesThePictureAndThePosition) {
  BusyPicture();
  MoveTo(33, 44);
  // The background is set before clearing to show that ClearDevice keeps it and still writes 0,
  // not 4, into the picture.
  SetBkColor(4);
  ClearDevice();
  EXPECT_EQ(CountValue(0), kW * kH);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(CurrentDrawingState().background, 4);
}

TEST_F(Graph, ConsoleCharacterPaintsItsWholeCell) {
  SetFillStyle(SolidFill, 7);
  FloodFill(0, 0, 15);
  DirectVideo = false;
  TextColor(15);
  // Cells are 8 x 16 and counted from 1, so column 3, row 2 starts at pixel (16, 16).
  GotoXY(3, 2);
  Write(ToCp852("ś "));
  DirectVideo = true;
  const uint8_t* glyph = kFont8x16[static_cast<uint8_t>(ToCp852("ś")[0])];
  for (int y = 0; y < 48; ++y) {
    for (int x = 8; x < 40; ++x) {
      uint8_t want = 7;
      // Unlike graphic text, a console character writes 0 where its glyph has no ink, so the
      // ground of 7 disappears from the cell.
      if (y >= 16 && y < 32 && x >= 16 && x < 24) want = (glyph[y - 16] & (0x80 >> (x - 16))) ? 15 : 0;
      if (y >= 16 && y < 32 && x >= 24 && x < 32) want = 0;  // the space clears its cell
      ASSERT_EQ(GetPixel(x, y), want) << x << "," << y;
    }
  }
}

// The console's window of columns 2 and 3, rows 1 to 3, scrolled up one row
// over the graphics.
TEST_F(Graph, ScrollPictureMovesTheWindowsCellsUp) {
  DirectVideo = false;
  for (int row = 0; row < 3; ++row) {
    TextColor(static_cast<uint8_t>(row + 1));
    GotoXY(1, static_cast<uint8_t>(row + 1));
    Write("\xDB\xDB\xDB\xDB");  // full blocks: each whole cell in the colour
  }
  Window(2, 1, 3, 3);
  // The position counts from the window's corner, so this is its bottom row, and the line end
  // there has to scroll.
  GotoXY(1, 3);
  WriteLn();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      const bool window = col >= 1 && col <= 2;
      // Outside the window row n keeps its colour n + 1. Inside, the rows show 2, 3 and then 0, as
      // the freed bottom row is blank.
      const int want = !window ? row + 1 : row < 2 ? row + 2 : 0;
      EXPECT_EQ(GetPixel(col * 8 + 3, row * 16 + 7), want) << col << "," << row;
    }
  }
}

TEST_F(Graph, CloseGraphReturnsToTextAndStopsDrawing) {
  PutPixel(1, 1, 5);
  CloseGraph();
  EXPECT_FALSE(GraphicsOpen());
  PutPixel(2, 2, 5);
  SetColor(3);
  Line(0, 0, 10, 0);
  EXPECT_EQ(GetPixel(2, 2), 0);
  EXPECT_EQ(GetPixel(5, 0), 0);
  EXPECT_EQ(CurrentDrawingState().color, 15);
}

TEST_F(Graph, EveryOperationIsTraced) {
  const std::vector<uint8_t> cannon = Cannon(2);
  PutImage(100, 464, cannon.data(), CopyPut);
  SetTextStyle(0, 0, 2);
  OutText(ToCp852("ładuje█"));
  SetWriteMode(1);
  std::vector<nlohmann::json> calls = host_.TraceCalls();
  for (auto& c : calls) {
    ASSERT_TRUE(c.contains("t"));
    // The time stamp goes, because the entries below are compared whole and give no time.
    c.erase("t");
  }
  // Needs an entry equal in every field, so an extra, missing or renamed one counts as not found.
  // Order and repeats play no part.
  const auto has = [&](const nlohmann::json& want) {
    for (const auto& c : calls) {
      if (c == want) return true;
    }
    return false;
  };
  EXPECT_TRUE(has({{"op", "InitGraph"}, {"result", 0}}));
  EXPECT_TRUE(has({{"op", "SetColor"}, {"c", 2}}));
  EXPECT_TRUE(has({{"op", "Rectangle"}, {"x1", 1}, {"y1", 1}, {"x2", 15}, {"y2", 10}}));
  EXPECT_TRUE(has({{"op", "SetFillStyle"}, {"pattern", 1}, {"c", 2}}));
  EXPECT_TRUE(has({{"op", "FloodFill"}, {"x", 3}, {"y", 3}, {"c", 2}}));
  EXPECT_TRUE(has({{"op", "ImageSize"}, {"x1", 1}, {"y1", 1}, {"x2", 15}, {"y2", 10}, {"result", cannon.size()}}));
  EXPECT_TRUE(has({{"op", "GetImage"}, {"x1", 1}, {"y1", 1}, {"x2", 15}, {"y2", 10}, {"w", 15}, {"h", 10}}));
  EXPECT_TRUE(has({{"op", "PutImage"}, {"x", 100}, {"y", 464}, {"w", 15}, {"h", 10}, {"mode", 0}}));
  EXPECT_TRUE(has({{"op", "SetTextStyle"}, {"font", 0}, {"direction", 0}, {"n", 2}}));
  // The text was passed in CP852, but the trace holds it as UTF-8.
  EXPECT_TRUE(has({{"op", "OutText"}, {"text", "ładuje█"}}));
  EXPECT_TRUE(has({{"op", "SetWriteMode"}, {"mode", 1}}));
}

TEST(Palette, ValueZeroShowsTheBackgroundColour) {
  std::vector<uint8_t> pixels(kW * kH, 0);
  for (uint8_t v = 0; v < 16; ++v) pixels[v] = v;
  std::vector<uint32_t> rgb(kW * kH);
  PictureToRgb(pixels.data(), 9, rgb.data());
  EXPECT_EQ(rgb[0], 0x5555FFu);
  EXPECT_EQ(rgb[kW * kH - 1], 0x5555FFu);
  const uint32_t want[16] = {0x5555FF, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // Starts at 1 because value 0 takes the background's colour; with background 9 it looks the same
  // as value 9.
  for (size_t v = 1; v < 16; ++v) EXPECT_EQ(rgb[v], want[v]) << v;
  PictureToRgb(pixels.data(), 0, rgb.data());
  EXPECT_EQ(rgb[0], 0x000000u);
  EXPECT_EQ(rgb[2], 0x00AA00u);
}

}  // namespace
