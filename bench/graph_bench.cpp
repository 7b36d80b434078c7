// How long the picture's heavy operations take: a whole frame turned into
// the displayed colours, the per-frame path of a shell's step and of a whole
// new picture on the headless host, a flood fill of the whole screen, and
// putting each sprite size by copy and by exclusive-or; and what the
// lightest operations cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/headless/headless.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/palette.h"

namespace {

// The machine powered on with graphics open, for one benchmark.
class Screen {
 public:
  Screen() : host_(Options()) {
    pc::Boot(host_);
    int16_t driver = 0, mode = 0;
    pc::InitGraph(driver, mode, "");
  }
  ~Screen() { pc::PowerOff(); }

 private:
  // The machine's clock never reaches its limit, however many frames pass.
  static host::HeadlessOptions Options() {
    host::HeadlessOptions options;
    options.limit_ms = 1e300;
    return options;
  }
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

// The per-frame path on the headless host: a shell's flight step (the shell
// put, the retrace wait that publishes the picture, the shell taken away),
// and a frame whose whole picture changed, its background colour.
void BM_FrameShellStep(benchmark::State& state) {
  Screen screen;
  BusyPicture();
  std::vector<uint8_t> shell(pc::ImageSize(0, 0, 4, 4));
  pc::GetImage(300, 220, 304, 224, shell.data());
  int16_t x = 0;
  for (auto _ : state) {
    pc::PutImage(x, 300, shell.data(), pc::XorPut);
    pc::WaitVerticalBlank();
    pc::PutImage(x, 300, shell.data(), pc::XorPut);
    x = static_cast<int16_t>((x + 3) % 600);
  }
  state.SetItemsProcessed(state.iterations());  // items: frames
}
BENCHMARK(BM_FrameShellStep);

void BM_FrameWholePicture(benchmark::State& state) {
  Screen screen;
  BusyPicture();
  uint16_t c = 1;
  for (auto _ : state) {
    pc::SetBkColor(c);
    pc::WaitVerticalBlank();
    c = c % 2 + 1;
  }
  state.SetItemsProcessed(state.iterations());  // items: frames
}
BENCHMARK(BM_FrameWholePicture);

// Operations that do next to nothing but set the drawing state: what every
// platform operation costs on its way in (counted, traced when a trace is
// kept, and here none is). Items: operations.
void BM_DrawingStateCalls(benchmark::State& state) {
  Screen screen;
  int16_t x = 0;
  for (auto _ : state) {
    pc::SetColor(static_cast<uint16_t>(x & 15));
    pc::SetWriteMode(static_cast<int16_t>(x & 1));
    pc::MoveTo(x, 100);
    x = static_cast<int16_t>((x + 1) % 600);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_DrawingStateCalls);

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
