#include "host/sdl/events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/sdl/clock.h"
#include "host/sdl/window.h"

namespace host::sdl {
namespace {

// Keys kept between two looks at most; a flood beyond is dropped here.
constexpr size_t kKeptKeys = 4096;
// SDL's own wait is cut into stretches of this many milliseconds, after each
// of which the signals are looked at.
constexpr int kSignalLookMs = 10;

const QuitRequest kWindowClosed{"the window was closed", 1};

}  // namespace

Events::Events(const std::string& program) : signals_(program) {
  const char* generic = std::getenv("PELTRAVONIX_GENERIC_EVENT_WAIT");
  generic_wait_ = generic != nullptr && std::strcmp(generic, "1") == 0;
}

void Events::Pump(Window* window) {
  if (auto request = signals_.Take()) Quit(*request);
  if (window == nullptr) return;
  // The pads come with the window: SDL is set up by then.
  if (!pads_) pads_ = std::make_unique<Pads>();
  // Pumped until a pump brings nothing more: then nothing waits in Xlib's
  // queue either, and a wait on the X connection sees whatever comes next.
  SDL_Event events[16];
  for (;;) {
    SDL_PumpEvents();
    const int n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) Handle(events[i], window);
  }
  pads_->Notice(ClockMs());
  if (window->X11() != nullptr) wait_descriptor_ = pads_->WaitDescriptor(window->X11()->Descriptor());
  pads_->Repeat(ClockMs(), [this](const pc::KeyStroke& key) { Keep(key); });
}

void Events::Handle(const SDL_Event& event, Window* window) {
  switch (event.type) {
    case SDL_QUIT: Quit(kWindowClosed); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Quit(kWindowClosed);
      window->Handle(event.window);
      break;
    case SDL_KEYDOWN: {
      const KeyAction action = keys_.KeyDown(event.key.keysym, event.key.repeat != 0);
      if (action.kind == KeyAction::Key) Keep(action.key);
      if (action.kind == KeyAction::ToggleFullScreen) window->ToggleFullScreen();
      if (action.kind >= KeyAction::Screenshot) host_keys_.push_back(action.kind);  // the host's keys, last
      break;
    }
    case SDL_KEYUP: keys_.KeyUp(); break;
    case SDL_TEXTINPUT:
      for (const pc::KeyStroke& key : keys_.Text(event.text.text)) Keep(key);
      break;
    case SDL_MOUSEBUTTONDOWN: clicked_ = true; break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: window->DrawAnew(); break;
    default: pads_->Handle(event, ClockMs(), [this](const pc::KeyStroke& key) { Keep(key); }); break;
  }
}

void Events::Keep(const pc::KeyStroke& key) {
  if (kept_.size() < kKeptKeys) kept_.push_back(key);
}

// The first request not yet handed over stands; a later one only says that
// the player asked again.
void Events::Quit(QuitRequest request) {
  if (!quit_) quit_ = std::move(request);
  quit_ever_ = true;
}

bool Events::HandOver() {
  const bool any = !kept_.empty() || quit_;
  for (const pc::KeyStroke& key : kept_) pc::PressKey(key);
  kept_.clear();
  if (quit_) pc::RequestQuit();
  quit_.reset();
  clicked_ = false;  // clicks mean nothing to the program
  return any;
}

std::vector<KeyAction::Kind> Events::TakeHostKeys() { return std::exchange(host_keys_, {}); }

bool Events::TakeAnything() {
  const bool any = !kept_.empty() || quit_ || clicked_;
  kept_.clear();
  quit_.reset();
  clicked_ = false;
  return any;
}

bool Events::Wait(double until, const Window* window) const {
  if (window == nullptr) return WaitUntilMs(until, -1);
  // Cut short where the pads must be looked at: that may bring something.
  const double pads_at = pads_ ? pads_->NextLookAtMs(ClockMs()) : kForever;
  if (pads_at >= until) return WaitUntil(until, window);
  WaitUntil(pads_at, window);
  return true;
}

bool Events::WaitUntil(double until, const Window* window) const {
  if (window->X11() != nullptr && !generic_wait_) return WaitUntilMs(until, wait_descriptor_);
  // SDL's wait leaves what came in its queue for the next Pump; the signals
  // are looked at after each stretch of it.
  const double left = SystemMs(until - ClockMs());
  if (left >= 1) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<double>(std::floor(left), kSignalLookMs)));
    return true;
  }
  if (left > 0) SleepUntilMs(until);
  return false;
}

}  // namespace host::sdl
