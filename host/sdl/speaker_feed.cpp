#include "host/sdl/speaker_feed.h"

#include <algorithm>
#include <cmath>

namespace host::sdl {
namespace {

constexpr double kSamplesPerMs = SpeakerFeed::kRate / 1000.0;
// The fitted line needs this many callbacks before its pace is believed.
constexpr size_t kFitTrusted = 64;
// The longest the game's speaker sounds without a silence: the title tune.
constexpr double kLongestSoundMs = 950;
// How far off the clock a card is believed to run. A device that starts with
// a burst of callbacks looks fast for a while, and the lead a fast card gets
// grows with its pace; a card that runs slow (SDL's disk driver under load,
// up to 5 %) costs nothing but must be followed as it is, or the fitted line
// stands off the callbacks and the lead grows by the gap.
constexpr double kMostFast = 0.03;
constexpr double kMostSlow = 0.06;

}  // namespace

void SpeakerFeed::Add(double t, double hz) {
  const size_t tail = tail_.load();
  if (tail - head_.load() == kQueue) return;
  queue_[tail % kQueue] = {t, hz};
  tail_.store(tail + 1);
}

void SpeakerFeed::Follow(double now, int64_t start, int n) {
  fit_now_[fit_next_] = now;
  fit_start_[fit_next_] = start;
  fit_next_ = (fit_next_ + 1) % kFitPoints;
  fit_count_ = std::min(fit_count_ + 1, kFitPoints);
  last_now_ = now;
  last_start_ = start;
  // Least squares through the callbacks, counted from the last one: the
  // card's pace once there are enough of them (it outlasts a pause), and
  // where it stands by that pace.
  const auto count = static_cast<double>(fit_count_);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < fit_count_; ++i) {
    const double x = fit_now_[i] - now, y = static_cast<double>(fit_start_[i] - start);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  if (fit_count_ >= kFitTrusted) {
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    pace_ = std::clamp(slope, kSamplesPerMs * (1 - kMostSlow), kSamplesPerMs * (1 + kMostFast));
    pace_known_ = true;
  }
  fit_base_ = (sy - pace_ * sx) / count;
  // Until the line has enough callbacks, half a callback is allowed for
  // their unevenness at least.
  double uneven = fit_count_ < kFitTrusted ? n / 2.0 : kSamplesPerMs;
  for (size_t i = 0; i < fit_count_; ++i) {
    const double x = fit_now_[i] - now, y = static_cast<double>(fit_start_[i] - start);
    uneven = std::max(uneven, std::fabs(y - fit_base_ - pace_ * x));
  }
  // A callback, its unevenness and a millisecond besides; for a card that
  // runs fast, what it gains over the longest unbroken sound.
  const double gain = pace_known_ ? std::max(0.0, pace_ - kSamplesPerMs) * kLongestSoundMs : 0;
  lead_ = n + uneven + kSamplesPerMs + gain;
}

double SpeakerFeed::CardAt(double t) const {
  return static_cast<double>(last_start_) + fit_base_ + pace_ * (t - last_now_);
}

int64_t SpeakerFeed::Place(const Change& change, int64_t start) const {
  const int64_t position = synth_.Position();
  const int64_t wanted = std::llround(CardAt(change.t) + lead_);
  if (last_change_ == kNever) return std::max(wanted, start);
  const int64_t planned = last_change_ + std::llround((change.t - last_time_) * kSamplesPerMs);
  // While a tone sounds, a change that comes too late for its sample takes
  // the first one left.
  if (sounding_) return std::max(planned, position);
  // An off followed at once by the next tone: no gap between them, unless
  // the tone came too late for its sample.
  if (planned <= last_change_) return std::max(planned, position);
  // A short silence keeps at least half its length; after a long one (and
  // a rest of the device) the tune goes where the card wants it.
  int64_t earliest = position;
  if (planned - last_change_ < kRestAfter)
    earliest = std::max(earliest, last_change_ + (planned - last_change_ + 1) / 2);
  return std::max(wanted, earliest);
}

bool SpeakerFeed::Fill(int16_t* out, int n, double now) {
  if (!Empty()) played_out_ = false;
  const int64_t start = synth_.Position();
  if (resting_) {
    // The device may have been closed: where the card stands is found
    // afresh; its pace is kept.
    fit_count_ = 0;
    fit_next_ = 0;
    resting_ = false;
  }
  Follow(now, start, n);
  const int64_t end = start + n;
  int16_t* p = out;
  while (!Empty()) {
    const size_t head = head_.load();
    const Change change = queue_[head % kQueue];
    const int64_t at = Place(change, start);
    if (at >= end) break;
    p += synth_.RenderUntil(at, p, static_cast<size_t>(out + n - p));
    synth_.SetPitch(change.hz);
    sounding_ = change.hz > 0;
    last_change_ = at;
    last_time_ = change.t;
    head_.store(head + 1);
  }
  synth_.RenderUntil(end, p, static_cast<size_t>(out + n - p));
  if (const int volume = volume_.load(); volume != 100) {
    for (int i = 0; i < n; ++i) {
      const int scaled = out[i] * volume / 100;
      out[i] = static_cast<int16_t>(std::clamp(scaled, INT16_MIN, INT16_MAX));
    }
  }
  // The tail is read once, so that a change made meanwhile is seen as one.
  const size_t tail = tail_.load();
  const bool quiet = head_.load() == tail && !sounding_;
  played_out_ = quiet && end - last_change_ >= kDeviceDelay;
  resting_ = quiet && pace_known_ && end - last_change_ >= kRestAfter;
  rested_at_.store(resting_ ? tail : kNotResting);
  return resting_;
}

}  // namespace host::sdl
