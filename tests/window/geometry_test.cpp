// Where the picture goes in the window, and the size of a new window.
#include <gtest/gtest.h>

#include "host/sdl/geometry.h"

namespace {

bool operator==(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(Geometry, ThePictureTakesTheLargestWholeMultipleCentredAndOtherwiseTheLargest4By3) {
  struct Case {
    int w, h;
    SDL_Rect expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},  // full screen on a 1080p desktop
      {1000, 700, {180, 110, 640, 480}},  {1279, 959, {319, 239, 640, 480}},
      {2560, 1440, {320, 0, 1920, 1440}}, {639, 480, {0, 0, 639, 479}},  // smaller than 640x480: 4:3 at any size
      {400, 600, {0, 150, 400, 300}},     {800, 400, {133, 0, 533, 400}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(host::sdl::PictureArea(c.w, c.h) == c.expected) << c.w << "x" << c.h;
  }
}

TEST(Geometry, ARendererDrawsThePictureWhereTheWindowsRealSizeShowsIt) {
  struct Case {
    int h, real_w, real_h;
    SDL_Rect expected;
  } cases[] = {
      {960, 1280, 960, {0, 0, 1280, 960}},  // SDL knows the size
      {700, 1000, 700, {180, 110, 640, 480}},
      {1080, 1280, 960, {0, 120, 1280, 960}},  // full screen asked for, not granted
      {1080, 1000, 700, {180, 490, 640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(host::sdl::RendererPictureArea(c.h, c.real_w, c.real_h) == c.expected)
        << c.real_w << "x" << c.real_h << " taken to be " << c.h << " high";
  }
}

TEST(Geometry, ANewWindowIsTheLargestWholeMultipleThatFitsWithItsFrame) {
  EXPECT_EQ(host::sdl::WindowScale(1920, 1080), 2);
  EXPECT_EQ(host::sdl::WindowScale(1920, 1040), 2);  // less a panel
  EXPECT_EQ(host::sdl::WindowScale(1280, 1024), 1);  // 1280x960 would touch the edges
  EXPECT_EQ(host::sdl::WindowScale(1366, 768), 1);
  EXPECT_EQ(host::sdl::WindowScale(2560, 1440), 2);
  EXPECT_EQ(host::sdl::WindowScale(3840, 2160), 4);
  EXPECT_EQ(host::sdl::WindowScale(800, 600), 1);
  EXPECT_EQ(host::sdl::WindowScale(320, 200), 1);
}

}  // namespace
