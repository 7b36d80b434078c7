#include "host/sdl/audio.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/sdl/clock.h"

namespace host::sdl {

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
