#include "host/sdl/audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/sdl/clock.h"

namespace host::sdl {
namespace {

// The device's own buffers: a change is heard this long after it was rendered.
constexpr int64_t kDeviceDelay = SpeakerFeed::kRate / 20;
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
  const bool quiet = Empty() && !sounding_;
  played_out_ = quiet && end - last_change_ >= kDeviceDelay;
  resting_ = quiet && pace_known_ && end - last_change_ >= kRestAfter;
  return resting_;
}

bool Speaker::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = SpeakerFeed::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = SpeakerFeed::kBufferSamples;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The sound libraries report a missing device on standard error, which
  // would land in the player's terminal; a missing device is no error here.
  const int saved_stderr = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  if (!audio_up_) audio_up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  const SDL_AudioDeviceID device = audio_up_ ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
  if (saved_stderr >= 0) {
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
  }
  if (null >= 0) close(null);
  if (device == 0) {
    failed_ = true;
    return false;
  }
  resting_ = false;
  device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void Speaker::Open() {
  if (opened_.exchange(true)) return;
  if (OpenDevice()) keeper_ = std::thread(&Speaker::Keep, this);
}

Speaker::~Speaker() { Close(); }

void Speaker::Close() {
  if (keeper_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    keeper_.join();
  }
  if (const SDL_AudioDeviceID device = device_.exchange(0)) SDL_CloseAudioDevice(device);
  if (audio_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_up_ = false;
}

void Speaker::Keep() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (closed_ ? !feed_.Empty() : resting_.load()); });
    if (stop_) return;
    lock.unlock();
    if (closed_) {
      // A change came while the device was closed.
      closed_ = !OpenDevice();
      if (closed_) return;  // the card is gone: changes are dropped from now on
    } else {
      // Closed before the change that may come meanwhile is looked for, so
      // that either that change sees the device closed or this thread sees
      // the change and opens it again at once.
      closed_ = true;
      SDL_CloseAudioDevice(device_.exchange(0));
    }
    lock.lock();
  }
}

void Speaker::Change(double t, double hz) {
  if (failed_) return;
  feed_.Add(t, hz);
  if (!closed_) return;
  { std::lock_guard lock(mutex_); }
  wake_.notify_one();
}

void Speaker::Drain() {
  if (device_ == 0 && !closed_) return;
  const double limit = ClockMs() + 1000;
  while (!feed_.Idle() && ClockMs() < limit) SleepUntilMs(ClockMs() + 5);
}

// The callback takes no lock but once, when the feed has rested: SDL holds
// the device's own while it calls back, and the speaker's thread closes the
// device only after this has returned.
void Speaker::Callback(void* self, Uint8* stream, int bytes) {
  auto& speaker = *static_cast<Speaker*>(self);
  if (!speaker.feed_.Fill(reinterpret_cast<int16_t*>(stream), bytes / 2, ClockMs())) return;
  if (speaker.resting_.exchange(true)) return;
  { std::lock_guard lock(speaker.mutex_); }
  speaker.wake_.notify_one();
}

}  // namespace host::sdl
