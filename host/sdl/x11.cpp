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

class XlibLink : public X11Link {
 public:
  XlibLink(Display* display, ::Window window) : display_(display), window_(window) {}

  bool Size(int& w, int& h) const override {
    static const auto get = XlibFunction<int (*)(Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    XWindowAttributes attributes{};
    if (get == nullptr || get(display_, window_, &attributes) == 0) return false;
    w = attributes.width;
    h = attributes.height;
    return true;
  }

  int Descriptor() const override { return ConnectionNumber(display_); }

 private:
  Display* display_;
  ::Window window_;
};

}  // namespace

std::unique_ptr<X11Link> X11Link::Of(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
  return std::make_unique<XlibLink>(wm.info.x11.display, wm.info.x11.window);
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
