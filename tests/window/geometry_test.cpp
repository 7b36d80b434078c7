// Where the picture goes in the window, how it is scaled there, and the size
// of a new window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/sdl/geometry.h"

namespace {

using host::sdl::AxisSample;

bool operator==(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(Geometry, ThePictureTakesTheLargestWholeMultipleUnlessThatLeavesAQuarterUnused) {
  struct Case {
    int w, h;
    SDL_Rect expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1400, 1050, {60, 45, 1280, 960}},                                       // 2x leaves 16 % unused
      {700, 540, {30, 30, 640, 480}},     {2560, 1440, {320, 0, 1920, 1440}},  // 3x leaves exactly a quarter
      {1920, 1080, {240, 0, 1440, 1080}},  // full screen on a 1080p desktop: 2x would leave 41 %
      {1366, 768, {171, 0, 1024, 768}},   {1000, 700, {33, 0, 933, 700}},
      {1600, 1200, {0, 0, 1600, 1200}},   {1279, 959, {0, 0, 1278, 959}},
      {639, 480, {0, 0, 639, 479}},  // smaller than 640x480: the largest 4:3
      {400, 600, {0, 150, 400, 300}},     {800, 400, {133, 0, 533, 400}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(host::sdl::PictureArea(c.w, c.h) == c.expected) << c.w << "x" << c.h;
  }
}

TEST(Geometry, ThePictureIsEnlargedByTheSmallestWholeMultipleAtLeastAsLargeAsItsArea) {
  struct Case {
    int w, enlarge;
  } cases[] = {{640, 1}, {1280, 2}, {1920, 3}, {933, 2}, {1440, 3}, {1281, 3}, {639, 1}, {320, 1}};
  for (const Case& c : cases) EXPECT_EQ(host::sdl::PictureEnlargement({0, 0, c.w, c.w * 3 / 4}), c.enlarge) << c.w;
}

TEST(Geometry, AtAWholeMultipleEachWindowPixelShowsOnePicturePixel) {
  for (int k = 1; k <= 4; ++k) {
    const std::vector<AxisSample> samples = host::sdl::AxisSamples(640, k, 640 * k);
    for (int x = 0; x < 640 * k; ++x) {
      EXPECT_EQ(samples[static_cast<size_t>(x)], (AxisSample{x / k, x / k, 0})) << k << "x, window pixel " << x;
    }
  }
}

TEST(Geometry, BetweenMultiplesOnlyWindowPixelsWhereTwoBlocksMeetAreMixed) {
  // 933 window pixels for 640: the picture enlarged twice (1280), then
  // brought down by 933/1280.
  const std::vector<AxisSample> samples = host::sdl::AxisSamples(640, 2, 933);
  EXPECT_EQ(samples.front(), (AxisSample{0, 0, 0}));
  EXPECT_EQ(samples.back(), (AxisSample{639, 639, 0}));
  // Window pixel 1 samples the enlarged picture at 1.5 * 1280/933 - 1/2 =
  // 1.558: between enlarged pixels 1 and 2, picture pixels 0 and 1.
  EXPECT_EQ(samples[1], (AxisSample{0, 1, 143}));
  EXPECT_EQ(samples[2], (AxisSample{1, 1, 0}));  // 2.93: enlarged pixels 2 and 3, both picture pixel 1
  for (size_t x = 0; x < samples.size(); ++x) {
    const AxisSample& s = samples[x];
    EXPECT_TRUE(s.weight == 0 ? s.second == s.first : s.second == s.first + 1) << "window pixel " << x;
    if (x > 0) {
      EXPECT_GE(s.first, samples[x - 1].first);
    }
  }
}

TEST(Geometry, BetweenMultiplesEveryPicturePixelShowsInAWindowPixelMoreThanHalfItsOwn) {
  for (int size : {640, 480}) {
    for (int out = size; out <= 4 * size; ++out) {
      const int enlarge = (out + size - 1) / size;
      std::vector<int> most(static_cast<size_t>(size), 0);  // each picture pixel's largest share, of 256
      for (const AxisSample& s : host::sdl::AxisSamples(size, enlarge, out)) {
        int& first = most[static_cast<size_t>(s.first)];
        int& second = most[static_cast<size_t>(s.second)];
        first = std::max(first, 256 - s.weight);
        if (s.weight > 0) second = std::max(second, s.weight);
      }
      const auto least = std::min_element(most.begin(), most.end());
      ASSERT_GT(*least, 128) << out << " window pixels for " << size << ": picture pixel " << least - most.begin();
    }
  }
}

TEST(Geometry, ARendererDrawsThePictureWhereTheWindowsRealSizeShowsIt) {
  struct Case {
    int h, real_w, real_h;
    SDL_Rect expected;
  } cases[] = {
      {960, 1280, 960, {0, 0, 1280, 960}},  // SDL knows the size
      {700, 700, 540, {30, 190, 640, 480}},
      {1080, 1280, 960, {0, 120, 1280, 960}},  // full screen asked for, not granted
      {1080, 1000, 700, {33, 380, 933, 700}},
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
