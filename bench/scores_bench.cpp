// The table of best scores read from score files of 100 to a million lines:
// the time must grow no faster than the number of lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/common/globals.h"
#include "game/scores/scores.h"
#include "host/headless/headless.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

// The headless machine with a key there whenever the table waits for one.
class KeysAlways : public host::HeadlessHost {
 public:
  KeysAlways() : host::HeadlessHost(host::HeadlessOptions{}) {}
  void PollKeys() override { pc::PressKey({'a', 30}); }
  void WaitForKeys() override { pc::PressKey({'a', 30}); }
};

// A working directory with "wyniki.ini" of `lines` lines, each a score of 0
// to 40 (or, rising, each higher than the one before, so that every line
// past the 100th displaces a held value).
class ScoreFileDir {
 public:
  ScoreFileDir(int64_t lines, bool rising) {
    char name[] = "/tmp/peltravonix-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    dir_ = name;
    std::ofstream out(dir_ / "wyniki.ini", std::ios::binary);
    uint32_t r = 12345;
    for (int64_t i = 0; i < lines; ++i) {
      r = r * 1103515245u + 12345u;
      out << (rising ? i % 32768 : (r >> 16) % 41) << "\r\n";
    }
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScoreFileDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_, old_;
};

void Table(benchmark::State& state, bool rising) {
  ScoreFileDir dir(state.range(0), rising);
  KeysAlways host;
  pc::Boot(host);
  ResetGlobals();
  pc::InitGraph(GraphDriver, GraphMode, "");
  for (auto _ : state) {
    pc::Assign(ScoreFile, "wyniki.ini");
    ShowHighScores();
  }
  pc::PowerOff();
  state.SetComplexityN(state.range(0));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ShowHighScores(benchmark::State& state) { Table(state, false); }
void BM_ShowHighScoresRising(benchmark::State& state) { Table(state, true); }

// clang-format off
BENCHMARK(BM_ShowHighScores)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ShowHighScoresRising)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

}  // namespace
