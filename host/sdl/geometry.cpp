#include "host/sdl/geometry.h"

#include <algorithm>

#include "platform/host.h"

namespace host::sdl {

SDL_Rect PictureArea(int w, int h) {
  const int k = std::min(w / kScreenWidth, h / kScreenHeight);
  int pw, ph;
  if (k >= 1) {
    pw = kScreenWidth * k;
    ph = kScreenHeight * k;
  } else if (w * 3 <= h * 4) {
    pw = w;
    ph = w * 3 / 4;
  } else {
    ph = h;
    pw = h * 4 / 3;
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

SDL_Rect RendererPictureArea(int h, int real_w, int real_h) {
  SDL_Rect area = PictureArea(real_w, real_h);
  area.y += h - real_h;
  return area;
}

int WindowScale(int w, int h) {
  // Room for a title bar and the frame around the window.
  constexpr int kFrameWidth = 32, kFrameHeight = 48;
  int k = 1;
  while (kScreenWidth * (k + 1) + kFrameWidth <= w && kScreenHeight * (k + 1) + kFrameHeight <= h) ++k;
  return k;
}

}  // namespace host::sdl
