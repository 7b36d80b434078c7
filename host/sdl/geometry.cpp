#include "host/sdl/geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/host.h"

namespace host::sdl {

SDL_Rect PictureArea(int w, int h) {
  const int k = std::min(w / kScreenWidth, h / kScreenHeight);
  int pw = kScreenWidth * k, ph = kScreenHeight * k;
  // More than a quarter unused: pw * ph < 3/4 of w * h.
  if (k == 0 || int64_t{4} * pw * ph < int64_t{3} * w * h) {
    if (w * 3 <= h * 4) {
      pw = w;
      ph = w * 3 / 4;
    } else {
      ph = h;
      pw = h * 4 / 3;
    }
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int PictureEnlargement(const SDL_Rect& area) { return std::max(1, (area.w + kScreenWidth - 1) / kScreenWidth); }

std::vector<AxisSample> AxisSamples(int size, int enlarge, int out) {
  // Window pixel x samples the enlarged picture (size * enlarge pixels) at
  // u = (x + 1/2) * size * enlarge / out - 1/2, between enlarged pixels
  // floor(u) and the next; counted in 1/(2 out) of an enlarged pixel, so
  // that every sample is exact.
  const int64_t enlarged = int64_t{size} * enlarge;
  std::vector<AxisSample> samples(static_cast<size_t>(std::max(out, 0)));
  for (int x = 0; x < out; ++x) {
    const int64_t u = std::max<int64_t>(0, (2 * int64_t{x} + 1) * enlarged - out);
    const int64_t i0 = u / (2 * out), rest = u % (2 * out);
    const int64_t i1 = std::min(i0 + 1, enlarged - 1);
    AxisSample& s = samples[static_cast<size_t>(x)];
    s.first = static_cast<int>(i0 / enlarge);
    s.second = static_cast<int>(i1 / enlarge);
    s.weight = s.first == s.second ? 0 : static_cast<int>((256 * rest + out) / (2 * out));
    if (s.weight == 0) s.second = s.first;
  }
  return samples;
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
