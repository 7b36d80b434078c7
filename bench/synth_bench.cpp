// What the speaker's synthesiser costs per second of sound at the pitches the
// game plays: 19 Hz (the lowest the speaker sounds, which the computer's aim
// display reaches at low powers), 100 Hz, 1 200 Hz and 19 000 Hz, beside
// silence as the baseline. Items are samples; at 48 000 samples a second of
// sound, the share of a core is 48 000 / (items per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/synth.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kCallback = 480;  // one 10 ms sound card callback

// Argument: the pitch in hertz; 0 is silence.
void BM_SpeakerSynth(benchmark::State& state) {
  pc::SpeakerSynth synth(kRate);
  synth.SetPitch(static_cast<double>(state.range(0)));
  std::vector<int16_t> out(kCallback);
  for (auto _ : state) {
    synth.Render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCallback));
}
BENCHMARK(BM_SpeakerSynth)->ArgName("hz")->Arg(0)->Arg(19)->Arg(100)->Arg(1200)->Arg(19000);

}  // namespace
