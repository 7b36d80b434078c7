// The speaker's changes on the sound card's samples: callbacks that come
// unevenly, late or by a clock of their own still give every tone its exact
// length, soon after it was asked for.
#include "host/sdl/speaker_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The sound card: callback k comes at first + k * (a callback's length) *
// pace, plus a jitter, until clock time `ms`; before each, the program
// has made every change whose time has come. A device that rests (the
// speaker closes it) plays nothing and calls back no more, until the next
// change.
// Returns the samples.
std::vector<int16_t> Play(const std::vector<Tune>& tunes, double first, double pace, double jitter, double ms) {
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
  const int callbacks = static_cast<int>((ms - first) * kRate / 1000 / kBuffer / pace);
  std::vector<int16_t> out(static_cast<size_t>(callbacks) * kBuffer);
  size_t made = 0;
  bool paused = false;
  for (int k = 0; k < callbacks; ++k) {
    // An uneven but repeatable jitter within +-jitter.
    const double now = first + k * kBuffer * 1000.0 / kRate * pace + jitter * std::sin(k * 2.3);
    while (made < changes.size() && changes[made].first <= now) {
      feed.Add(changes[made].first, changes[made].second);
      paused = false;
      ++made;
    }
    if (!paused) paused = feed.Fill(&out[static_cast<size_t>(k) * kBuffer], kBuffer, now);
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
  const std::vector<int16_t> out = Play(tunes, 0, 1.0, 3.0, 2000);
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
  const std::vector<int16_t> out = Play(tunes, 157, 1.0, 0.5, 600);
  size_t from = 0;
  EXPECT_EQ(ExpectTune(out, from, tunes[0].tones), 0u) << "the tune starts on the device's first sample";
}

TEST(SpeakerFeed, ASoundCardClockOfItsOwnIsFollowedInThePauses) {
  // Cards 1 % and 5 % slow and one 1 % fast against the system's clock, for
  // 20 s of beeps every 0.7 s: the lead is set again in the pauses, never in
  // a tone.
  for (double pace : {1.01, 1.05, 0.99}) {
    std::vector<Tune> tunes;
    for (int i = 1; i <= 28; ++i) tunes.push_back({i * 700.0, i % 4 == 0 ? kExitTune : kBeep});
    const std::vector<int16_t> out = Play(tunes, 0, pace, 1.0, 21000);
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

// The game's densest sounds, over a minute, on cards 1 % and 2 % fast and
// 1 % to 5 % slow with uneven callbacks: the computer's aim display (a beep
// every 30 ms or 22 ms), the title tune (920 ms without a break), the hit
// sound (its offs followed at once by the next tone) and single beeps, some
// after pauses long enough for the device to rest. Every tone keeps its
// length to the sample and every tune starts within 30 ms of its call. So
// does every tone after the first, however long the sound has run, on a card
// up to 2 % off. On one slower than that, a tone inside unbroken sound is
// heard later by what the card has fallen behind since the sound began, as
// the tones before it kept their length and there was no silence to take it
// up in (at 5 % slow, 46 ms by the title tune's last tone): no later than on
// a card 2 % slow but for what the card falls behind beyond those 2 %.
TEST(SpeakerFeed, DenseSoundNeverDrifts) {
  std::vector<Tune> tunes;
  std::vector<Tone> title = {{800, 100}, {700, 90}, {780, 40}};
  for (int i = 78; i >= 10; --i) title.push_back({10.0 * i, 10});
  double t = 100;
  for (int round = 0; t < 55000; ++round) {
    for (int i = 0; i < 40; ++i, t += round % 2 == 0 ? 30 : 22) tunes.push_back({t, {{900.0 - 10 * i, 20}}});
    tunes.push_back({t += 50, title});
    t += 1000;
    tunes.push_back({t, kHitSound});
    t += 300;
    tunes.push_back({t, kBeep});
    t += round % 3 == 0 ? 1500 : 400;
  }
  for (double pace : {1.01, 0.99, 1.02, 0.98, 1.03, 1.04, 1.05}) {
    const std::vector<int16_t> out = Play(tunes, 0, pace, 1.5, t + 500);
    // What a card falls behind per ms of unbroken sound beyond 2 % slow.
    const double behind = std::max(0.0, pace - 1.02);
    size_t from = 0;
    double latest = 0, latest_start = 0;
    for (const Tune& tune : tunes) {
      const size_t start = ExpectTune(out, from, tune.tones);
      if (testing::Test::HasFailure()) return;
      // Each tone, heard where the card plays its first sample (sample i at
      // i / 48 ms of the card's own clock), against the time it was asked for.
      double asked = tune.at, sample = static_cast<double>(start);
      latest_start = std::max(latest_start, sample * 1000 / kRate * pace - asked);
      for (const Tone& tone : tune.tones) {
        const double late = sample * 1000 / kRate * pace - asked;
        latest = std::max(latest, late);
        EXPECT_GT(late, 0) << "pace " << pace << ", tune at " << tune.at;
        EXPECT_LT(late, 30 + behind * (asked - tune.at))
            << "pace " << pace << ", tune at " << tune.at << ", tone at " << asked;
        asked += tone.ms;
        sample += tone.ms * kRate / 1000.0;
      }
    }
    std::printf("pace %.2f: %zu tunes, latest start %.1f ms and latest tone %.1f ms after its call\n", pace,
                tunes.size(), latest_start, latest);
  }
}

// After a long silence the device may rest; the first change afterwards
// wakes it and is played as if it had never stopped.
TEST(SpeakerFeed, RestsInALongSilenceAndWakesForTheNextTone) {
  SpeakerFeed feed;
  std::vector<int16_t> out(kBuffer);
  double now = 0;
  const double period = kBuffer * 1000.0 / kRate;
  feed.Add(now, 500);
  feed.Add(now + 20, 0);
  int callbacks = 0;
  while (!feed.Fill(out.data(), kBuffer, now) && callbacks < 1000) {
    now += period;
    ++callbacks;
  }
  EXPECT_GE(callbacks * period, 1000) << "rests only after a second of silence";
  EXPECT_LT(callbacks * period, 1100);
  EXPECT_TRUE(feed.Idle());
  // Three seconds paused, then a beep: the card calls back again from the
  // next callback on.
  now += 3000;
  feed.Add(now, 900);
  feed.Add(now + 20, 0);
  std::vector<int16_t> played;
  for (int k = 0; k < 20; ++k) {
    now += period;
    feed.Fill(out.data(), kBuffer, now);
    played.insert(played.end(), out.begin(), out.end());
  }
  size_t from = 0;
  const size_t start = ExpectTune(played, from, kBeep);
  EXPECT_LT(static_cast<double>(start) * 1000 / kRate + period, 30) << "the beep starts soon after its call";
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

namespace {

// The samples of a tune played with the volume at `percent`, the volume
// changed to `then` halfway through.
std::vector<int16_t> PlayedAt(int percent, int then) {
  SpeakerFeed feed;
  feed.SetVolume(percent);
  const double period = kBuffer * 1000.0 / kRate;
  double t = 0;
  for (const double hz : {440.0, 0.0, 1200.0, 0.0, 300.0, 0.0}) {
    feed.Add(t, hz);
    t += 37;
  }
  std::vector<int16_t> played, out(kBuffer);
  for (int k = 0; k < 60; ++k) {
    if (k == 30) feed.SetVolume(then);
    feed.Fill(out.data(), kBuffer, k * period);
    played.insert(played.end(), out.begin(), out.end());
  }
  return played;
}

}  // namespace

TEST(SpeakerFeed, TheVolumeScalesTheSamplesAndLeavesTheirTiming) {
  const std::vector<int16_t> usual = PlayedAt(100, 100);
  for (const auto& [percent, then] : {std::pair{50, 50}, std::pair{200, 200}, std::pair{0, 0}, std::pair{30, 170}}) {
    const std::vector<int16_t> played = PlayedAt(percent, then);
    ASSERT_EQ(played.size(), usual.size());
    int loudest = 0;
    for (size_t i = 0; i < usual.size(); ++i) {
      const int scale = i < 30 * static_cast<size_t>(kBuffer) ? percent : then;
      ASSERT_EQ(played[i], usual[i] * scale / 100) << percent << " % then " << then << " %, sample " << i;
      loudest = std::max(loudest, std::abs(static_cast<int>(usual[i])));
    }
    EXPECT_GT(loudest, 5000);  // the tones sounded
  }
}
