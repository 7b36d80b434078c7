/*
 * Opens the game's window and keeps it showing the latest picture. Opening picks a video driver,
 * the window's scale, the refresh rate and one of two presenters, and gives back null, with a
 * reason said, when nothing could be seen. After that, taking a picture only copies the changed
 * pixels and marks them; presenting hands the copy to the presenter and clears the marks. Window
 * events and full screen set a redraw mark, and the timing methods decide from the refresh clock
 * when a waiting picture goes up.
 */
#include "host/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/png.h"
#include "host/sdl/clock.h"
#include "host/sdl/geometry.h"
#include "host/sdl/signals.h"
#include "host/sdl/window_icon.h"
#include "platform/palette.h"

namespace host::sdl {
namespace {

constexpr SDL_Rect kWholePicture{0, 0, kScreenWidth, kScreenHeight};
// A synchronised present returns this long after the blank it waits for at
// most: it is begun in a delay only when that still ends before the delay.
constexpr double kBlankReturnMs = 1;

// 0 stands both for a failed query and for a display that names no rate. A negative index, SDL's
// answer when it can't tell the window's display, is taken as the first display.
int DisplayRate(int display) {
  SDL_DisplayMode mode{};
  return SDL_GetCurrentDisplayMode(std::max(0, display), &mode) == 0 ? mode.refresh_rate : 0;
}

// SDL tries Wayland first. Without XDG_RUNTIME_DIR (or an absolute
// WAYLAND_DISPLAY, or a WAYLAND_SOCKET handed over) there is no Wayland
// display to reach, and libwayland says so on standard error itself, before
// the host's own line with SDL's reason; SDL is then given its other drivers
// to try, unless SDL_VIDEODRIVER names the ones it wants.
void PassOverUnreachableWayland() {
  const auto set = [](const char* name) { return std::getenv(name) != nullptr && std::getenv(name)[0] != '\0'; };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (set("SDL_VIDEODRIVER") || set("WAYLAND_SOCKET") || (runtime != nullptr && runtime[0] == '/') ||
      (wayland != nullptr && wayland[0] == '/')) {
    return;
  }
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    // The other drivers keep SDL's own order: x11, wayland, dummy becomes "x11,dummy".
    if (name != "wayland") drivers += (drivers.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, const std::function<void(const std::string&)>& say) {
  LogXErrors();
  const SlowWork slow("opening the window");
  PassOverUnreachableWayland();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    say(std::string("no window: SDL could not start its video: ") + SDL_GetError());
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // These drivers start without error though nothing is seen, so a successful start of the video
  // is not enough.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    const std::string name = driver != nullptr ? driver : "";
    say(std::getenv("SDL_VIDEODRIVER") != nullptr
            ? "no window: SDL's video driver '" + name + "', asked for with SDL_VIDEODRIVER, shows nothing to anyone"
            : "no window: SDL found no display to show one on (only its '" + name + "' driver, which shows nothing)");
    // No Window exists yet to do this in its destructor; from the next step on, a failed return
    // leaves it to the destructor.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The picture's own size stands in if SDL can't give the usable bounds.
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int k = WindowScale(usable.w, usable.h);
  std::unique_ptr<Window> w(new Window);
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * k,
                                kScreenHeight * k, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w->window_ == nullptr) {
    say(std::string("no window: SDL could not make it: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, kScreenWidth / 2, kScreenHeight / 2);
  if (SDL_Surface* icon =
          SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
                                             kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(w->window_, icon);
    // SDL keeps its own copy of the icon, and freeing a surface made over existing pixels leaves
    // those pixels alone.
    SDL_FreeSurface(icon);
  }
  w->x11_ = X11Link::Of(w->window_);
  // Only a display that reports its rate can be trusted to have a vertical
  // blank.
  const int rate = DisplayRate(SDL_GetWindowDisplayIndex(w->window_));
  w->refresh_.SetRate(rate, ClockMs());
  // With no rate the renderer is not tried at all, and the surface presenter below is used without
  // a message.
  if (rate > 0) {
    std::string why;
    w->presenter_ = RendererPresenter(w->window_, w->x11_.get(), why);
    if (!why.empty()) say("drawing without the graphics card's renderer: " + why);
  }
  if (!w->presenter_) w->presenter_ = SurfacePresenter(w->window_, w->x11_.get());
  w->picture_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  SDL_StartTextInput();
  return w;
}

Window::~Window() {
  // The presenter holds the raw window pointer, so it goes before the window, and the window
  // before SDL's video.
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Window::PicturePng() const {
  return taken_ ? IndexedPng(picture_.data(), kScreenWidth, kScreenHeight, pc::ShownColours(background_))
                : std::string();
}

void Window::Take(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  // The first picture is copied whole whatever `change` says, since the copy holds only zeros
  // until then.
  if (!taken_) {
    std::memcpy(picture_.data(), pixels, picture_.size());
    dirty_ = kWholePicture;
  } else if (!change.Empty()) {
    const SDL_Rect area{change.x, change.y, change.w, change.h};
    for (int y = area.y; y < area.y + area.h; ++y) {
      const auto from = static_cast<size_t>(y * kScreenWidth + area.x);
      std::memcpy(&picture_[from], pixels + from, static_cast<size_t>(area.w));
    }
    // Changes add up until the next present, as one enclosing rectangle: 20x20 at (10,10) with 8x8
    // at (100,50) gives 98x48 at (10,10). An empty rectangle adds nothing.
    SDL_UnionRect(&dirty_, &area, &dirty_);
  } else if (background == background_) {
    return;  // an unchanged picture costs nothing
  }
  background_ = background;
  taken_ = true;
  fresh_ = true;
}

void Window::Present() {
  const double now = ClockMs();
  // A new background can alter pixels anywhere without any pixel value changing, so the marked
  // part is not enough. The shown background starts at -1, which no background equals, so the
  // first present is whole and fills the colours.
  const bool whole = redraw_ || background_ != shown_background_;
  if (background_ != shown_background_) colours_ = pc::ShownColours(background_);
  presenter_->Present(picture_.data(), colours_, whole ? kWholePicture : dirty_);
  // The time is read again because a synchronised present has just waited. Once the clock rejects
  // that time as a blank, presenting goes over to the timer.
  if (presenter_->Synchronised() && !refresh_.Vblank(ClockMs())) presenter_->StopSynchronising();
  // Counted from the time before the present, so a slow one that runs into the next tick does not
  // cost that tick as well.
  presented_tick_ = refresh_.TickAt(now);
  shown_background_ = background_;
  dirty_ = {0, 0, 0, 0};
  fresh_ = redraw_ = false;
  presented_ = true;
}

bool Window::PresentIfDue(double deadline) {
  if (!Waiting()) return false;
  const double now = ClockMs();
  if (Synchronised()) {
    // Without a recent blank to count from, a full period is assumed, the longest wait. With a
    // blank due at 112 ms, a deadline of 112.5 is refused, as the present may return at 113.
    const double blank = refresh_.VblankRecent(now) ? refresh_.NextTick(now) : now + refresh_.Period();
    if (blank + kBlankReturnMs > deadline) return false;
  } else if (presented_ && now < refresh_.TickTime(presented_tick_ + 1)) {
    return false;
  }
  Present();
  return true;
}

double Window::NextPresentAt() const {
  if (!Waiting() || Synchronised()) return kForever;
  // 0 before the first present, which waits for no tick.
  return presented_ ? refresh_.TickTime(presented_tick_ + 1) : 0;
}

void Window::ToggleFullScreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  // Told at once, without waiting for the size event, so the next present already works out the
  // picture's place anew.
  presenter_->Resized();
  redraw_ = true;
}

void Window::Handle(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      presenter_->Resized();
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED: redraw_ = true; break;
    case SDL_WINDOWEVENT_HIDDEN:
    // Pictures are still taken while hidden, but none counts as waiting; becoming visible again
    // redraws the whole picture.
    case SDL_WINDOWEVENT_MINIMIZED: visible_ = false; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      visible_ = true;
      redraw_ = true;
      break;
    // For this event data1 is the new display's index. Only the clock's rate changes; the
    // presenter chosen at opening stays.
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: refresh_.SetRate(DisplayRate(event.data1), ClockMs()); break;
    default: break;
  }
}

}  // namespace host::sdl
