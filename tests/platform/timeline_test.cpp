// The program's own time on a host whose clock runs while the program works:
// every publish takes a while and every sleep wakes a little late, as on a
// real machine. Tones still last exactly their delays, the sleeps end at the
// deadlines, and a program that falls behind or waits for something outside
// goes on from the clock.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fake_host.h"
#include "platform/crt.h"
#include "platform/graph.h"

namespace {

class WorkingHost : public fake::Host {
 public:
  double publish_ms = 0.5;  // what showing the picture takes
  double late_ms = 0.25;    // how late a sleep wakes
  double key_ms = 4;        // how long the player takes to press a key
  std::vector<double> sleeps;

  void ShowPicture(const uint8_t* pixels, uint8_t bg, const host::PictureChange& change) override {
    fake::Host::ShowPicture(pixels, bg, change);
    now += publish_ms;
  }
  void ShowText(const host::TextScreen& screen) override {
    fake::Host::ShowText(screen);
    now += publish_ms;
  }
  void SleepUntilMs(double t) override {
    sleeps.push_back(t);
    now = std::max(now, t) + late_ms;
  }
  void WaitForKeys() override {
    now += key_ms;
    fake::Host::WaitForKeys();
  }
};

class Timeline : public ::testing::Test {
 protected:
  Timeline() {
    host_.now = 1000;
    pc::Boot(host_);
  }
  ~Timeline() override { pc::PowerOff(); }
  // The speaker's changes as (time from the first, pitch).
  std::vector<std::pair<double, double>> Changes() const {
    std::vector<std::pair<double, double>> out;
    for (const auto& [t, hz] : host_.speaker) out.emplace_back(t - host_.speaker.front().first, hz);
    return out;
  }
  WorkingHost host_;
};

using Stamps = std::vector<std::pair<double, double>>;

TEST_F(Timeline, TonesLastExactlyTheirDelaysAndSleepsEndAtTheDeadlines) {
  pc::Sound(900);
  pc::Delay(20);
  pc::NoSound();
  pc::Delay(10);
  pc::Sound(800);
  pc::Delay(70);
  pc::Sound(700);
  pc::Delay(30);
  pc::NoSound();
  const double first = host_.speaker.front().first;
  EXPECT_EQ(host_.speaker.front().first, 1000);
  EXPECT_EQ(Changes(),
            (Stamps{{0, 1193181.0 / 1325}, {20, 0}, {30, 1193181.0 / 1491}, {100, 1193181.0 / 1704}, {130, 0}}));
  EXPECT_EQ(host_.sleeps, (std::vector<double>{first + 20, first + 30, first + 100, first + 130}));
}

TEST_F(Timeline, AWaitThatStartsLateCountsFromNow) {
  pc::Sound(900);
  pc::Delay(20);
  host_.now += 25;  // the program works for 25 ms
  pc::NoSound();
  pc::Delay(10);
  pc::Sound(900);
  pc::Delay(20);
  pc::NoSound();
  // The off comes when the program made it, and the next delays count from there.
  EXPECT_EQ(Changes(), (Stamps{{0, 1193181.0 / 1325}, {45.25, 0}, {55.25, 1193181.0 / 1325}, {75.25, 0}}));
}

TEST_F(Timeline, AKeyOrAVerticalBlankWaitedForStartsTheTimeAfresh) {
  int16_t driver = 0, mode = 0;
  pc::InitGraph(driver, mode, "");
  host_.keys.push_back({' ', 57});
  pc::Delay(5);
  pc::ReadKey();  // 4 ms pass before the key, less than a falling behind
  pc::Sound(600);
  pc::Delay(20);
  pc::NoSound();
  const double after_key = 1005 + 0.25 + 0.5 + 4;
  EXPECT_EQ(host_.speaker.front().first, after_key);
  pc::WaitVerticalBlank();
  const double blank = host_.now;
  pc::Sound(600);
  EXPECT_EQ(host_.speaker.back().first, blank);
}

}  // namespace
