// The sounds on the machine clock: every tone's pitch and length, the
// speaker silent at the end, the blast's two random draws.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "platform/crt.h"
#include "platform/system.h"
#include "sounds/sounds.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"

namespace {

using namespace trace_support;
using testing_support::Machine;

struct Played {
  std::string steps;  // the speaker calls, as trace_support::Steps writes them
  double ms;          // machine time it took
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

std::string FanfareSteps() {
  std::vector<std::string> s;
  const int rising[] = {20, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 23, 24, 24, 24, 25, 25, 25, 26, 26, 26};
  for (int i = 0; i < 21; ++i) s.push_back(Tone(600 + 10 * i, rising[i]));
  s.push_back("N D30");
  for (int hz = 500; hz <= 600; hz += 10) s.push_back(Tone(hz, hz / 10));
  s.push_back("N D10");
  s.push_back(Tone(800, 50));
  s.push_back("N");
  return Join(s);
}

std::string TitleTuneSteps() {
  std::vector<std::string> s = {Tone(800, 100), Tone(700, 90), Tone(780, 40)};
  for (int hz = 780; hz >= 100; hz -= 10) s.push_back(Tone(hz, 10));
  s.push_back("N");
  return Join(s);
}

std::string LossTuneSteps() {
  std::vector<std::string> s;
  for (int i = 30; i >= 20; --i) s.push_back(Tone(10 * i, 3 * i));
  s.push_back("N");
  return Join(s);
}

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

INSTANTIATE_TEST_SUITE_P(
    Sounds, FixedSounds,
    ::testing::Values(
        FixedSound{"Beep600", [] { Beep(600); }, "S600 D20 N", 20},
        FixedSound{"GameOverFanfare", GameOverFanfare, FanfareSteps(), 1178},
        FixedSound{"TitleTune", TitleTune, TitleTuneSteps(), 920},
        FixedSound{"ExitTune", ExitTune, "S500 D100 S300 D100 S100 D100 N", 300},
        FixedSound{"HitSound", HitSound, "S900 D70 N S900 D50 N S800 D68 N S740 D20 N", 208},
        FixedSound{"LossTune", LossTune, LossTuneSteps(), 825}),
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
  const std::vector<host::SpeakerChange> expected = {
      {0, SpeakerHz(900)},  {70, 0}, {70, SpeakerHz(900)},  {120, 0},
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
