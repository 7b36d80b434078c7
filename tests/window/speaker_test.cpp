// The sound device on SDL's disk driver: closed at the program's waits while
// the speaker is silent for long, so that no sound thread wakes at all, and
// opened again by the next tone, which is played whole; the time the device
// takes to open and close is held off the clock.
#include "host/sdl/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sdl/clock.h"

namespace {

namespace fs = std::filesystem;
using host::sdl::ClockMs;
using host::sdl::SleepUntilMs;
using host::sdl::SpeakerFeed;

// SDL's sound threads in this process.
int SoundThreads() {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name.rfind("SDLAudio", 0) == 0) ++n;
  }
  return n;
}

std::vector<int16_t> Samples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(Speaker, ClosesInALongSilenceAndOpensAgainForTheNextToneWhole) {
  const fs::path file = fs::temp_directory_path() / ("speaker_test." + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    std::vector<std::string> said;
    host::sdl::Speaker speaker([&said](const std::string& line) { said.push_back(line); });
    double t = ClockMs();
    speaker.Change(t, 900);
    speaker.Change(t + 20, 0);
    speaker.Tend();
    EXPECT_EQ(SoundThreads(), 0) << "opened before it was allowed to";
    speaker.Allow();
    speaker.Tend();
    speaker.Drain();
    ASSERT_EQ(SoundThreads(), 1);
    // The device rests a second after the sound has played out, and is
    // closed at the next wait after that; the sound thread goes with it.
    const double limit = t + 5000;
    while (SoundThreads() > 0 && ClockMs() < limit) {
      SleepUntilMs(std::min(speaker.NextTendAt(), ClockMs() + 200));
      speaker.Tend();
    }
    EXPECT_EQ(SoundThreads(), 0) << "the sound device is still open after 5 s of silence";
    EXPECT_EQ(speaker.NextTendAt(), host::sdl::kForever) << "a closed device has nothing to wait for";

    t = ClockMs();
    speaker.Change(t, 700);
    speaker.Change(t + 50, 0);
    speaker.Tend();
    EXPECT_LT(ClockMs() - t, 1) << "opening the device took time off the clock";
    speaker.Drain();
    EXPECT_EQ(SoundThreads(), 1) << "the next tone opens the device again";
    EXPECT_TRUE(said.empty()) << said.front();
  }
  // The reopened device wrote its sound afresh: the 700 Hz tone, exactly
  // its 50 ms, and the speaker off after it.
  const std::vector<int16_t> played = Samples(file);
  fs::remove(file);
  size_t from = 0;
  while (from < played.size() && played[from] == 0) ++from;
  pc::SpeakerSynth synth(SpeakerFeed::kRate);
  synth.SetPitch(700);
  std::vector<int16_t> expected(SpeakerFeed::kRate / 20 + 1);
  synth.Render(expected.data(), expected.size() - 1);
  ASSERT_LE(from + expected.size(), played.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + static_cast<std::ptrdiff_t>(from)))
      << "the tone after the device was opened again is not the whole 50 ms at 700 Hz";
}

}  // namespace
