// Putting the picture into the window: through the window's own framebuffer,
// or through a renderer of the graphics card that waits for the vertical
// blank. The window keeps the picture and says what changed; a presenter
// only draws.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace host::sdl {

class X11Link;

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The window's size changed: the next Present draws everything anew.
  virtual void Resized() = 0;
  // Shows the picture (640x480 pixel values, each showing colours[value] as
  // 0xRRGGBB), of which `dirty` changed since the last Present. A
  // synchronised presenter returns right after the vertical blank that
  // shows it.
  virtual void Present(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, SDL_Rect dirty) = 0;
  virtual bool Synchronised() const { return false; }
  // Presents no longer wait for the vertical blank.
  virtual void StopSynchronising() {}
};

// `x11` (null where the window is on no X server) tells the window's real size.
std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window, const X11Link* x11);
// A renderer of the graphics card that waits for the vertical blank; nothing
// where there is none (`why` then says why not, or is left empty where that
// is no failure: a renderer that draws in software or does not wait).
std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window, const X11Link* x11, std::string& why);

}  // namespace host::sdl
