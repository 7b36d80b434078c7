// The game's window: its copy of the picture, scaled into it by a presenter,
// the desktop's window events, full screen, and when a picture may be
// presented.
//
// Presenting keeps to the display's refreshes (RefreshClock). Where the
// display reports its refresh rate and a renderer waits for its vertical
// blank, a present is that wait; elsewhere (a virtual X server, drivers that
// do not wait, or waits that turn out not to keep the reported rate) a timer
// at the reported rate, or the VGA's where none is reported, stands in, and a
// picture goes up at most once a tick. A hidden or minimised window presents
// nothing. All of it on the program's thread, inside the host's waits.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/presenter.h"
#include "host/sdl/refresh_clock.h"
#include "host/sdl/x11.h"
#include "platform/host.h"

namespace host::sdl {

class Window {
 public:
  // Opens the window; nothing where there is no display that shows anything
  // to anyone (no X or Wayland server, or SDL's offscreen and dummy
  // drivers). `say` is given a line for standard error on what failed, with
  // SDL's own words.
  static std::unique_ptr<Window> Open(const std::string& title, const std::function<void(const std::string&)>& say);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The window's connection to its X server; null where it is on none.
  const X11Link* X11() const { return x11_.get(); }

  // The picture (640x480 pixel values; value 0 shows palette colour
  // `background`): only what `change` marks is taken into the window's copy,
  // to be shown by the next present.
  void Take(const uint8_t* pixels, uint8_t background, const PictureChange& change);

  // The picture taken, as a PNG of its 16 colours; empty before the first.
  std::string PicturePng() const;

  // SDL's window events: size, exposure, visibility, the display's rate.
  void Handle(const SDL_WindowEvent& event);
  void ToggleFullScreen();
  // The window must be drawn anew (the renderer lost what it had).
  void DrawAnew() { redraw_ = true; }

  const RefreshClock& Refresh() const { return refresh_; }
  // Presents wait for the display's vertical blank.
  bool Synchronised() const { return presenter_->Synchronised(); }
  bool Visible() const { return visible_; }
  // A picture waits to be shown: a new one, or the window must be drawn anew.
  bool Waiting() const { return visible_ && taken_ && (fresh_ || redraw_); }
  // The first picture has been put up.
  bool Presented() const { return presented_; }

  // Shows the window's copy; synchronised, returns right after the vertical
  // blank that shows it.
  void Present();
  // Presents what waits if it may go up now, in a wait that ends at
  // `deadline`: by the timer once a tick has passed since the last present;
  // synchronised, when the blank the present waits for comes before the
  // deadline. True when it presented.
  bool PresentIfDue(double deadline);
  // When PresentIfDue will next present what waits (kForever: no time of
  // the clock's; a change of the window's brings it).
  double NextPresentAt() const;

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<X11Link> x11_;
  std::unique_ptr<Presenter> presenter_;
  RefreshClock refresh_;

  std::vector<uint8_t> picture_;  // the window's copy
  uint8_t background_ = 0;
  SDL_Rect dirty_{0, 0, 0, 0};  // where the copy may differ from what was last presented
  bool taken_ = false;          // a picture has been taken
  bool fresh_ = false;          // it has changed since the last present
  bool redraw_ = false;         // the window must be drawn anew, all of it
  bool presented_ = false;
  int shown_background_ = -1;
  std::array<uint32_t, 16> colours_{};  // what each pixel value shows
  int64_t presented_tick_ = 0;          // the tick of the last present, by the timer
  bool visible_ = true;
  bool fullscreen_ = false;
};

}  // namespace host::sdl
