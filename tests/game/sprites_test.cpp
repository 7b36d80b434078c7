// The four sprites: their sizes and pixels, the loading indicator, the
// cleared screen they leave, and their blocks reserved and freed.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/common/report.h"
#include "game/screens/sprites.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"

namespace {

using namespace trace_support;
using testing_support::Machine;

// Lets the test look at the picture while BuildSprites runs: it has no wait,
// so nothing is published, but every platform call is traced.
class WatchingHost : public host::HeadlessHost {
 public:
  WatchingHost() : host::HeadlessHost(Machine::Traced()) {}
  void Trace(const pc::TraceRecord& call) override {
    host::HeadlessHost::Trace(call);
    if (!pc::GraphicsOpen()) return;
    // The bottom-left corner where the loading indicator stands.
    std::array<uint8_t, 100 * 10> corner{};
    bool any = false;
    for (int y = 470; y < 480; ++y)
      for (int x = 0; x < 100; ++x) {
        const auto i = static_cast<size_t>((y - 470) * 100 + x);
        corner[i] = pc::GetPixel(x, y);
        any |= corner[i] != 0;
      }
    if (any) last_indicator = corner;
  }
  std::array<uint8_t, 100 * 10> last_indicator{};
};

class Sprites : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(host_);
    ResetGlobals();
    pc::InitGraph(GraphDriver, GraphMode, "");
    ASSERT_TRUE(pc::GraphicsOpen());
  }
  void TearDown() override { pc::PowerOff(); }

  // The block put with a copy on a patch of value `under`: the pixels of the
  // w x h area and a one-pixel ring around it, row by row.
  static std::vector<uint8_t> PutOnPatch(const void* block, int16_t w, int16_t h, uint8_t under) {
    const int16_t x0 = 300, y0 = 200;
    for (int16_t y = y0 - 1; y <= y0 + h; ++y)
      for (int16_t x = x0 - 1; x <= x0 + w; ++x) pc::PutPixel(x, y, under);
    pc::PutImage(x0, y0, block, pc::CopyPut);
    std::vector<uint8_t> px;
    for (int y = y0 - 1; y <= y0 + h; ++y)
      for (int x = x0 - 1; x <= x0 + w; ++x) px.push_back(pc::GetPixel(x, y));
    return px;
  }

  // What Circle (and a fill) draw around (cx, cy) on a cleared patch: the
  // picture the block must hold, placed by its centre.
  static std::vector<uint8_t> Drawn(int16_t w, int16_t h, int16_t cx, int16_t cy, uint16_t r, uint16_t c, bool fill,
                                    uint8_t under) {
    const int16_t x0 = 100, y0 = 300;
    for (int16_t y = y0 - 1; y <= y0 + h; ++y)
      for (int16_t x = x0 - 1; x <= x0 + w; ++x) pc::PutPixel(x, y, 0);
    pc::SetColor(c);
    pc::Circle(static_cast<int16_t>(x0 + cx), static_cast<int16_t>(y0 + cy), r);
    if (fill) {
      pc::SetFillStyle(pc::SolidFill, c);
      pc::FloodFill(static_cast<int16_t>(x0 + cx), static_cast<int16_t>(y0 + cy), c);
    }
    std::vector<uint8_t> px;
    for (int y = y0 - 1; y <= y0 + h; ++y)
      for (int x = x0 - 1; x <= x0 + w; ++x) {
        const bool ring = x < x0 || y < y0 || x >= x0 + w || y >= y0 + h;
        px.push_back(ring ? under : pc::GetPixel(x, y));
      }
    return px;
  }

  static std::vector<uint8_t> Solid(int w, int h, uint8_t c, uint8_t under) {
    std::vector<uint8_t> px;
    for (int y = -1; y <= h; ++y)
      for (int x = -1; x <= w; ++x) px.push_back(x < 0 || y < 0 || x >= w || y >= h ? under : c);
    return px;
  }

  WatchingHost host_;
};

TEST_F(Sprites, LeaveTheScreenClearAndTheDrawingStateSet) {
  BuildSprites();
  const uint8_t* px = pc::Pixels();
  for (int i = 0; i < host::kScreenWidth * host::kScreenHeight; ++i) ASSERT_EQ(px[i], 0) << i;
  const auto& s = pc::CurrentDrawingState();
  EXPECT_EQ(s.color, 15);
  EXPECT_EQ(s.fill_pattern, pc::SolidFill);
  EXPECT_EQ(s.fill_color, 15);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.background, 0);
  EXPECT_EQ(s.text_size, 1);
  EXPECT_EQ(s.write_mode, 0);
  EXPECT_EQ(ImageBytes, pc::ImageSize(1, 1, 10, 10));
}

// Each block holds exactly its rectangle: put with a copy it replaces that
// rectangle and nothing around it, value 0 included.
TEST_F(Sprites, BlocksHoldTheirSizeAndPixels) {
  BuildSprites();
  EXPECT_EQ(PutOnPatch(PlayerCannonImage, 15, 10, 9), Solid(15, 10, 2, 9));
  EXPECT_EQ(PutOnPatch(EnemyCannonImage, 15, 10, 9), Solid(15, 10, 4, 9));
  // The shell's ring around its centre pixel (2, 2); the blast's disc around
  // (4, 4), one column and row of 0 on its left and top, two on its right
  // and bottom.
  const auto shell = PutOnPatch(ShellImage, 5, 5, 9);
  EXPECT_EQ(shell, Drawn(5, 5, 2, 2, 1, 15, false, 9));
  const auto blast = PutOnPatch(BlastImage, 10, 10, 9);
  EXPECT_EQ(blast, Drawn(10, 10, 4, 4, 3, 12, true, 9));
  // Rows 1..10 of the 12-wide patch: the blast's first column and row, and
  // its last two, are 0.
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(blast[(1 + i) * 12 + 1], 0) << i;   // column 0
    EXPECT_EQ(blast[1 * 12 + 1 + i], 0) << i;     // row 0
    EXPECT_EQ(blast[(1 + i) * 12 + 9], 0) << i;   // column 8
    EXPECT_EQ(blast[(1 + i) * 12 + 10], 0) << i;  // column 9
    EXPECT_EQ(blast[9 * 12 + 1 + i], 0) << i;     // row 8
    EXPECT_EQ(blast[10 * 12 + 1 + i], 0) << i;    // row 9
  }
  EXPECT_EQ(blast[5 * 12 + 5], 12);  // the centre (4, 4)
}

// "ładuje" and six blocks, five of them added as the sprites are built; the
// last shows in the blast's light red, all the rest in white.
TEST_F(Sprites, LoadingIndicatorEndsInLightRed) {
  BuildSprites();
  const auto& shown = host_.last_indicator;
  auto at = [&](int x, int y) { return shown[static_cast<size_t>((y - 470) * 100 + x)]; };
  for (int y = 470; y < 480; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint8_t v = at(x, y);
      if (y > 477 || x < 1 || x > 96) {
        EXPECT_EQ(v, 0) << x << "," << y;
      } else if (x >= 49) {
        // The blocks: 49 ends "ładuje█", then 57, 65, 73, 81 and 89.
        EXPECT_EQ(v, x >= 89 ? 12 : 15) << x << "," << y;
      } else {
        EXPECT_TRUE(v == 0 || v == 15) << x << "," << y;
      }
    }
  int letters = 0;
  for (int y = 470; y < 478; ++y)
    for (int x = 1; x < 49; ++x) letters += at(x, y) == 15;
  EXPECT_GT(letters, 40);

  const auto& calls = host_.TraceCalls();
  const size_t start = Find(calls, "MoveTo");
  ASSERT_NE(start, kNone);
  EXPECT_EQ(calls[start]["x"], 1);
  EXPECT_EQ(calls[start]["y"], 470);
  const auto texts = All(calls, "OutText");
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(calls[texts[0]]["text"], "ładuje█");
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(calls[texts[i]]["text"], "█") << i;
}

// Reserved and freed with its own size each; freeing with another size
// would stop the program (run-time error 204).
TEST_F(Sprites, BlocksAreReservedAndFreedWithTheirOwnSizes) {
  BuildSprites();
  ReleaseGraphics();
  EXPECT_FALSE(pc::GraphicsOpen());
  EXPECT_EQ(ImageBytes, pc::ImageSize(1, 1, 10, 10));
  const auto& calls = host_.TraceCalls();
  std::vector<int> reserved, freed;
  for (size_t i : All(calls, "GetMem")) reserved.push_back(calls[i]["n"].get<int>());
  for (size_t i : All(calls, "FreeMem")) freed.push_back(calls[i]["n"].get<int>());
  const int cannon = pc::ImageSize(1, 1, 15, 10), shell = pc::ImageSize(9, 9, 13, 13),
            blast = pc::ImageSize(1, 1, 10, 10);
  EXPECT_EQ(reserved, (std::vector<int>{cannon, cannon, shell, blast}));
  EXPECT_EQ(freed, (std::vector<int>{cannon, cannon, shell, blast}));
  const size_t close = Find(calls, "CloseGraph");
  ASSERT_NE(close, kNone);
  EXPECT_GT(close, All(calls, "FreeMem").back());
}

TEST_F(Sprites, AHeapTooSmallStopsWithRunTimeError203) {
  pc::HeapLimit = 2u * pc::ImageSize(1, 1, 15, 10) + 1;
  try {
    BuildSprites();
    FAIL() << "BuildSprites returned";
  } catch (const pc::Halted& halt) {
    EXPECT_EQ(halt.code, 203);
  }
}

}  // namespace
