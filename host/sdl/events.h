// What the player does, and the termination signals, handled on the
// program's thread inside the host's calls.
//
// Everything waiting is handled at once when pumped: the window's own events
// (size, exposure, visibility, full screen) go to the window, keys and
// requests to leave are kept, in order, and so are a gamepad's inputs as
// keys (host/sdl/pads.h), and handed to the program only at a
// look (HandOver; see platform/recording.h for why). The PC's 15-key buffer
// is the program's; what is kept here between looks is bounded only against
// a flood that no look takes.
//
// Waiting for events: on X, the X server's connection (and the watch for a
// pad plugged in) and the signals' wake-up are polled together, to the
// microsecond. Elsewhere (Wayland, Windows)
// SDL's own wait takes the whole milliseconds, a few at a time so that a
// signal is seen soon, and an exact sleep the rest. The environment setting
// PELTRAVONIX_GENERIC_EVENT_WAIT=1 makes the X window wait the second way:
// it is for the tests, which play that way on Linux too.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl/keys.h"
#include "host/sdl/pads.h"
#include "host/sdl/signals.h"
#include "platform/keyboard.h"

namespace host::sdl {

class Window;

class Events {
 public:
  // `program`: the name in front of a line that a signal writes itself.
  explicit Events(const std::string& program);

  // Handles every event waiting, and a signal that came; `window` is null
  // while there is none.
  void Pump(Window* window);
  // Hands the keys kept and a request to leave to the program (pc::PressKey,
  // pc::RequestQuit); true if there was anything. Only inside a look.
  bool HandOver();
  // Blocks until an event may have come or the clock reaches `until`
  // (kForever: no limit). Called right after Pump. False when it waited to
  // `until` and nothing came.
  bool Wait(double until, const Window* window) const;

  // Whether the terminal's stop came since the last call (after Pump), and
  // the stop itself: returns once the process is continued.
  bool TakeStop() { return signals_.TakeStop(); }
  void Stop() { signals_.Stop(); }
  // A request to leave that has not been handed over.
  const std::optional<QuitRequest>& PendingQuit() const { return quit_; }
  // A request to leave has come at some time (the window closed, a signal).
  bool QuitEverRequested() const { return quit_ever_; }
  // After the program's end: whether a key, a click or a request to leave
  // came since the last call; all of it goes nowhere.
  bool TakeAnything();
  // The host's own keys pressed since the last call (the screenshot, the
  // volume's), in order.
  std::vector<KeyAction::Kind> TakeHostKeys();

 private:
  void Handle(const SDL_Event& event, Window* window);
  void Keep(const pc::KeyStroke& key);
  void Quit(QuitRequest request);
  // Wait's wait, for events and signals alone.
  bool WaitUntil(double until, const Window* window) const;

  QuitSignals signals_;
  KeyTranslator keys_;
  std::unique_ptr<Pads> pads_;  // from the first pump with a window on
  int wait_descriptor_ = -1;    // on X: its connection, and the pads' watch
  std::vector<pc::KeyStroke> kept_;
  std::optional<QuitRequest> quit_;
  bool quit_ever_ = false;
  bool clicked_ = false;
  std::vector<KeyAction::Kind> host_keys_;
  bool generic_wait_ = false;
};

}  // namespace host::sdl
