#include "host/sdl/x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace host::sdl {
namespace {

// Xlib as SDL loaded it: the game links no X library of its own.
void* Xlib() {
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY);
  return xlib;
}

template <typename Function>
Function XlibFunction(const char* name) {
  return Xlib() == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(Xlib(), name));
}

// Xlib's default answer to an error from the X server ends the process. An
// error about a request the server no longer needs (a window already gone)
// is written to standard error instead, and the program goes on.
int LogXError(Display* display, XErrorEvent* error) {
  static const auto get_text = XlibFunction<int (*)(Display*, int, char*, int)>("XGetErrorText");
  char text[160] = "";
  if (get_text != nullptr) get_text(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
  return 0;
}

// The window's X window, asked of SDL each time: making an OpenGL renderer
// for a window that SDL did not make for OpenGL makes its X window anew.
bool XWindowOf(SDL_Window* window, Display*& display, ::Window& x_window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  display = wm.info.x11.display;
  x_window = wm.info.x11.window;
  return true;
}

class XlibLink : public X11Link {
 public:
  XlibLink(Display* display, SDL_Window* window) : display_(display), window_(window) {}

  bool Size(int& w, int& h) const override {
    static const auto get = XlibFunction<int (*)(Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    Display* display = nullptr;
    ::Window x_window = 0;
    XWindowAttributes attributes{};
    if (get == nullptr || !XWindowOf(window_, display, x_window) || get(display, x_window, &attributes) == 0) {
      return false;
    }
    w = attributes.width;
    h = attributes.height;
    return true;
  }

  int Descriptor() const override { return ConnectionNumber(display_); }

 private:
  Display* display_;
  SDL_Window* window_;
};

}  // namespace

std::unique_ptr<X11Link> X11Link::Of(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (!XWindowOf(window, display, x_window)) return nullptr;
  return std::make_unique<XlibLink>(display, window);
}

// SDL's X driver keeps the handler it finds and gives it back when it ends;
// Xlib stays loaded for it.
void LogXErrors() {
  if (auto set = XlibFunction<XErrorHandler (*)(XErrorHandler)>("XSetErrorHandler")) set(LogXError);
}

}  // namespace host::sdl

#else

namespace host::sdl {

std::unique_ptr<X11Link> X11Link::Of(SDL_Window* /*window*/) { return nullptr; }

void LogXErrors() {}

}  // namespace host::sdl

#endif
