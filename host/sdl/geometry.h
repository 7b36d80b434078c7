// Where the 640x480 picture goes in the window, and the size of a new window.
#pragma once

#include <SDL_rect.h>

namespace host::sdl {

// Where the picture goes in a drawable area of w x h pixels: the largest
// whole multiple that fits, centred; in an area smaller than 640x480 the
// largest 4:3 rectangle.
SDL_Rect PictureArea(int w, int h);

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
