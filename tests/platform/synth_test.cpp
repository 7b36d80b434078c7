// The speaker synthesiser: tone lengths to the sample, silence above hearing,
// tones that run on without a click, and no aliasing of high harmonics.

#include "platform/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct Change {
  double t_ms;
  double hz;
};

// The speaker's changes from time 0 to end_ms, rendered in pieces of `piece`
// samples as an audio callback would ask for them.
std::vector<int16_t> Render(const std::vector<Change>& changes, double end_ms, size_t piece = 4096) {
  pc::SpeakerSynth synth(kRate);
  std::vector<int16_t> out(static_cast<size_t>(synth.SampleAt(end_ms)));
  size_t done = 0;
  const auto until = [&](int64_t end) {
    while (size_t n = synth.RenderUntil(end, out.data() + done, piece)) done += n;
  };
  for (const Change& c : changes) {
    until(synth.SampleAt(c.t_ms));
    synth.SetPitch(c.hz);
  }
  until(static_cast<int64_t>(out.size()));
  EXPECT_EQ(done, out.size());
  return out;
}

// The first and one past the last sample that is not 0.
std::pair<size_t, size_t> SoundingSpan(const std::vector<int16_t>& samples) {
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  size_t end = samples.size();
  while (end > first && samples[end - 1] == 0) --end;
  return {first, end};
}

// Two zero samples in a row inside [begin, end): a gap in the sound.
bool HasGap(const std::vector<int16_t>& s, size_t begin, size_t end) {
  for (size_t i = begin; i + 1 < end; ++i) {
    if (s[i] == 0 && s[i + 1] == 0) return true;
  }
  return false;
}

struct ToneCase {
  double start_ms, length_ms, hz;
  size_t first, end;  // the samples that sound
};
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.hz << " Hz at " << c.start_ms << " ms for " << c.length_ms;
}

class ToneLength : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneLength, SoundsOnExactlyItsSamples) {
  const ToneCase c = GetParam();
  const auto samples = Render({{c.start_ms, c.hz}, {c.start_ms + c.length_ms, 0}}, c.start_ms + c.length_ms + 10);
  const auto [first, end] = SoundingSpan(samples);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(end, c.end);
  EXPECT_FALSE(HasGap(samples, first, end));
}

INSTANTIATE_TEST_SUITE_P(Synth, ToneLength,
                         testing::Values(ToneCase{5, 20, 1000.15, 240, 1200},      // a beep: 960 samples
                                         ToneCase{0, 20, 600.05, 0, 960},          // from the very first sample
                                         ToneCase{10.01, 20, 900.2, 480, 1440},    // 480.48 -> 480, 1440.48 -> 1440
                                         ToneCase{10.0105, 70, 199.1, 481, 3841},  // 480.504 -> 481, 3840.504 -> 3841
                                         ToneCase{1.02, 89, 100.0, 49, 4321},      // 48.96 -> 49, 4320.96 -> 4321
                                         ToneCase{3, 50, 19000, 144, 2544}));      // a high tone keeps its length too

TEST(Synth, SilentAbove20kHz) {
  // Sound(65527), a beep at an angle of -1, gives the speaker 1193181 / 18 Hz.
  for (double hz : {20000.5, 23000.0, 1193181.0 / 18, 1193181.0}) {
    const auto samples = Render({{0, hz}, {20, 0}}, 20);
    EXPECT_EQ(SoundingSpan(samples).first, samples.size()) << hz;
  }
  const auto audible = Render({{0, 19999}, {20, 0}}, 20);
  EXPECT_LT(SoundingSpan(audible).first, audible.size());
}

TEST(Synth, ComfortableVolume) {
  int peak = 0;
  for (double hz : {100.0, 1000.0, 5000.0}) {
    for (int16_t s : Render({{0, hz}}, 100)) peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  EXPECT_GT(peak, 32767 / 10);
  EXPECT_LT(peak, 32767 / 4);
}

// A tone that is set again at the same pitch runs on as if it had never been
// touched.
TEST(Synth, SamePitchAgainRunsOnUnchanged) {
  EXPECT_EQ(Render({{0, 780.0}, {7.3, 780.0}, {40, 0}}, 45), Render({{0, 780.0}, {40, 0}}, 45));
}

// A new pitch takes the wave on from where it is: changing from 800 to 700 Hz
// at the top of the 800 Hz wave stays at the top, no step down and back.
TEST(Synth, PitchChangeKeepsThePhase) {
  // 20.3125 ms is sample 975, where 800 Hz has run 16.25 cycles.
  const auto samples = Render({{0, 800}, {20.3125, 700}, {40, 0}}, 40);
  const double top = pc::SpeakerSynth::kAmplitude;
  EXPECT_GT(samples[974], 0.8 * top);
  EXPECT_GT(samples[975], 0.8 * top);
  EXPECT_LT(std::abs(samples[975] - samples[974]), 0.1 * top);
  EXPECT_FALSE(HasGap(samples, 0, samples.size() - 1));
}

// Off and at once on again (the hit sound's instant off) leaves no gap.
TEST(Synth, InstantOffLeavesNoGap) {
  const auto samples = Render({{0, 900}, {70, 0}, {70, 900}, {120, 0}}, 130);
  const auto [first, end] = SoundingSpan(samples);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(end, 5760u);
  EXPECT_FALSE(HasGap(samples, first, end));
}

// Rendering in pieces of any size gives the same samples as in one go.
TEST(Synth, PiecesMakeTheSameSound) {
  const std::vector<Change> tune = {{0, 500}, {100, 300}, {200, 100}, {300, 0}, {301.7, 1200}, {330, 0}};
  const auto whole = Render(tune, 340, 1 << 20);
  EXPECT_EQ(Render(tune, 340, 1), whole);
  EXPECT_EQ(Render(tune, 340, 441), whole);
}

// A 1930 Hz square wave: a plain one would fold its harmonics above 24 kHz
// back into the audible range. Here all the energy is in the odd harmonics up
// to 20 kHz (1930, 5790, ..., 17370 Hz).
TEST(Synth, HighHarmonicsDoNotAlias) {
  constexpr size_t kN = 4800;  // 0.1 s: 193 whole cycles, DFT bins 10 Hz apart
  const auto samples = Render({{0, 1930}}, 100);
  ASSERT_EQ(samples.size(), kN);
  std::vector<double> cosines(kN), sines(kN);
  for (size_t i = 0; i < kN; ++i) {
    const double phase = 2 * std::numbers::pi * static_cast<double>(i) / kN;
    cosines[i] = std::cos(phase);
    sines[i] = std::sin(phase);
  }
  double harmonic_energy = 0, other_energy = 0, ninth = 0;
  for (size_t bin = 1; bin < kN / 2; ++bin) {
    double re = 0, im = 0;
    for (size_t n = 0; n < kN; ++n) {
      re += samples[n] * cosines[bin * n % kN];
      im -= samples[n] * sines[bin * n % kN];
    }
    const double energy = re * re + im * im;
    const bool harmonic = bin % 193 == 0 && (bin / 193) % 2 == 1;
    (harmonic ? harmonic_energy : other_energy) += energy;
    if (bin == 193 * 9) ninth = energy;
  }
  EXPECT_LT(other_energy, 1e-6 * harmonic_energy);
  EXPECT_GT(ninth, 1e-3 * harmonic_energy);  // the harmonics below 20 kHz are all there
}

}  // namespace
