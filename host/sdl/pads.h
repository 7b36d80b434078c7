// Gamepads as the PC's keyboard: SDL's game controllers, plugged in before
// the game or while it plays, any number of them, each input through the one
// pad table (platform/gamepad.h) to a keystroke.
//
// An input held down repeats as a held key does: the first repeat half a
// second after the press, then 30 a second, the PC keyboard's fastest
// typematic rate and the page's for its buttons and pads, so that the barrel
// turns as fast on every host. Only the input pressed last repeats, and
// letting it go (or pulling its pad out) ends the repeats, as on a keyboard.
#pragma once

#include <SDL.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include "platform/gamepad.h"
#include "platform/keyboard.h"

namespace host::sdl {

class Pads {
 public:
  using Keep = std::function<void(const pc::KeyStroke&)>;

  // Starts SDL's game controllers; the pads already plugged in come as
  // events. Without them (no joystick support) there are no pads.
  Pads();
  ~Pads();
  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;

  // A pad's event at clock time `now_ms`: the keystroke it gives goes to
  // `keep`. False for an event that is no pad's.
  bool Handle(const SDL_Event& event, double now_ms, const Keep& keep);
  // The repeats of the input held that are due by `now_ms`.
  void Repeat(double now_ms, const Keep& keep);
  // When the pads must next be looked at (kForever: never): SDL reads a
  // pad's inputs, and finds a pad plugged in, only when its events are
  // pumped. With a pad plugged in it is read every millisecond; without
  // one, a pad plugged in is looked for five times a second -- on Linux only
  // for two seconds after a change in /dev/input or /dev (the system's
  // device manager may tell SDL of it a little later), so that a wait for a
  // key without a pad has no time limit.
  double NextLookAtMs(double now_ms) const;
  // Takes note of the changes in /dev/input, at each pump.
  void Notice(double now_ms);
  // The descriptor to wait on instead of the X server's connection
  // `x_descriptor`: one that wakes for it and for a change in /dev/input.
  int WaitDescriptor(int x_descriptor);

 private:
  struct Pad {
    SDL_GameController* controller;
    std::array<std::optional<pc::PadInput>, 6> axes{};  // the input each axis holds down
  };
  void Press(SDL_JoystickID pad, pc::PadInput input, double now_ms, const Keep& keep);
  void Release(SDL_JoystickID pad, pc::PadInput input);
  // /dev/input watched, where there is one.
  void WatchInputDevices();

  bool up_ = false;
  int devices_ = -1;          // the watch of /dev/input; -1: none
  int both_ = -1;             // devices_ and the X connection below it; -1: none
  int both_x_ = -1;           // that X connection
  double look_until_ms_ = 0;  // pads are looked for until then
  std::map<SDL_JoystickID, Pad> pads_;
  std::optional<std::pair<SDL_JoystickID, pc::PadInput>> held_;  // the input that repeats
  double next_repeat_ms_ = 0;
};

}  // namespace host::sdl
