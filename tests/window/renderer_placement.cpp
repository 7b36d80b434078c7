// SDL's OpenGL renderer in a window whose full screen was asked for and not
// granted (an X server without a window manager): SDL takes the window for
// the screen's size, the window keeps its own. The picture's rectangle is
// filled in red where RendererPictureArea puts it, the rest cleared to black,
// and "WINDOW_X WINDOW_Y WIDTH HEIGHT SDL_WIDTH SDL_HEIGHT" printed once it
// is up, for a test to look at the screen; the program ends when its
// standard input does. 77: no OpenGL renderer here.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/sdl/geometry.h"

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 77;
  SDL_Window* window = SDL_CreateWindow("placement", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  SDL_RendererInfo info{};
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name) != "opengl" ||
      !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) {
    return 77;
  }
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Event event;
  auto draw = [&](const SDL_Rect& area) {
    while (SDL_PollEvent(&event)) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    SDL_RenderFillRect(renderer, &area);
    SDL_RenderPresent(renderer);
  };
  for (int i = 0; i < 20; ++i) {
    draw({0, 0, 0, 0});
    SDL_Delay(20);
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  XWindowAttributes real{};
  XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &real);
  const SDL_Rect area = host::sdl::RendererPictureArea(h, real.width, real.height);
  for (int i = 0; i < 10; ++i) {
    draw(area);
    SDL_Delay(20);
  }
  std::printf("%d %d %d %d %d %d\n", real.x, real.y, real.width, real.height, w, h);
  std::fflush(stdout);
  std::string rest;
  std::getline(std::cin, rest);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
