// One of the desktop host's two presenters showing a picture in a window of
// a given size, for a test to look at the screen:
//
//   presenter_scaling renderer|surface PICTURE.png WIDTH HEIGHT [PRESENTS]
//
// PICTURE.png is a 640x480 indexed PNG (a replay tool's shot). The window is
// made at the screen's top-left corner and its X link taken before the
// presenter, as the game's window does; the picture is presented in it until
// it stands, and "WINDOW_X WINDOW_Y WIDTH HEIGHT" printed; the program ends
// when its standard input does. With PRESENTS, the whole picture is then
// presented that many times and "present MEAN_MS" printed (a measurement,
// for the figures of the presenters' cost; it ends without waiting). 77: there is no such presenter here (the
// renderer needs OpenGL that waits for the vertical blank).
#include <SDL.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/presenter.h"
#include "host/sdl/x11.h"
#include "platform/host.h"
#include "tests/support/png.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: presenter_scaling renderer|surface PICTURE.png WIDTH HEIGHT [PRESENTS]\n");
    return 64;
  }
  const std::string kind = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test_support::PngFile png;
  if (!test_support::DecodePng(bytes, png) || png.width != host::kScreenWidth || png.height != host::kScreenHeight ||
      png.palette.size() != 16) {
    std::fprintf(stderr, "%s is not a 640x480 picture of 16 colours\n", argv[2]);
    return 64;
  }
  std::vector<uint8_t> pixels;
  for (const auto& row : png.rows) pixels.insert(pixels.end(), row.begin(), row.end());
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = png.palette[i];

  // As the game's window does: the X server's errors said, not fatal.
  host::sdl::LogXErrors();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 77;
  SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, std::stoi(argv[3]), std::stoi(argv[4]), 0);
  if (window == nullptr) return 77;
  const std::unique_ptr<host::sdl::X11Link> x11 = host::sdl::X11Link::Of(window);
  std::unique_ptr<host::sdl::Presenter> presenter;
  if (kind == "renderer") {
    std::string why;
    presenter = host::sdl::RendererPresenter(window, x11.get(), why);
  } else {
    presenter = host::sdl::SurfacePresenter(window, x11.get());
  }
  if (!presenter) return 77;
  for (int i = 0; i < 30; ++i) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    presenter->Resized();
    presenter->Present(pixels.data(), colours, {0, 0, host::kScreenWidth, host::kScreenHeight});
    SDL_Delay(20);
  }
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  std::printf("%d %d %d %d\n", x, y, w, h);
  std::fflush(stdout);
  if (argc == 6) {
    const int presents = std::stoi(argv[5]);
    const uint64_t start = SDL_GetPerformanceCounter();
    for (int i = 0; i < presents; ++i) {
      presenter->Present(pixels.data(), colours, {0, 0, host::kScreenWidth, host::kScreenHeight});
    }
    const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000 /
                      static_cast<double>(SDL_GetPerformanceFrequency()) / presents;
    std::printf("present %.3f\n", ms);
  } else {
    std::string rest;
    std::getline(std::cin, rest);
  }
  presenter.reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
