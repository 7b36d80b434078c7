// The smallest page that does the game page's first step: a WebAssembly
// program that draws one 640x480 picture on a canvas as soon as it starts.
// bench/web_first_picture.mjs builds it with the game's emscripten and
// loads it beside the game.
#include <emscripten.h>

#include <cstdint>
#include <vector>

// clang-format off
EM_JS(void, show, (const uint8_t* rgba), {
  const canvas = document.getElementById('screen');
  const screen = canvas.getContext('2d', { alpha: false });
  const image = screen.createImageData(640, 480);
  image.data.set(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
  screen.putImageData(image, 0, 0);
  window.firstPicture = performance.now();
  // The frame that shows it, as the game's page lays itself out in it.
  requestAnimationFrame(() => { window.firstFrame = performance.now(); });
});
// clang-format on

int main() {
  std::vector<uint8_t> rgba(640 * 480 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 0x55;
    rgba[i + 1] = 0x55;
    rgba[i + 2] = 0xFF;
    rgba[i + 3] = 0xFF;
  }
  show(rgba.data());
  return 0;
}
