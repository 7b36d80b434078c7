// A small SDL2 program that the Windows tests run under Wine (and, built for
// Linux, beside it): it opens a 640x480 window titled "PELTRAVONIX probe"
// showing the 16 colours of the palette as upright bars 40 pixels wide, then
//   writes to standard output, in binary, the bytes of kOutput (line ends
//     and a Ctrl-Z that a text-mode output would change), and "probe\n" to
//     standard error;
//   with --tone HZ MS, plays a square wave of HZ Hz (16-bit mono, 48 kHz,
//     amplitude 8000) for exactly MS milliseconds of samples, silence before
//     and after;
//   waits for a key (exit code 7), closing the window (exit code 0), or with
//     --exit-after-tone the tone's end (exit code 0).
// A failure of SDL is reported on standard error with exit code 1.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/palette.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kRate = 48000;
constexpr int16_t kAmplitude = 8000;
constexpr char kOutput[] = "line\nwindows line\r\nend of text \x1a after it\n";

struct Tone {
  int64_t half_period = 0;  // samples of each half of the square wave
  int64_t length = 0;       // samples of the whole tone
  int64_t lead = 0;         // samples of silence before it
  int64_t done = 0;         // samples rendered so far
  std::atomic<bool> over{false};
};

void Render(void* data, Uint8* stream, int bytes) {
  auto& tone = *static_cast<Tone*>(data);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < bytes / 2; ++i, ++tone.done) {
    const int64_t at = tone.done - tone.lead;
    const bool sounding = at >= 0 && at < tone.length;
    samples[i] = sounding ? ((at / tone.half_period) % 2 == 0 ? kAmplitude : -kAmplitude) : int16_t{0};
  }
  // A whole buffer of silence after the tone: its last sample is out.
  if (tone.done - bytes / 2 > tone.lead + tone.length) tone.over = true;
}

int Fail(const char* what) {
  std::fprintf(stderr, "probe: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int tone_hz = 0, tone_ms = 0;
  bool exit_after_tone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--tone" && i + 2 < argc) {
      tone_hz = std::atoi(argv[i + 1]);
      tone_ms = std::atoi(argv[i + 2]);
      i += 2;
    } else if (arg == "--exit-after-tone") {
      exit_after_tone = true;
    } else {
      std::fprintf(stderr, "usage: sdl_probe [--tone HZ MS [--exit-after-tone]]\n");
      return 64;
    }
  }
  if (tone_hz <= 0 || tone_ms <= 0) exit_after_tone = false;

  if (SDL_Init(SDL_INIT_VIDEO | (tone_hz > 0 ? SDL_INIT_AUDIO : 0)) != 0) return Fail("SDL_Init");
  SDL_Window* window = SDL_CreateWindow("PELTRAVONIX probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                        kHeight, SDL_WINDOW_SHOWN);
  if (window == nullptr) return Fail("SDL_CreateWindow");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return Fail("SDL_GetWindowSurface");
  for (int bar = 0; bar < 16; ++bar) {
    const uint32_t rgb = pc::kPalette[bar];
    const SDL_Rect rect{bar * kWidth / 16, 0, kWidth / 16, kHeight};
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  }
  if (SDL_UpdateWindowSurface(window) != 0) return Fail("SDL_UpdateWindowSurface");

#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::fwrite(kOutput, 1, sizeof kOutput - 1, stdout);
  std::fflush(stdout);
  std::fputs("probe\n", stderr);

  Tone tone;
  SDL_AudioDeviceID device = 0;
  if (tone_hz > 0) {
    tone.half_period = kRate / (2 * tone_hz);
    tone.length = static_cast<int64_t>(tone_ms) * kRate / 1000;
    tone.lead = kRate / 10;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Render;
    want.userdata = &tone;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return Fail("SDL_OpenAudioDevice");
    SDL_PauseAudioDevice(device, 0);
  }

  int code = -1;
  while (code < 0) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 10) != 0) {
      if (event.type == SDL_KEYDOWN) code = 7;
      if (event.type == SDL_QUIT) code = 0;
      // Shown again after an expose.
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        SDL_UpdateWindowSurface(window);
    }
    if (exit_after_tone && tone.over) code = 0;
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}
