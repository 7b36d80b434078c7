// How long the picture's heavy operations take: a whole frame turned into
// the displayed colours, a flood fill of the whole screen, and putting each
// sprite size by copy and by exclusive-or.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/headless/headless.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/palette.h"

namespace {

// The machine powered on with graphics open, for one benchmark.
class Screen {
 public:
  Screen() : host_(host::HeadlessOptions{}) {
    pc::Boot(host_);
    int16_t driver = 0, mode = 0;
    pc::InitGraph(driver, mode, "");
  }
  ~Screen() { pc::PowerOff(); }

 private:
  host::HeadlessHost host_;
};

// Stripes of every colour, so no value dominates.
void BusyPicture() {
  for (int16_t i = 0; i < 480; ++i) {
    pc::SetColor(static_cast<uint16_t>(i % 16));
    pc::Line(0, i, 639, static_cast<int16_t>(479 - i));
  }
}

void BM_PictureToRgb(benchmark::State& state) {
  Screen screen;
  BusyPicture();
  std::vector<uint32_t> rgb(640 * 480);
  for (auto _ : state) {
    pc::PictureToRgb(pc::Pixels(), 9, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // items: frames
}
BENCHMARK(BM_PictureToRgb);

void BM_FloodFillWholeScreen(benchmark::State& state) {
  Screen screen;
  uint16_t c = 1;
  for (auto _ : state) {
    pc::SetFillStyle(pc::SolidFill, c);
    pc::FloodFill(320, 240, 15);
    c = c % 14 + 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);  // items: pixels
}
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMicrosecond);

// Arguments: width, height, mode.
void BM_PutImage(benchmark::State& state) {
  Screen screen;
  BusyPicture();
  const auto w = static_cast<int16_t>(state.range(0));
  const auto h = static_cast<int16_t>(state.range(1));
  const auto mode = static_cast<uint16_t>(state.range(2));
  std::vector<uint8_t> block(pc::ImageSize(0, 0, w - 1, h - 1));
  pc::GetImage(100, 100, 100 + w - 1, 100 + h - 1, block.data());
  int16_t x = 0;
  for (auto _ : state) {
    pc::PutImage(x, 300, block.data(), mode);
    x = static_cast<int16_t>((x + 7) % 600);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutImage)
    ->ArgNames({"w", "h", "mode"})
    ->Args({15, 10, pc::CopyPut})
    ->Args({15, 10, pc::XorPut})
    ->Args({5, 5, pc::CopyPut})
    ->Args({5, 5, pc::XorPut})
    ->Args({10, 10, pc::CopyPut})
    ->Args({10, 10, pc::XorPut});

}  // namespace
