// The picture is published with what changed in it since the last time: a
// host that takes only the marked rectangle into its own copy always holds
// the picture the program drew, the rectangle fits the drawing closely, and
// a wait after no drawing marks nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "fake_host.h"
#include "platform/crt.h"
#include "platform/graph.h"

namespace {

constexpr int kW = host::kScreenWidth, kH = host::kScreenHeight;

// Keeps its picture from the marked rectangles alone.
class CopyingHost : public fake::Host {
 public:
  std::vector<uint8_t> copy = std::vector<uint8_t>(kW * kH, 0xEE);
  host::PictureChange last;
  void ShowPicture(const uint8_t* pixels, uint8_t bg, const host::PictureChange& change) override {
    fake::Host::ShowPicture(pixels, bg, change);
    last = change;
    for (int y = change.y; y < change.y + change.h; ++y) {
      std::memcpy(&copy[static_cast<size_t>(y * kW + change.x)], pixels + y * kW + change.x,
                  static_cast<size_t>(change.w));
    }
  }
};

struct Step {
  const char* what;
  std::function<void()> draw;
  int x, y, w, h;  // the rectangle expected, or one it lies within
  bool exact;
};

TEST(PictureChange, TheMarkedRectangleHoldsEveryChangeAndNoMore) {
  CopyingHost h;
  pc::Boot(h);
  int16_t driver = 0, mode = 0;
  pc::InitGraph(driver, mode, "");
  pc::DirectVideo = false;
  std::vector<uint8_t> block(pc::ImageSize(0, 0, 9, 9));
  const std::vector<Step> steps = {
      {"opening graphics marks the whole picture", [] {}, 0, 0, kW, kH, true},
      {"nothing drawn", [] {}, 0, 0, 0, 0, true},
      // clang-format off
      {"a pixel", [] { pc::PutPixel(100, 200, 4); }, 100, 200, 1, 1, true},
      {"a pixel off the screen", [] { pc::PutPixel(-3, 200, 4); }, 0, 0, 0, 0, true},
      {"a line past the right edge", [] { pc::Line(600, 10, 640, 30); }, 600, 10, 40, 21, true},
      {"a rectangle and a circle", [] { pc::Rectangle(10, 20, 30, 40); pc::Circle(200, 100, 3); }, 10, 20, 194, 84, true},
      {"text", [] { pc::SetTextStyle(0, 0, 2); pc::OutTextXY(50, 60, "ab"); }, 50, 60, 32, 16, false},
      {"an image put twice by exclusive-or", [&] {
         pc::GetImage(95, 195, 104, 204, block.data());
         pc::PutImage(300, 300, block.data(), pc::XorPut);
         pc::PutImage(300, 300, block.data(), pc::XorPut);
       }, 300, 300, 10, 10, true},
      {"an image cut at the bottom", [&] { pc::PutImage(0, 475, block.data(), pc::CopyPut); }, 0, 475, 10, 5, true},
      {"console text over the picture", [] { pc::GotoXY(3, 10); pc::Write("xy"); }, 16, 144, 16, 16, true},
      {"a flood fill inside the rectangle", [] { pc::SetFillStyle(pc::SolidFill, 2); pc::FloodFill(20, 30, 15); }, 11, 21, 19, 19, true},
      {"the screen cleared", [] { pc::ClearDevice(); }, 0, 0, kW, kH, true},
      // clang-format on
  };
  uint64_t serial = 0;
  for (const Step& step : steps) {
    step.draw();
    pc::Delay(1);
    const host::PictureChange& c = h.last;
    if (step.exact) {
      EXPECT_EQ((std::vector<int>{c.x, c.y, c.w, c.h}), (std::vector<int>{step.x, step.y, step.w, step.h}))
          << step.what;
    } else {
      EXPECT_FALSE(c.Empty()) << step.what;
      EXPECT_TRUE(c.x >= step.x && c.y >= step.y && c.x + c.w <= step.x + step.w && c.y + c.h <= step.y + step.h)
          << step.what;
    }
    EXPECT_EQ(h.last.serial == serial, h.last.Empty()) << step.what;
    serial = h.last.serial;
    EXPECT_EQ(h.copy, std::vector<uint8_t>(pc::Pixels(), pc::Pixels() + kW * kH)) << step.what;
  }
  pc::PowerOff();
}

}  // namespace
