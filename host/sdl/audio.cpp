#include "host/sdl/audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/sdl/clock.h"

namespace host::sdl {
namespace {

// Silence this long lets the lead be set again without anyone hearing it.
constexpr int64_t kResetGap = SpeakerFeed::kRate / 5;
// The device's own buffers: a change is heard this long after it was rendered.
constexpr int64_t kDeviceDelay = 5 * SpeakerFeed::kBufferSamples;

}  // namespace

void SpeakerFeed::Add(double t, double hz) {
  std::lock_guard lock(mutex_);
  incoming_.push_back({t, hz});
  idle_ = false;
}

int64_t SpeakerFeed::SampleAt(double t) const {
  return anchor_sample_ + std::llround((t - anchor_time_) * kRate / 1000);
}

void SpeakerFeed::Fill(int16_t* out, int n, double now) {
  {
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), incoming_.begin(), incoming_.end());
    incoming_.clear();
  }
  const int64_t start = synth_.Position();
  if (!anchored_) {
    anchor_time_ = now;
    anchor_sample_ = start + kLeadSamples;
    anchored_ = true;
  }
  if (!sounding_) {
    const int64_t drift = std::llabs(SampleAt(now) - start - kLeadSamples);
    if (!pending_.empty() && SampleAt(pending_.front().t) < start) {
      anchor_time_ = pending_.front().t;
      anchor_sample_ = start;
    } else if (pending_.empty() && drift > kBufferSamples / 2 && start - last_change_ >= kResetGap) {
      anchor_time_ = now;
      anchor_sample_ = start + kLeadSamples;
    }
  }

  const int64_t end = start + n;
  int16_t* p = out;
  size_t done = 0;
  for (; done < pending_.size(); ++done) {
    // While a tone sounds a change that comes too late for its sample takes
    // the first one left.
    const int64_t at = std::max(SampleAt(pending_[done].t), synth_.Position());
    if (at >= end) break;
    p += synth_.RenderUntil(at, p, static_cast<size_t>(out + n - p));
    synth_.SetPitch(pending_[done].hz);
    sounding_ = pending_[done].hz > 0;
    last_change_ = at;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  synth_.RenderUntil(end, p, static_cast<size_t>(out + n - p));

  std::lock_guard lock(mutex_);
  idle_ = incoming_.empty() && pending_.empty() && !sounding_ && end - last_change_ >= kDeviceDelay;
}

void Speaker::Open() {
  if (opened_.exchange(true)) return;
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
  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (saved_stderr >= 0) {
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
  }
  if (null >= 0) close(null);
  if (device == 0) {
    failed_ = true;
    return;
  }
  device_ = device;
  SDL_PauseAudioDevice(device, 0);
}

Speaker::~Speaker() { Close(); }

void Speaker::Close() {
  const SDL_AudioDeviceID device = device_.exchange(0);
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::Change(double t, double hz) {
  if (!failed_) feed_.Add(t, hz);
}

void Speaker::Drain() {
  if (device_ == 0) return;
  const double limit = ClockMs() + 1000;
  while (!feed_.Idle() && ClockMs() < limit) SleepUntilMs(ClockMs() + 5);
}

void Speaker::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<Speaker*>(self)->feed_.Fill(reinterpret_cast<int16_t*>(stream), bytes / 2, ClockMs());
}

}  // namespace host::sdl
