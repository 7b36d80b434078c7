// The sounds on the machine clock: every tone's pitch and length, the
// speaker silent at the end, the blast's two random draws.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "game/sounds/sounds.h"
#include "platform/crt.h"
#include "platform/system.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"

namespace {

using namespace trace_support;
using testing_support::Machine;

struct Played {
  std::string steps;                         // the speaker calls, as trace_support::Steps writes them
  double ms;                                 // machine time it took
  std::vector<host::SpeakerChange> speaker;  // changes made while it played
};

Played Play(Machine& m, void (*sound)()) {
  auto& h = m.Host();
  const size_t calls = h.TraceCalls().size();
  const size_t changes = h.SpeakerChanges().size();
  const double start = h.NowMs();
  sound();
  Played p{Steps(h.TraceCalls(), calls), h.NowMs() - start, {}};
  p.speaker.assign(h.SpeakerChanges().begin() + static_cast<std::ptrdiff_t>(changes), h.SpeakerChanges().end());
  for (auto& c : p.speaker) c.t -= start;
  return p;
}

// The tunes step for step, as "S<hz> D<ms>" for each tone and "N" for silence.
// The fanfare: 21 tones rising from 600 Hz, a pause, 11 rising from 500 Hz,
// a pause and a last high tone.
const char* const kFanfare =
    "S600 D20 S610 D20 S620 D20 S630 D21 S640 D21 S650 D21 S660 D22 S670 D22 S680 D22 "
    "S690 D23 S700 D23 S710 D23 S720 D24 S730 D24 S740 D24 S750 D25 S760 D25 S770 D25 "
    "S780 D26 S790 D26 S800 D26 "
    "N D30 S500 D50 S510 D51 S520 D52 S530 D53 S540 D54 S550 D55 S560 D56 S570 D57 "
    "S580 D58 S590 D59 S600 D60 "
    "N D10 S800 D50 N";

// Three notes, then a sweep from 780 Hz down to 100 Hz in 10 ms steps.
const char* const kTitleTune =
    "S800 D100 S700 D90 S780 D40 "
    "S780 D10 S770 D10 S760 D10 S750 D10 S740 D10 S730 D10 S720 D10 S710 D10 S700 D10 S690 D10 "
    "S680 D10 S670 D10 S660 D10 S650 D10 S640 D10 S630 D10 S620 D10 S610 D10 S600 D10 S590 D10 "
    "S580 D10 S570 D10 S560 D10 S550 D10 S540 D10 S530 D10 S520 D10 S510 D10 S500 D10 S490 D10 "
    "S480 D10 S470 D10 S460 D10 S450 D10 S440 D10 S430 D10 S420 D10 S410 D10 S400 D10 S390 D10 "
    "S380 D10 S370 D10 S360 D10 S350 D10 S340 D10 S330 D10 S320 D10 S310 D10 S300 D10 S290 D10 "
    "S280 D10 S270 D10 S260 D10 S250 D10 S240 D10 S230 D10 S220 D10 S210 D10 S200 D10 S190 D10 "
    "S180 D10 S170 D10 S160 D10 S150 D10 S140 D10 S130 D10 S120 D10 S110 D10 S100 D10 N";

// Eleven falling tones, each a little shorter than the one before.
const char* const kLossTune =
    "S300 D90 S290 D87 S280 D84 S270 D81 S260 D78 S250 D75 S240 D72 S230 D69 S220 D66 "
    "S210 D63 S200 D60 N";

struct FixedSound {
  const char* name;
  void (*play)();
  std::string steps;
  double ms;
};

// Names the case in the test output.
void PrintTo(const FixedSound& c, std::ostream* os) { *os << c.name; }

class FixedSounds : public ::testing::TestWithParam<FixedSound> {};

TEST_P(FixedSounds, PlayStepForStepAndEndSilent) {
  Machine m;
  const auto& expected = GetParam();
  const Played p = Play(m, expected.play);
  EXPECT_EQ(p.steps, expected.steps);
  EXPECT_DOUBLE_EQ(p.ms, expected.ms);
  ASSERT_FALSE(p.speaker.empty());
  EXPECT_EQ(p.speaker.back().hz, 0.0);
  EXPECT_DOUBLE_EQ(p.speaker.back().t, expected.ms);
}

INSTANTIATE_TEST_SUITE_P(Sounds, FixedSounds,
                         ::testing::Values(FixedSound{"Beep600", [] { Beep(600); }, "S600 D20 N", 20},
                                           FixedSound{"GameOverFanfare", GameOverFanfare, kFanfare, 1178},
                                           FixedSound{"TitleTune", TitleTune, kTitleTune, 920},
                                           FixedSound{"ExitTune", ExitTune, "S500 D100 S300 D100 S100 D100 N", 300},
                                           FixedSound{"HitSound", HitSound,
                                                      "S900 D70 N S900 D50 N S800 D68 N S740 D20 N", 208},
                                           FixedSound{"LossTune", LossTune, kLossTune, 825}),
                         [](const auto& test) { return std::string(test.param.name); });

// What the player hears: the speaker's changes in machine time.
TEST(Sounds, TitleTuneHolds780HzForFiftyMilliseconds) {
  Machine m;
  const Played p = Play(m, TitleTune);
  ASSERT_GE(p.speaker.size(), 4u);
  EXPECT_NEAR(p.speaker[0].hz, SpeakerHz(800), 1e-9);
  EXPECT_NEAR(p.speaker[1].hz, SpeakerHz(700), 1e-9);
  EXPECT_DOUBLE_EQ(p.speaker[1].t, 100);
  EXPECT_NEAR(p.speaker[2].hz, SpeakerHz(780), 1e-9);
  EXPECT_DOUBLE_EQ(p.speaker[2].t, 190);
  // The sweep's first step sounds the same pitch again; the next change of
  // pitch comes 50 ms after the note began.
  size_t next = 3;
  while (next < p.speaker.size() && p.speaker[next].hz == p.speaker[2].hz) ++next;
  ASSERT_LT(next, p.speaker.size());
  EXPECT_DOUBLE_EQ(p.speaker[next].t, 240);
  EXPECT_NEAR(p.speaker[next].hz, SpeakerHz(770), 1e-9);
}

TEST(Sounds, HitSoundsFirstTwoTonesArePartedOnlyByAnInstant) {
  Machine m;
  const Played p = Play(m, HitSound);
  const std::vector<host::SpeakerChange> expected = {{0, SpeakerHz(900)},   {70, 0},  {70, SpeakerHz(900)},  {120, 0},
                                                     {120, SpeakerHz(800)}, {188, 0}, {188, SpeakerHz(740)}, {208, 0}};
  ASSERT_EQ(p.speaker.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(p.speaker[i].t, expected[i].t) << i;
    EXPECT_NEAR(p.speaker[i].hz, expected[i].hz, 1e-9) << i;
  }
}

// 9 * Angle formed in 16 bits: 0, 1 and 2 degrees give 0, 9 and 18 Hz, too
// low to sound; -1 degree gives 65527 Hz, far above hearing, yet sounded.
TEST(Sounds, BeepTakesTwentyMillisecondsWhateverItsFrequency) {
  for (const int16_t angle : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{-1}, int16_t{3}}) {
    Machine m;
    const uint16_t hz = static_cast<uint16_t>(9 * angle);
    const double start = m.Host().NowMs();
    const size_t changes = m.Host().SpeakerChanges().size();
    Beep(hz);
    EXPECT_DOUBLE_EQ(m.Host().NowMs() - start, 20) << angle;
    const auto& speaker = m.Host().SpeakerChanges();
    ASSERT_GT(speaker.size(), changes) << angle;
    EXPECT_EQ(speaker.back().hz, 0.0) << angle;
    bool sounded = false;
    for (size_t i = changes; i < speaker.size(); ++i) sounded |= speaker[i].hz > 0;
    EXPECT_EQ(sounded, hz > 18) << angle;
    if (angle == -1) {
      EXPECT_EQ(hz, 65527);
      EXPECT_NEAR(speaker[changes].hz, SpeakerHz(65527), 1e-6);
    }
  }
}

TEST(Sounds, BlastDrawsItsPitchBeforeItsLength) {
  for (uint32_t seed : {1u, 2u, 77u, 4000u}) {
    Machine m(Machine::Traced("", seed));
    pc::Randomize();
    auto& h = m.Host();
    const size_t from = h.TraceCalls().size();
    const double start = h.NowMs();
    BlastSound();
    const auto& calls = h.TraceCalls();
    const auto draws = All(calls, "Random", from);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(calls[draws[0]]["n"], 100);
    EXPECT_EQ(calls[draws[1]]["n"], 20);
    const int hz = calls[draws[0]]["result"].get<int>() + 100;
    const int ms = calls[draws[1]]["result"].get<int>() + 70;
    EXPECT_EQ(Steps(calls, from), Tone(hz, ms) + " N");
    EXPECT_DOUBLE_EQ(h.NowMs() - start, ms);
    EXPECT_GE(hz, 100);
    EXPECT_LE(hz, 199);
    EXPECT_GE(ms, 70);
    EXPECT_LE(ms, 89);
  }
}

// The module's start-up is the one place that seeds the generator, before
// anything else happens; a whole run seeds it once.
TEST(Sounds, TheGeneratorIsSeededOnceFirstOfAll) {
  const auto run = testing_support::RunGame("k");
  ASSERT_FALSE(run.trace.empty());
  EXPECT_TRUE(Is(run.trace.front(), "Randomize"));
  EXPECT_EQ(All(run.trace, "Randomize").size(), 1u);
}

}  // namespace
