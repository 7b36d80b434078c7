// The speaker's changes on the sound card's samples: callbacks that come
// unevenly, late or by a clock of their own still give every tone its exact
// length, soon after it was asked for.
#include "host/sdl/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using host::sdl::SpeakerFeed;

constexpr int kRate = SpeakerFeed::kRate;
constexpr int kBuffer = SpeakerFeed::kBufferSamples;

struct Tone {
  double hz;
  int ms;
};
struct Tune {
  double at;  // clock time of the first Sound, ms
  std::vector<Tone> tones;
};

// The sound card: callback k comes at first + k * 10 ms * pace, plus a
// jitter; before each, the program has made every change whose time has
// come. Returns the samples.
std::vector<int16_t> Play(const std::vector<Tune>& tunes, double first, double pace, double jitter, int callbacks) {
  std::vector<std::pair<double, double>> changes;
  for (const Tune& tune : tunes) {
    double t = tune.at;
    for (const Tone& tone : tune.tones) {
      changes.push_back({t, tone.hz});
      t += tone.ms;
    }
    changes.push_back({t, 0});
  }
  SpeakerFeed feed;
  std::vector<int16_t> out(static_cast<size_t>(callbacks) * kBuffer);
  size_t made = 0;
  for (int k = 0; k < callbacks; ++k) {
    // An uneven but repeatable jitter within +-jitter.
    const double now = first + k * 10.0 * pace + jitter * std::sin(k * 2.3);
    while (made < changes.size() && changes[made].first <= now) {
      feed.Add(changes[made].first, changes[made].second);
      ++made;
    }
    feed.Fill(&out[static_cast<size_t>(k) * kBuffer], kBuffer, now);
  }
  return out;
}

// The next tune in the samples from `from` on must be exactly the tones,
// rendered by the synthesiser from its first sample. Returns where it began.
size_t ExpectTune(const std::vector<int16_t>& out, size_t& from, const std::vector<Tone>& tones) {
  while (from < out.size() && out[from] == 0) ++from;
  const size_t start = from;
  pc::SpeakerSynth synth(kRate);
  std::vector<int16_t> expected;
  for (const Tone& tone : tones) {
    synth.SetPitch(tone.hz);
    const size_t n = static_cast<size_t>(tone.ms) * kRate / 1000;
    expected.resize(expected.size() + n);
    synth.Render(&expected[expected.size() - n], n);
  }
  expected.push_back(0);  // and the speaker off right after
  EXPECT_LE(start + expected.size(), out.size());
  size_t mismatch = 0;
  while (mismatch < expected.size() && start + mismatch < out.size() && out[start + mismatch] == expected[mismatch]) {
    ++mismatch;
  }
  EXPECT_EQ(mismatch, expected.size()) << "the tune from sample " << start << " leaves the tones at sample "
                                       << start + mismatch;
  from = start + expected.size();
  return start;
}

const std::vector<Tone> kBeep = {{900, 20}};
const std::vector<Tone> kExitTune = {{500, 100}, {300, 100}, {100, 100}};
const std::vector<Tone> kHitSound = {{900, 70}, {0, 0}, {900, 50}, {0, 0}, {800, 68}, {0, 0}, {740, 20}};

TEST(SpeakerFeed, UnevenCallbacksKeepEveryToneExactAndSoon) {
  const std::vector<Tune> tunes = {{100, kBeep}, {300, kExitTune}, {900, kBeep}, {1200, kHitSound}};
  const std::vector<int16_t> out = Play(tunes, 0, 1.0, 3.0, 200);
  size_t from = 0;
  for (const Tune& tune : tunes) {
    const size_t start = ExpectTune(out, from, tune.tones);
    // Sample i comes out i / 48 ms after the first callback.
    const double late = static_cast<double>(start) * 1000 / kRate - tune.at;
    EXPECT_GT(late, 0);
    EXPECT_LT(late, 30) << "the tune at " << tune.at << " ms starts " << late << " ms after it was asked for";
  }
}

TEST(SpeakerFeed, ADeviceOpenedLateStartsTheTuneLateButWhole) {
  // The title tune began 107 ms before the device gave its first callback.
  const std::vector<Tune> tunes = {{50, {{800, 100}, {700, 90}, {780, 40}}}};
  const std::vector<int16_t> out = Play(tunes, 157, 1.0, 0.5, 60);
  size_t from = 0;
  EXPECT_EQ(ExpectTune(out, from, tunes[0].tones), 0u) << "the tune starts on the device's first sample";
}

TEST(SpeakerFeed, ASoundCardClockOfItsOwnIsFollowedInThePauses) {
  // A card 1 % slow and one 1 % fast against the system's clock, for 20 s of
  // beeps every 0.7 s: the lead is set again in the pauses, never in a tone.
  for (double pace : {1.01, 0.99}) {
    std::vector<Tune> tunes;
    for (int i = 1; i <= 28; ++i) tunes.push_back({i * 700.0, i % 4 == 0 ? kExitTune : kBeep});
    const std::vector<int16_t> out = Play(tunes, 0, pace, 1.0, 2100);
    size_t from = 0;
    for (const Tune& tune : tunes) {
      const size_t start = ExpectTune(out, from, tune.tones);
      // The card plays sample i at i / 48 ms of its own clock.
      const double late = static_cast<double>(start) * 1000 / kRate * pace - tune.at;
      EXPECT_GT(late, 0) << "pace " << pace;
      EXPECT_LT(late, 30) << "pace " << pace << ", tune at " << tune.at;
    }
  }
}

TEST(SpeakerFeed, IdleOnceEverythingHasPlayedOut) {
  SpeakerFeed feed;
  std::vector<int16_t> out(kBuffer);
  feed.Fill(out.data(), kBuffer, 0);
  EXPECT_TRUE(feed.Idle());
  feed.Add(5, 500);
  EXPECT_FALSE(feed.Idle());
  feed.Add(25, 0);
  int callbacks = 0;
  for (double now = 10; !feed.Idle() && callbacks < 100; now += 10, ++callbacks) feed.Fill(out.data(), kBuffer, now);
  EXPECT_TRUE(feed.Idle());
  EXPECT_GE(callbacks, 6) << "idle only once the device's own buffers have played the tone";
}

}  // namespace
