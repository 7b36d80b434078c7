#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

namespace pc {

namespace {

// Pitches stay a little below half the sample rate, where a sound card's own
// filter starts to bend.
constexpr double kBandOfRate = 0.45;
// A step's shape is tabled at this many points a sample.
constexpr int kPhases = 128;
// The Kaiser window's shape factor: about 70 dB of stop band.
constexpr double kKaiserBeta = 7.0;

// The modified Bessel function I0, by its series.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-12 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The band-limited step of height 1 for `rate`, from `reach` samples before
// its edge to `reach` after, at kPhases points a sample: the running sum of a
// low-pass filter (a Kaiser-windowed sinc) that halves the highest pitch heard
// and lets next to nothing through from a tenth above it.
std::vector<double> MakeStep(int rate, double band, int reach) {
  const double cutoff = band / rate;  // cycles per sample
  const int points = 2 * reach * kPhases + 1;
  const auto filter = [&](int i) {
    const double t = static_cast<double>(i - reach * kPhases) / kPhases;  // samples from the edge
    const double x = 2 * cutoff * t;
    const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double w = t / reach;
    return 2 * cutoff * sinc * BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - w * w)));
  };
  std::vector<double> step(static_cast<size_t>(points) + 1, 0.0);
  for (int i = 1; i < points; ++i)
    step[static_cast<size_t>(i)] = step[static_cast<size_t>(i - 1)] + (filter(i - 1) + filter(i)) / 2;
  const double total = step[static_cast<size_t>(points - 1)];
  for (double& v : step) v /= total;
  step[static_cast<size_t>(points)] = 1;  // for interpolating at the very end
  return step;
}

// One table a rate, made once and kept for the program's life.
const double* StepFor(int rate, double band, int reach) {
  static std::mutex mutex;
  static std::map<int, std::vector<double>> steps;
  std::lock_guard lock(mutex);
  auto it = steps.find(rate);
  if (it == steps.end()) it = steps.emplace(rate, MakeStep(rate, band, reach)).first;
  return it->second.data();
}

}  // namespace

SpeakerSynth::SpeakerSynth(int rate)
    : rate_(rate), band_(std::min(kTopOfHearingHz, kBandOfRate * rate)), step_shape_(StepFor(rate, band_, kReach)) {}

int64_t SpeakerSynth::SampleAt(double t_ms) const { return std::llround(t_ms * rate_ / 1000.0); }

void SpeakerSynth::AddShape(const Edge& edge) {
  // Sample m is taken in the middle of its interval. The plain square wave
  // takes the edge from the first sample after it; the shape adds what the
  // band-limited step differs from it by.
  const auto first = std::max(position_, started_ + static_cast<int64_t>(std::ceil(edge.at - 0.5 - kReach)));
  for (int64_t m = first; m < position_ + static_cast<int64_t>(ahead_.size()); ++m) {
    const double x = static_cast<double>(m - started_) + 0.5 - edge.at;
    if (x >= kReach) break;
    const double point = (x + kReach) * kPhases;
    const auto i = static_cast<size_t>(point);
    const double f = point - static_cast<double>(i);
    const double band_limited = step_shape_[i] + f * (step_shape_[i + 1] - step_shape_[i]);
    ahead_[(head_ + static_cast<size_t>(m - position_)) % ahead_.size()] +=
        edge.height * (band_limited - (x >= 0 ? 1 : 0));
  }
}

void SpeakerSynth::AddEdges(double until) {
  while (next_edge_.at < until) {
    AddShape(next_edge_);
    edges_[(first_edge_ + edge_count_++) % edges_.size()] = next_edge_;
    next_edge_ = {next_edge_.at + 0.5 / step_, -next_edge_.height};
  }
}

void SpeakerSynth::FindNextEdge() {
  // The wave falls at each half cycle and rises at each whole one.
  const double k = std::ceil(2 * phase_);
  next_edge_ = {static_cast<double>(position_ - started_) + (k / 2 - phase_) / step_,
                std::fmod(k, 2) == 1 ? -2.0 : 2.0};
}

void SpeakerSynth::SetPitch(double hz) {
  const double step = hz <= 0 || hz > band_ ? 0 : hz / rate_;
  if (step == step_) return;  // the same pitch runs on untouched
  if (step_ != 0 && started_ != position_ && step != 0) {
    // The phase runs on: the edges from here on are worked out again at the
    // new speed.
    while (edge_count_ > 0) {
      Edge& last = edges_[(first_edge_ + edge_count_ - 1) % edges_.size()];
      if (last.at < static_cast<double>(position_ - started_)) break;
      AddShape({last.at, -last.height});
      --edge_count_;
    }
    step_ = step;
    FindNextEdge();
    AddEdges(static_cast<double>(position_ - started_ + kReach));
    return;
  }
  // Off, or too high to hear: silence, and the next tone starts afresh.
  step_ = step;
  phase_ = 0;
  level_ = 0;
  ahead_.fill(0);
  edge_count_ = 0;
  if (step_ == 0) return;
  // A tone starts on the rising edge of a wave that has always been running
  // at its pitch: the edges before it still ring into its first samples.
  started_ = position_;
  const double half = 0.5 / step_;  // samples between edges
  for (int k = 1; - k * half > 0.5 - kReach; ++k) AddShape({-k * half, k % 2 == 1 ? -2.0 : 2.0});
  level_ = -1;
  FindNextEdge();
  AddEdges(kReach);
}

void SpeakerSynth::Render(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, ++position_) {
    if (step_ == 0) {
      out[i] = 0;
      continue;
    }
    // The edges a step's reach ahead, then those this sample has passed.
    const auto since_start = static_cast<double>(position_ - started_);
    AddEdges(since_start + kReach + 1);
    while (edge_count_ > 0 && edges_[first_edge_].at <= since_start + 0.5) {
      level_ += edges_[first_edge_].height;
      first_edge_ = (first_edge_ + 1) % edges_.size();
      --edge_count_;
    }
    const double value = kAmplitude * (level_ + ahead_[head_]);
    ahead_[head_] = 0;
    head_ = (head_ + 1) % ahead_.size();
    phase_ += step_;
    phase_ -= std::floor(phase_);
    out[i] = static_cast<int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
  }
}

size_t SpeakerSynth::RenderUntil(int64_t end, int16_t* out, size_t capacity) {
  const size_t n = end > position_ ? std::min(capacity, static_cast<size_t>(end - position_)) : 0;
  Render(out, n);
  return n;
}

}  // namespace pc
