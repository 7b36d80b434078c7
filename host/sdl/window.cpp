#include "host/sdl/window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/sdl/clock.h"
#include "host/sdl/geometry.h"
#include "host/sdl/window_icon.h"
#include "platform/host.h"
#include "platform/palette.h"

namespace host::sdl {
namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;
constexpr SDL_Rect kWholePicture{0, 0, kScreenWidth, kScreenHeight};
constexpr double kForever = 1e300;
// With real synchronisation a picture is handed over this long before the
// vertical blank it is meant for, so that it stands as late as possible.
constexpr double kVsyncLeadMs = 2;
// Synchronisation is trusted once this many frame intervals have kept the
// reported rate.
constexpr size_t kVsyncSamples = 30;

double RefreshPeriod(int refresh_rate) { return refresh_rate > 0 ? 1000.0 / refresh_rate : kFramePeriodMs; }

// Xlib's default answer to an error from the X server ends the process. An
// error about a request the server no longer needs (a window already gone)
// is written to standard error instead, and the program goes on. Set before
// SDL starts its X driver, which keeps the handler it finds and gives it
// back when it ends; Xlib stays loaded for it.
int LogXError(Display* display, XErrorEvent* error) {
  using GetErrorText = int (*)(Display*, int, char*, int);
  static const auto get_text = reinterpret_cast<GetErrorText>(dlsym(RTLD_DEFAULT, "XGetErrorText"));
  char text[160] = "";
  if (get_text != nullptr) get_text(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
  return 0;
}

void* Xlib() {
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY);
  return xlib;
}

// The size the X server really gave the window. Without a window manager a
// request for full screen is never granted, yet SDL takes the screen's size
// for the window's: a picture placed from that would be shifted and cut off.
bool XWindowSize(Display* display, ::Window window, int& w, int& h) {
  using GetAttributes = int (*)(Display*, ::Window, XWindowAttributes*);
  static const auto get =
      Xlib() == nullptr ? nullptr : reinterpret_cast<GetAttributes>(dlsym(Xlib(), "XGetWindowAttributes"));
  XWindowAttributes attributes{};
  if (display == nullptr || get == nullptr || get(display, window, &attributes) == 0) return false;
  w = attributes.width;
  h = attributes.height;
  return true;
}

void LogXErrors() {
  if (Xlib() == nullptr) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(Xlib(), "XSetErrorHandler"))) set(LogXError);
}

}  // namespace

// Puts the picture into the window.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // The window's size changed: the next Present draws everything anew.
  virtual void Resized() = 0;
  // Shows the picture (640x480 pixel values, each showing colours[value] as
  // 0xRRGGBB), of which `dirty` changed since the last Present.
  virtual void Present(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, SDL_Rect dirty) = 0;
  virtual void StopVsync() {}
};

namespace {

// The window's own framebuffer (shared memory with the X server): only the
// part of the window that changed is drawn and sent, which keeps a moving
// shell nearly free.
class SurfacePresenter : public Presenter {
 public:
  // On X, `display` and `x_window` tell the window's real size.
  SurfacePresenter(SDL_Window* window, Display* display, ::Window x_window)
      : window_(window), display_(display), x_window_(x_window) {}

  void Resized() override { whole_ = true; }

  void Present(const uint8_t* pixels, const std::array<uint32_t, 16>& colours, SDL_Rect dirty) override {
    if (whole_) {
      surface_ = SDL_GetWindowSurface(window_);
      if (surface_ == nullptr) return;
      // SDL's surface has the size SDL believes the window has; only the
      // part of it the window really has is seen.
      int w = surface_->w, h = surface_->h, real_w = 0, real_h = 0;
      if (XWindowSize(display_, x_window_, real_w, real_h)) {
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
    if (out.w > 0 && out.h > 0) {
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

  SDL_Window* window_;
  Display* display_;
  ::Window x_window_;
  SDL_Surface* surface_ = nullptr;
  bool whole_ = true;
  SDL_Rect area_{};
  std::vector<int> cols_, rows_;
};

// A renderer of the graphics card, synchronised with the vertical blank.
class RendererPresenter : public Presenter {
 public:
  // On X, `display` and `x_window` tell the window's real size.
  RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture, Display* display, ::Window x_window)
      : renderer_(renderer), texture_(texture), display_(display), x_window_(x_window), rgb_(kPixels) {}
  ~RendererPresenter() override {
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
      XWindowSize(display_, x_window_, real_w, real_h);
      area_ = RendererPictureArea(h, real_w, real_h);
      placed_ = true;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &area_);
    SDL_RenderPresent(renderer_);
  }

  void StopVsync() override { SDL_RenderSetVSync(renderer_, 0); }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  Display* display_;
  ::Window x_window_;
  std::vector<uint32_t> rgb_;
  SDL_Rect area_{};
  bool placed_ = false;  // area_ stands for the window's present size
};

}  // namespace

Window::Window(Inbox& inbox, Speaker& speaker) : inbox_(inbox), speaker_(speaker) {}

Window::~Window() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (opened_) PushWake();
  changed_.notify_all();
  thread_.join();
}

bool Window::Open(const std::string& title) {
  thread_ = std::thread(&Window::Run, this, title);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return start_done_; });
  return opened_;
}

int64_t Window::TickAt(double t) const {
  return anchor_tick_ + static_cast<int64_t>(std::floor((t - anchor_time_) / period_));
}

double Window::TickTime(int64_t k) const { return anchor_time_ + static_cast<double>(k - anchor_tick_) * period_; }

// SDL wakes a thread that waits in SDL_WaitEvent by sending a message, over
// a second connection to the X server, to the window it waits on. Sent from
// this thread while the window thread, woken by something else, destroyed
// the window, that message reached the server after the window was gone: an
// X error that ended the process. On X the window thread therefore waits on
// the X connection and a wake-up counter of its own, and a wake-up never
// goes through the X server. Elsewhere SDL's wake-up is used, and never
// once the window is going.
void Window::PushWake() {
  std::lock_guard lock(wake_mutex_);
  if (window_going_) return;
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    return;
  }
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

// The window thread: waits up to `ms` milliseconds (forever when negative)
// for a desktop event or a wake-up, and handles what came.
void Window::WaitForEvents(int ms) {
  SDL_Event event;
  if (x_fd_ < 0) {
    if (ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms)) Handle(event);
    return;
  }
  // Whatever Xlib has already read is in SDL's queue after a pump.
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  pollfd fds[2] = {{x_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  if (::poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN)) {
    uint64_t count;
    (void)!::read(wake_fd_, &count, sizeof count);
  }
}

void Window::WakeBefore(double t) {
  if (wake_at_ <= t) return;
  wake_at_ = t;
  PushWake();
}

void Window::Show(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  std::lock_guard lock(mutex_);
  const bool first = current_.generation == 0;
  if (!first && change.Empty() && current_.background == background) return;
  const double now = ClockMs();
  const bool vsync = VsyncNow();
  if (!vsync) {
    // The picture being replaced stood at the tick just passed; if that tick
    // has not been shown yet, it is kept for it, and the new one starts as
    // a copy of it.
    const int64_t k = TickAt(now);
    if (TickAt(current_.published) < k && shown_tick_ < k) {
      std::swap(latched_, current_);
      current_.pixels = latched_.pixels;
      current_.dirty = latched_.dirty;
    }
  }
  if (first) {
    current_.pixels.assign(pixels, pixels + kPixels);
    current_.dirty = kWholePicture;
  } else {
    const SDL_Rect area{change.x, change.y, change.w, change.h};
    for (int y = area.y; y < area.y + area.h; ++y) {
      std::memcpy(&current_.pixels[static_cast<size_t>(y * kScreenWidth + area.x)], pixels + y * kScreenWidth + area.x,
                  static_cast<size_t>(area.w));
    }
    SDL_UnionRect(&current_.dirty, &area, &current_.dirty);
  }
  current_.background = background;
  current_.published = now;
  current_.generation = std::max(current_.generation, latched_.generation) + 1;
  WakeBefore(vsync ? now : TickTime(TickAt(now) + 1));
}

void Window::WaitVerticalBlank() {
  std::unique_lock lock(mutex_);
  double now = ClockMs();
  // A display that stops answering is waited for three frames at most.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<int64_t>(3000 * period_));
  if (VsyncNow()) {
    // Wait for a present that begins after this call, so that it shows the
    // picture just published.
    const uint64_t needed = selected_ + 1;
    wanted_ = std::max(wanted_, needed);
    WakeBefore(now);
    const bool shown = changed_.wait_until(lock, limit, [&] { return completed_ >= needed || !VsyncNow(); });
    if (shown && completed_ >= needed) return;
    now = ClockMs();
  } else if (visible_ && presented_ < current_.generation) {
    // The picture just published goes up at the next tick: the wait returns
    // once it is on the screen.
    const uint64_t picture = current_.generation;
    const bool shown =
        changed_.wait_until(lock, limit, [&] { return presented_ >= picture || !visible_ || VsyncNow(); });
    if (shown && presented_ >= picture) return;
    now = ClockMs();
  }
  // Nothing new to show: the wait ends at the next tick.
  const double tick = TickTime(TickAt(now) + 1);
  lock.unlock();
  SleepUntilMs(tick);
}

bool Window::Start(const std::string& title) {
  LogXErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int k = WindowScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * k,
                             kScreenHeight * k, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  if (SDL_Surface* icon =
          SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
                                             kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  Display* x_display = nullptr;
  ::Window x_window = 0;
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    x_display = wm.info.x11.display;
    x_window = wm.info.x11.window;
    std::lock_guard lock(wake_mutex_);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ >= 0) x_fd_ = ConnectionNumber(wm.info.x11.display);
  }

  SDL_DisplayMode mode{};
  int refresh = 0;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0) {
    refresh = mode.refresh_rate;
  }
  // Only a display that reports its rate can be trusted to have a vertical
  // blank; SDL imitates synchronisation with sleeps where it has none.
  if (refresh > 0) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info{};
    SDL_Texture* texture = nullptr;
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
        (info.flags & SDL_RENDERER_PRESENTVSYNC) && std::strcmp(info.name, "software") != 0) {
      texture =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    }
    if (texture != nullptr) {
      presenter_ = std::make_unique<RendererPresenter>(renderer, texture, x_display, x_window);
    } else if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
  }
  if (!presenter_) presenter_ = std::make_unique<SurfacePresenter>(window_, x_display, x_window);
  shown_.pixels.assign(kPixels, 0);
  SDL_StartTextInput();

  std::lock_guard lock(mutex_);
  period_ = RefreshPeriod(refresh);
  vsync_ = presenter_ && dynamic_cast<RendererPresenter*>(presenter_.get()) != nullptr;
  return true;
}

void Window::Finish() {
  {
    std::lock_guard lock(wake_mutex_);
    window_going_ = true;
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = x_fd_ = -1;
  }
  presenter_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Run(std::string title) {
  const bool ok = Start(title);
  {
    std::lock_guard lock(mutex_);
    opened_ = ok;
    start_done_ = true;
  }
  changed_.notify_all();
  if (!ok) return;

  SDL_Event event;
  for (;;) {
    while (SDL_PollEvent(&event)) Handle(event);

    std::unique_lock lock(mutex_);
    if (stop_) break;
    const double now = ClockMs();
    double wake = kForever;
    // A frame to put on the screen now; before the program's first picture
    // (generation 0) the window stays black.
    Frame* show = nullptr;
    if (!visible_) {
      // Nothing is seen; the window thread looks again when it is shown.
    } else if (vsync_) {
      const bool waited_for = selected_ < wanted_;
      if (current_.generation != 0 && (redraw_ || waited_for || current_.generation != shown_.generation)) {
        const bool recent = now - last_vblank_ < 1000;
        const double due = recent ? TickTime(TickAt(now) + 1) - kVsyncLeadMs : now;
        if (redraw_ || waited_for || now >= due) {
          show = &current_;
        } else {
          wake = due;
        }
      }
    } else {
      const int64_t k = TickAt(now);
      if (k > shown_tick_) {
        Frame& standing = current_.published <= TickTime(k) ? current_ : latched_;
        shown_tick_ = k;
        if (standing.generation != 0 && (redraw_ || standing.generation != shown_.generation)) show = &standing;
      } else if (redraw_ && shown_.generation != 0) {
        show = &shown_;
      }
      if (show == nullptr && current_.generation != shown_.generation) wake = TickTime(k + 1);
    }

    if (show != nullptr) {
      // Only the part that changed is taken over and drawn.
      const bool whole = redraw_ || show->background != shown_.background || shown_.generation == 0;
      redraw_ = false;
      SDL_Rect dirty = kWholePicture;
      if (show != &shown_) {
        if (!whole) dirty = show->dirty;
        for (int y = dirty.y; y < dirty.y + dirty.h; ++y) {
          const auto from = static_cast<size_t>(y * kScreenWidth + dirty.x);
          std::memcpy(&shown_.pixels[from], &show->pixels[from], static_cast<size_t>(dirty.w));
        }
        shown_.background = show->background;
        shown_.generation = show->generation;
        // The frame shown now stands on the screen; the other may differ
        // from it wherever the screen just changed.
        Frame& other = show == &current_ ? latched_ : current_;
        SDL_UnionRect(&other.dirty, &dirty, &other.dirty);
        show->dirty = {0, 0, 0, 0};
      }
      const uint64_t id = vsync_ ? ++selected_ : 0;
      const bool vsync = vsync_;
      lock.unlock();
      if (colours_background_ != shown_.background) {
        colours_ = pc::ShownColours(shown_.background);
        colours_background_ = shown_.background;
      }
      presenter_->Present(shown_.pixels.data(), colours_, dirty);
      const double returned = ClockMs();
      lock.lock();
      if (vsync) {
        CheckVsync(returned);
        completed_ = id;
      }
      presented_ = std::max(presented_, shown_.generation);
      lock.unlock();
      changed_.notify_all();
      // Opening the sound device can take a while; with the first picture
      // up, the screen has nothing to wait for.
      speaker_.Open();
      continue;
    }

    wake_at_ = wake;
    lock.unlock();
    WaitForEvents(wake >= kForever ? -1 : std::max(static_cast<int>(std::ceil(wake - now)), 1));
  }
  Finish();
  // SDL keeps data for each thread that calls it; one it did not start
  // hands it back itself.
  SDL_TLSCleanup();
}

// With mutex_ held, after a synchronised present returned.
void Window::CheckVsync(double returned) {
  const double interval = returned - last_vblank_;
  last_vblank_ = returned;
  anchor_tick_ = TickAt(returned + period_ / 2);
  anchor_time_ = returned;
  if (vsync_checked_ || interval > 1.5 * period_) return;
  vsync_intervals_.push_back(interval);
  if (vsync_intervals_.size() < kVsyncSamples) return;
  vsync_checked_ = true;
  double sum = 0;
  for (double d : vsync_intervals_) sum += d;
  // Presents that don't wait, or wait by another clock than the display's,
  // are no vertical blank: the steady timer takes over.
  if (std::fabs(sum / static_cast<double>(vsync_intervals_.size()) - period_) > 0.02 * period_) {
    vsync_ = false;
    presenter_->StopVsync();
  }
}

void Window::ToggleFullScreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  presenter_->Resized();
  redraw_ = true;
}

void Window::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: inbox_.Quit("the window was closed", 1); break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: inbox_.Quit("the window was closed", 1); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          presenter_->Resized();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED: redraw_ = true; break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: {
          std::lock_guard lock(mutex_);
          visible_ = false;
          break;
        }
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
          std::lock_guard lock(mutex_);
          visible_ = true;
          redraw_ = true;
          break;
        }
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
          SDL_DisplayMode mode{};
          if (SDL_GetCurrentDisplayMode(event.window.data1, &mode) != 0) break;
          std::lock_guard lock(mutex_);
          const double now = ClockMs();
          anchor_tick_ = TickAt(now);
          anchor_time_ = TickTime(anchor_tick_);
          period_ = RefreshPeriod(mode.refresh_rate);
          break;
        }
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const KeyAction action = keys_.KeyDown(event.key.keysym, event.key.repeat != 0);
      if (action.kind == KeyAction::Key) inbox_.Key(action.key);
      if (action.kind == KeyAction::ToggleFullScreen) ToggleFullScreen();
      break;
    }
    case SDL_KEYUP: keys_.KeyUp(); break;
    case SDL_MOUSEBUTTONDOWN: inbox_.Click(); break;
    case SDL_TEXTINPUT:
      for (const pc::KeyStroke& key : keys_.Text(event.text.text)) inbox_.Key(key);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: redraw_ = true; break;
    default: break;
  }
}

}  // namespace host::sdl
