#include "host/sdl/pads.h"

#include <algorithm>

#ifdef __linux__
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "host/sdl/clock.h"

namespace host::sdl {
namespace {

// A held input's repeats (host/sdl/pads.h).
constexpr double kRepeatDelayMs = 500;
constexpr double kRepeatIntervalMs = 1000.0 / 30;
// With a pad plugged in its inputs are read this often (SDL's own wait does
// the same); without one, a pad plugged in is found within this long.
constexpr double kPadReadMs = 1;
constexpr double kPlugLookMs = 200;
constexpr double kDeviceChangeLookMs = 2000;

}  // namespace

Pads::Pads() {
  up_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
#ifdef __linux__
  if (!up_) return;
  // /dev as well: a machine with no input device yet has no /dev/input.
  devices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (devices_ >= 0 && inotify_add_watch(devices_, "/dev", IN_CREATE | IN_DELETE) < 0) {
    close(devices_);
    devices_ = -1;
  }
  WatchInputDevices();
#endif
}

Pads::~Pads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
#ifdef __linux__
  if (both_ >= 0) close(both_);
  if (devices_ >= 0) close(devices_);
#endif
}

void Pads::WatchInputDevices() {
#ifdef __linux__
  if (devices_ >= 0) inotify_add_watch(devices_, "/dev/input", IN_CREATE | IN_ATTRIB | IN_DELETE);
#endif
}

void Pads::Notice(double now_ms) {
#ifdef __linux__
  if (devices_ < 0) return;
  alignas(inotify_event) char changes[4096];
  bool changed = false;
  while (read(devices_, changes, sizeof changes) > 0) changed = true;
  if (!changed) return;
  look_until_ms_ = now_ms + kDeviceChangeLookMs;
  WatchInputDevices();
#else
  (void)now_ms;
#endif
}

int Pads::WaitDescriptor(int x_descriptor) {
#ifdef __linux__
  if (devices_ < 0) return x_descriptor;
  if (both_x_ == x_descriptor && both_ >= 0) return both_;
  if (both_ >= 0) close(both_);
  both_ = epoll_create1(EPOLL_CLOEXEC);
  both_x_ = x_descriptor;
  for (int fd : {x_descriptor, devices_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (both_ >= 0 && epoll_ctl(both_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(both_);
      both_ = -1;
    }
  }
  // Without it, pads are looked for five times a second, always.
  if (both_ < 0) {
    close(devices_);
    devices_ = -1;
    return x_descriptor;
  }
  return both_;
#else
  return x_descriptor;
#endif
}

bool Pads::Handle(const SDL_Event& event, double now_ms, const Keep& keep) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (!pads_.try_emplace(id, Pad{controller}).second) SDL_GameControllerClose(controller);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto pad = pads_.find(event.cdevice.which);
      if (pad == pads_.end()) return true;
      SDL_GameControllerClose(pad->second.controller);
      pads_.erase(pad);
      if (held_ && held_->first == event.cdevice.which) held_.reset();
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (event.cbutton.button > static_cast<int>(pc::PadInput::DpadRight)) return true;
      const auto input = static_cast<pc::PadInput>(event.cbutton.button);
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        Press(event.cbutton.which, input, now_ms, keep);
      } else {
        Release(event.cbutton.which, input);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto pad = pads_.find(event.caxis.which);
      if (pad == pads_.end() || event.caxis.axis >= pad->second.axes.size()) return true;
      std::optional<pc::PadInput>& held = pad->second.axes[event.caxis.axis];
      const std::optional<pc::PadInput> now =
          pc::PadAxisInput(static_cast<pc::PadAxis>(event.caxis.axis), event.caxis.value);
      if (now == held) return true;
      if (held) Release(pad->first, *held);
      held = now;
      if (now) Press(pad->first, *now, now_ms, keep);
      return true;
    }
    default: return false;
  }
}

void Pads::Press(SDL_JoystickID pad, pc::PadInput input, double now_ms, const Keep& keep) {
  const std::optional<pc::KeyStroke> stroke = pc::PadKeyStroke(input);
  if (!stroke) return;
  keep(*stroke);
  held_.emplace(pad, input);
  next_repeat_ms_ = now_ms + kRepeatDelayMs;
}

void Pads::Release(SDL_JoystickID pad, pc::PadInput input) {
  if (held_ == std::make_pair(pad, input)) held_.reset();
}

void Pads::Repeat(double now_ms, const Keep& keep) {
  if (!held_) return;
  const std::optional<pc::KeyStroke> stroke = pc::PadKeyStroke(held_->second);
  for (; next_repeat_ms_ <= now_ms; next_repeat_ms_ += kRepeatIntervalMs) keep(*stroke);
}

double Pads::NextLookAtMs(double now_ms) const {
  if (!up_) return kForever;
  if (pads_.empty()) return devices_ < 0 || now_ms < look_until_ms_ ? now_ms + kPlugLookMs : kForever;
  double at = now_ms + kPadReadMs;
  if (held_) at = std::min(at, next_repeat_ms_);
  return at;
}

}  // namespace host::sdl
