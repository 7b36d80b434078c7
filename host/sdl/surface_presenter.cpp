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
      // The window pixel at column x shows picture column cols_[x], and so for rows.
      cols_.resize(static_cast<size_t>(area_.w));
      for (size_t x = 0; x < cols_.size(); ++x) cols_[x] = static_cast<int>(x) * kScreenWidth / area_.w;
      rows_.resize(static_cast<size_t>(area_.h));
      for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = static_cast<int>(y) * kScreenHeight / area_.h;
      SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
      dirty = kWholePicture;
    }
    const int x0 = Lower(cols_, dirty.x), x1 = Lower(cols_, dirty.x + dirty.w);
    const int y0 = Lower(rows_, dirty.y), y1 = Lower(rows_, dirty.y + dirty.h);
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
  static int Lower(const std::vector<int>& map, int v) {
    return static_cast<int>(std::lower_bound(map.begin(), map.end(), v) - map.begin());
  }

  // Window columns x0..x1 and rows y0..y1 of the picture's area, at `out`.
  void Draw(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, int x0, int x1, int y0, int y1,
            const SDL_Rect& out) {
    uint32_t mapped[16];
    for (size_t v = 0; v < 16; ++v) {
      const uint32_t c = colours[v];
      mapped[v] = SDL_MapRGB(surface_->format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    const int bpp = surface_->format->BytesPerPixel;
    auto* row = static_cast<uint8_t*>(surface_->pixels) + out.y * surface_->pitch + out.x * bpp;
    const auto row_bytes = static_cast<size_t>(out.w * bpp);
    for (int y = y0; y < y1; ++y, row += surface_->pitch) {
      // A row that shows the same picture row as the one above is a copy.
      const int picture_row = rows_[static_cast<size_t>(y)];
      if (y > y0 && picture_row == rows_[static_cast<size_t>(y - 1)]) {
        std::memcpy(row, row - surface_->pitch, row_bytes);
        continue;
      }
      const uint8_t* src = pixels + picture_row * kScreenWidth;
      uint8_t* dst = row;
      for (int x = x0; x < x1; ++x, dst += bpp) {
        const uint32_t c = mapped[src[cols_[static_cast<size_t>(x)]]];
        switch (bpp) {
          case 4: std::memcpy(dst, &c, 4); break;
          case 2: {
            const auto c16 = static_cast<uint16_t>(c);
            std::memcpy(dst, &c16, 2);
            break;
          }
          default:
            for (int i = 0; i < bpp; ++i) dst[i] = static_cast<uint8_t>(c >> (8 * i));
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
  std::vector<int> cols_, rows_;
};

}  // namespace

std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window, const X11Link* x11) {
  return std::make_unique<Surface>(window, x11);
}

}  // namespace host::sdl
