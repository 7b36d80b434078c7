#include "host/sdl/speaker.h"

#include <algorithm>
#include <cstdlib>

#include "host/sdl/clock.h"
#include "host/sdl/signals.h"

namespace host::sdl {
namespace {

// After the last change, the feed rests once a second of silence has been
// played: looked for from then on, this often.
constexpr double kRestLookMs = 1100;
constexpr double kRestLookAgainMs = 100;

}  // namespace

Speaker::Speaker(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

Speaker::~Speaker() {
  CloseDevice();
  if (audio_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::Change(double t, double hz) {
  if (state_ == State::Failed) return;
  feed_.Add(t, hz);
  last_change_ms_ = t;
}

void Speaker::Open() {
  const ClockHold hold;
  SDL_AudioSpec want{};
  want.freq = SpeakerFeed::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = SpeakerFeed::kBufferSamples;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const bool ever_opened = state_ != State::Unopened;
  int devices = 0;
  {
    const QuietStderr quiet;
    const SlowWork slow("opening the sound device");
    if (!audio_up_) audio_up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audio_up_) {
      devices = SDL_GetNumAudioDevices(0);
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
  }
  if (device_ == 0) {
    state_ = State::Failed;
    if (ever_opened || devices > 0 || std::getenv("SDL_AUDIODRIVER") != nullptr) {
      say_(std::string("no sound: SDL could not open the sound device: ") + SDL_GetError());
    }
    return;
  }
  state_ = State::Open;
  SDL_PauseAudioDevice(device_, 0);
}

void Speaker::CloseDevice() {
  if (device_ == 0) return;
  const ClockHold hold;
  const SlowWork slow("closing the sound device");
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void Speaker::Tend() {
  switch (state_) {
    case State::Unopened:
      if (allowed_) Open();
      break;
    case State::Closed:
      if (!feed_.Empty()) Open();
      break;
    case State::Open:
      if (feed_.Resting()) {
        CloseDevice();
        state_ = State::Closed;
      }
      break;
    case State::Failed: break;
  }
}

double Speaker::NextTendAt() const {
  if (state_ != State::Open) return kForever;
  return std::max(last_change_ms_ + kRestLookMs, ClockMs() + kRestLookAgainMs);
}

void Speaker::Pause(bool paused) {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  // By the system's clock, which goes on while the clock is held.
  if (paused) SleepUntilSystemNs(SystemNs() + SpeakerFeed::kDeviceDelay * 1'000'000'000 / SpeakerFeed::kRate);
}

void Speaker::Drain() {
  Tend();
  if (state_ != State::Open) return;
  const double limit = ClockMs() + 1000;
  while (!feed_.Idle() && ClockMs() < limit) SleepUntilMs(ClockMs() + 5);
}

// SDL holds the device's own lock while it calls back, and closing the
// device waits for it: the callback takes no lock of its own.
void Speaker::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<Speaker*>(self)->feed_.Fill(reinterpret_cast<int16_t*>(stream), bytes / 2, ClockMs());
}

}  // namespace host::sdl
