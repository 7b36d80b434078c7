// A renderer of the graphics card that waits for the vertical blank: the
// picture as a texture, scaled into the window. At a whole multiple it is
// drawn straight into the window, each pixel a block; between multiples it
// is first enlarged by a whole multiple into a texture of the card's own,
// block by block, and that is drawn into the window with the card's linear
// filter (the smooth step down); smaller than 640x480, the picture itself
// is filtered down.
#include <cstring>
#include <vector>

#include "host/sdl/geometry.h"
#include "host/sdl/presenter.h"
#include "host/sdl/x11.h"
#include "platform/host.h"

namespace host::sdl {
namespace {

class Renderer : public Presenter {
 public:
  Renderer(SDL_Renderer* renderer, SDL_Texture* texture, const X11Link* x11, bool targets)
      : renderer_(renderer),
        texture_(texture),
        x11_(x11),
        targets_(targets),
        rgb_(static_cast<size_t>(kScreenWidth) * kScreenHeight) {}
  ~Renderer() override {
    if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void Resized() override { placed_ = false; }

  void Present(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, SDL_Rect dirty) override {
    if (dirty.w > 0 && dirty.h > 0) {
      for (int y = dirty.y; y < dirty.y + dirty.h; ++y) {
        for (int x = dirty.x; x < dirty.x + dirty.w; ++x) {
          const auto i = static_cast<size_t>(y * kScreenWidth + x);
          rgb_[i] = colours[pixels[i]];
        }
      }
      SDL_UpdateTexture(texture_, &dirty, rgb_.data() + dirty.y * kScreenWidth + dirty.x, kScreenWidth * 4);
    }
    if (!placed_) {
      // The size SDL takes the window for, and the size the X server gave it.
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      int real_w = w, real_h = h;
      if (x11_ != nullptr) x11_->Size(real_w, real_h);
      area_ = RendererPictureArea(h, real_w, real_h);
      const int k = PictureEnlargement(area_);
      const bool between = area_.w != kScreenWidth * k;
      Enlarge(between ? k : 1);
      // Smaller than 640x480 the picture itself is filtered down.
      SDL_SetTextureScaleMode(texture_, between && k == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      dirty = {0, 0, kScreenWidth, kScreenHeight};
      placed_ = true;
    }
    SDL_Texture* shown = texture_;
    if (enlarged_ != nullptr) {
      // The card's own texture loses what it holds when the device is reset:
      // the window then draws everything anew, as after a resize.
      if (dirty.w > 0 && dirty.h > 0) {
        const SDL_Rect to{dirty.x * enlarge_, dirty.y * enlarge_, dirty.w * enlarge_, dirty.h * enlarge_};
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, texture_, &dirty, &to);
        SDL_SetRenderTarget(renderer_, nullptr);
      }
      shown = enlarged_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &area_);
    SDL_RenderPresent(renderer_);
  }

  bool Synchronised() const override { return synchronised_; }
  void StopSynchronising() override {
    SDL_RenderSetVSync(renderer_, 0);
    synchronised_ = false;
  }

 private:
  // The picture is enlarged `by` times into a texture of the card's before
  // it is filtered into the window; 1: drawn straight into the window. A
  // renderer that cannot draw into textures of its own draws every size
  // straight, each window pixel the nearest picture pixel's.
  void Enlarge(int by) {
    if (!targets_ || by == enlarge_) return;
    if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    enlarge_ = 1;
    if (by == 1) return;
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenWidth * by,
                                  kScreenHeight * by);
    if (enlarged_ == nullptr) return;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    enlarge_ = by;
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  const X11Link* x11_;
  const bool targets_;               // the renderer draws into textures of its own
  SDL_Texture* enlarged_ = nullptr;  // the picture enlarged, between multiples
  int enlarge_ = 1;
  std::vector<uint32_t> rgb_;
  SDL_Rect area_{};
  bool placed_ = false;  // area_ stands for the window's present size
  bool synchronised_ = true;
};

}  // namespace

std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window, const X11Link* x11, std::string& why) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) {
    why = std::string("SDL could not make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  // SDL imitates the wait for the blank with sleeps where the driver has
  // none, and its software renderer is no quicker than the framebuffer.
  SDL_RendererInfo info{};
  SDL_Texture* texture = nullptr;
  if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
      (info.flags & SDL_RENDERER_PRESENTVSYNC) && std::strcmp(info.name, "software") != 0) {
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (texture == nullptr) why = std::string("SDL could not make the renderer's texture: ") + SDL_GetError();
  }
  if (texture == nullptr) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return std::make_unique<Renderer>(renderer, texture, x11, (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0);
}

}  // namespace host::sdl
