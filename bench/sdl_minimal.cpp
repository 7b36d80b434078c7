// The smallest SDL program that opens the game's window and draws one
// picture: the window the game opens (its title, its size on the desktop,
// centred, resizable), filled with the title's light blue, shown once; then
// it waits until it is closed. sdl_first_picture starts it beside the game.
#include <SDL.h>

#include <cstdio>

#include "host/sdl/geometry.h"

int main(int, char**) {
  // The window's framebuffer straight to the X server, as the game draws it:
  // without this SDL first tries an OpenGL context, a tenth of a second.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int k = host::sdl::WindowScale(usable.w, usable.h);
  SDL_Window* window = SDL_CreateWindow("PELTRAVONIX 1.01", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * k,
                                        480 * k, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "sdl_minimal: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x55, 0x55, 0xFF));
  SDL_UpdateWindowSurface(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
  }
  SDL_Quit();
  return 0;
}
