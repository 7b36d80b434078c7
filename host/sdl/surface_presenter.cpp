// The window's own framebuffer (shared memory with the X server): only the
// part of the window that changed is drawn and sent, which keeps a moving
// shell nearly free.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/sdl/geometry.h"
#include "host/sdl/presenter.h"
#include "host/sdl/x11.h"
#include "platform/host.h"

namespace host::sdl {
namespace {

constexpr SDL_Rect kWholePicture{0, 0, kScreenWidth, kScreenHeight};

// Colour a (0xRRGGBB) mixed with b by weight/256.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>(a >> shift & 0xFF), cb = static_cast<int>(b >> shift & 0xFF);
    mixed |= static_cast<uint32_t>((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return mixed;
}

class Surface : public Presenter {
 public:
  Surface(SDL_Window* window, const X11Link* x11) : window_(window), x11_(x11) {}

  void Resized() override { whole_ = true; }

  void Present(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, SDL_Rect dirty) override {
    if (whole_) {
      surface_ = SDL_GetWindowSurface(window_);
      if (surface_ == nullptr) return;
      // SDL's surface has the size SDL believes the window has; only the
      // part of it the window really has is seen.
      int w = surface_->w, h = surface_->h, real_w = 0, real_h = 0;
      if (x11_ != nullptr && x11_->Size(real_w, real_h)) {
        w = std::min(w, real_w);
        h = std::min(h, real_h);
      }
      area_ = PictureArea(w, h);
      const int enlarge = PictureEnlargement(area_);
      cols_ = AxisSamples(kScreenWidth, enlarge, area_.w);
      rows_ = AxisSamples(kScreenHeight, enlarge, area_.h);
      SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
      dirty = kWholePicture;
    }
    // The window pixels that show a changed picture pixel.
    const int x0 = FirstShowing(cols_, dirty.x), x1 = FirstAfter(cols_, dirty.x + dirty.w);
    const int y0 = FirstShowing(rows_, dirty.y), y1 = FirstAfter(rows_, dirty.y + dirty.h);
    const SDL_Rect out{area_.x + x0, area_.y + y0, x1 - x0, y1 - y0};
    if (out.w > 0 && out.h > 0) Draw(pixels, colours, x0, x1, y0, y1, out);
    int result = 0;
    if (whole_) {
      result = SDL_UpdateWindowSurface(window_);
    } else if (out.w > 0 && out.h > 0) {
      result = SDL_UpdateWindowSurfaceRects(window_, &out, 1);
    }
    // A surface gone stale (the window was resized meanwhile) is fetched anew.
    whole_ = result != 0;
  }

 private:
  // The first window pixel that shows picture pixel v or a later one.
  static int FirstShowing(const std::vector<AxisSample>& samples, int v) {
    return static_cast<int>(
        std::partition_point(samples.begin(), samples.end(), [v](const AxisSample& s) { return s.second < v; }) -
        samples.begin());
  }
  // The first window pixel that shows nothing before picture pixel v.
  static int FirstAfter(const std::vector<AxisSample>& samples, int v) {
    return static_cast<int>(
        std::partition_point(samples.begin(), samples.end(), [v](const AxisSample& s) { return s.first < v; }) -
        samples.begin());
  }

  // Picture row `row` across window columns x0..x1, as 0xRRGGBB.
  void Line(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, int row, int x0, int x1,
            std::vector<uint32_t>& line) const {
    const uint8_t* src = pixels + row * kScreenWidth;
    for (int x = x0; x < x1; ++x) {
      const AxisSample& s = cols_[static_cast<size_t>(x)];
      line[static_cast<size_t>(x - x0)] = Mix(colours[src[s.first]], colours[src[s.second]], s.weight);
    }
  }

  // Window columns x0..x1 and rows y0..y1 of the picture's area, at `out`.
  void Draw(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, int x0, int x1, int y0, int y1,
            const SDL_Rect& out) {
    const auto n = static_cast<size_t>(x1 - x0);
    upper_.resize(n);
    lower_.resize(n);
    const SDL_PixelFormat* format = surface_->format;
    // The usual framebuffer (8 bits each of red, green and blue, in that
    // order) takes the colour as it stands.
    const bool rgb =
        format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 && format->Bmask == 0xFF;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    const int bpp = format->BytesPerPixel;
    auto* row = static_cast<uint8_t*>(surface_->pixels) + out.y * surface_->pitch + out.x * bpp;
    const auto row_bytes = static_cast<size_t>(out.w * bpp);
    for (int y = y0; y < y1; ++y, row += surface_->pitch) {
      // A row that shows the same as the one above is a copy.
      const AxisSample& s = rows_[static_cast<size_t>(y)];
      if (y > y0 && s == rows_[static_cast<size_t>(y - 1)]) {
        std::memcpy(row, row - surface_->pitch, row_bytes);
        continue;
      }
      Line(pixels, colours, s.first, x0, x1, upper_);
      if (s.weight > 0) {
        Line(pixels, colours, s.second, x0, x1, lower_);
        for (size_t i = 0; i < n; ++i) upper_[i] = Mix(upper_[i], lower_[i], s.weight);
      }
      uint8_t* dst = row;
      for (size_t i = 0; i < n; ++i, dst += bpp) {
        const uint32_t c = upper_[i];
        const uint32_t v = rgb ? c | format->Amask : SDL_MapRGB(format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
        switch (bpp) {
          case 4: std::memcpy(dst, &v, 4); break;
          case 2: {
            const auto v16 = static_cast<uint16_t>(v);
            std::memcpy(dst, &v16, 2);
            break;
          }
          default:
            for (int b = 0; b < bpp; ++b) dst[b] = static_cast<uint8_t>(v >> (8 * b));
            break;
        }
      }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  }

  SDL_Window* window_;
  const X11Link* x11_;
  SDL_Surface* surface_ = nullptr;
  bool whole_ = true;
  SDL_Rect area_{};
  std::vector<AxisSample> cols_, rows_;
  std::vector<uint32_t> upper_, lower_;  // a window row's colours, of the two picture rows it mixes
};

}  // namespace

std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window, const X11Link* x11) {
  return std::make_unique<Surface>(window, x11);
}

}  // namespace host::sdl
