#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

// Harmonics stay a little below half the sample rate, where a sound card's
// own filter starts to bend.
constexpr double kBandOfRate = 0.45;

}  // namespace

SpeakerSynth::SpeakerSynth(int rate) : rate_(rate) {}

int64_t SpeakerSynth::SampleAt(double t_ms) const {
  return std::llround(t_ms * rate_ / 1000.0);
}

void SpeakerSynth::SetPitch(double hz) {
  const double band = std::min(kTopOfHearingHz, kBandOfRate * rate_);
  if (hz <= 0 || hz > kTopOfHearingHz || hz > band) {
    // Off, or too high to hear: silence, and the next tone starts afresh.
    step_ = 0;
    harmonics_ = 0;
    phase_ = 0;
    return;
  }
  // Odd harmonics 1, 3, ..., 2K-1 with (2K-1) * hz <= band. The phase runs
  // on: only the speed of the wave changes.
  harmonics_ = static_cast<int>((band / hz + 1) / 2);
  step_ = hz / rate_;
}

double SpeakerSynth::Sample(double phase) const {
  // The square wave of amplitude 1 is 4/pi * sum of sin(k x) / k over odd k.
  // sin((k+2)x) = 2 cos(2x) sin(k x) - sin((k-2)x) gives each next harmonic
  // from the two before it.
  const double x = 2 * std::numbers::pi * phase;
  const double twice_cos = 2 * std::cos(2 * x);
  double before = -std::sin(x);
  double current = -before;
  double sum = 0;
  for (int k = 1; k < 2 * harmonics_; k += 2) {
    sum += current / k;
    const double next = twice_cos * current - before;
    before = current;
    current = next;
  }
  return 4 / std::numbers::pi * sum;
}

void SpeakerSynth::Render(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (harmonics_ == 0) {
      out[i] = 0;
      continue;
    }
    // Each sample takes the wave in the middle of its interval, so the first
    // sample of a tone already sounds.
    const double value = kAmplitude * Sample(phase_ + step_ / 2);
    out[i] = static_cast<int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
    phase_ += step_;
    phase_ -= std::floor(phase_);
  }
  position_ += static_cast<int64_t>(n);
}

size_t SpeakerSynth::RenderUntil(int64_t end, int16_t* out, size_t capacity) {
  const size_t n = end > position_ ? std::min(capacity, static_cast<size_t>(end - position_)) : 0;
  Render(out, n);
  return n;
}

}  // namespace pc
