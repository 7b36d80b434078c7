// The two things SDL cannot do for the window on an X server: tell the size
// the server really gave it (without a window manager, a full screen that
// was asked for is never granted, yet SDL takes the screen's size for the
// window's), and let the program wait on the server's connection and its
// own wake-up together, to the microsecond. Where the window is on no X
// server (Wayland, Windows, SDL built without X), there is no link and the
// callers do with SDL alone.
#pragma once

#include <SDL.h>

#include <memory>

namespace host::sdl {

class X11Link {
 public:
  // The link of `window`; nothing where it is not on an X server.
  static std::unique_ptr<X11Link> Of(SDL_Window* window);
  virtual ~X11Link() = default;

  // The size the X server gave the window; false when it can't tell.
  virtual bool Size(int& w, int& h) const = 0;
  // The descriptor of the connection to the X server.
  virtual int Descriptor() const = 0;
};

// Errors the X server reports about requests it no longer needs (a window
// already gone) are written to standard error instead of ending the
// program. Before SDL's video starts.
void LogXErrors();

}  // namespace host::sdl
