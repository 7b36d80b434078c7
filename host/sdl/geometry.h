// Where the 640x480 picture goes in the window, how it is scaled there, and
// the size of a new window.
#pragma once

#include <SDL_rect.h>

#include <vector>

namespace host::sdl {

// Where the picture goes in a drawable area of w x h pixels, centred: the
// largest whole multiple that fits, unless that leaves more than a quarter of
// the area unused (or none fits), and then the largest 4:3 rectangle that
// fits.
SDL_Rect PictureArea(int w, int h);

// How a picture shown at `area` is drawn: enlarged by this whole multiple,
// each pixel a square block, and, where that is not the area's own size (a
// size between multiples), brought down to it in one smooth step. It is the
// smallest multiple at least as large as the area, so the step blends a
// window pixel only where two blocks meet, never a pixel of the game with
// itself: lines one pixel wide stay sharp.
int PictureEnlargement(const SDL_Rect& area);

// What one window pixel along an axis of the area shows: picture pixel
// `first`, mixed with `second` by weight/256 (0: `first` alone). The smooth
// step is the graphics card's linear filter over the enlarged picture, each
// window pixel sampled at its centre.
struct AxisSample {
  int first, second, weight;
  bool operator==(const AxisSample&) const = default;
};
// The samples of the `out` window pixels that show `size` picture pixels
// enlarged `enlarge` times.
std::vector<AxisSample> AxisSamples(int size, int enlarge, int out);

// Where a renderer that takes the window to be h pixels high draws the
// picture so that it shows at PictureArea of the window's real size (real_w
// x real_h; without a window manager a full screen that was asked for and
// not granted leaves the two apart). SDL's renderers on X draw with OpenGL,
// whose rows count up from the bottom of the height SDL takes, so a window
// lower than that shows the rows from h - real_h down.
SDL_Rect RendererPictureArea(int h, int real_w, int real_h);

// The whole multiple of 640x480 a new window gets on a desktop whose usable
// area is w x h: the largest that leaves room for the window's frame.
int WindowScale(int w, int h);

}  // namespace host::sdl
