// How long one pass of the title animation lasts in a real window, against
// the pass's nominal length with each step's own work (as measured between
// the waits) and against its waits alone, and (edition 1.01) how many display
// frames the steps missed. Run under a virtual X server:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/title_timing-1.01 [passes]
//
// Each pass has exactly one blast, so the time from one blast's first tone to
// the next is one whole pass. The title runs on the desktop host through a
// host that hands every call on and notes the times it needs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/relay_host.h"
#include "game/common/globals.h"
#include "game/common/pacing.h"
#include "game/screens/sprites.h"
#include "game/screens/title.h"
#include "host/sdl/sdl_host.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

class Recorder : public bench::RelayHost {
 public:
  Recorder(host::Host& inner, size_t passes) : RelayHost(inner), passes_(passes) {}

  void SleepUntilMs(double t) override {
    Entered();
    RelayHost::SleepUntilMs(t);
    returned_ = Inner().NowMs();
  }
  void WaitVerticalBlank() override {
    Entered();
    RelayHost::WaitVerticalBlank();
    returned_ = Inner().NowMs();
    frames_.push_back(returned_);
  }
  // One blast more than passes measured: then the title is told to stop.
  void PollKeys() override {
    if (blasts_.size() > passes_ && !stopped_) {
      stopped_ = true;
      pc::PressKey({' ', 57});
    }
    RelayHost::PollKeys();
  }
  // The blast is the only tone of the animation below 200 Hz; the title tune
  // ends at 100 Hz, before the first pass, and is ended by a NoSound.
  void Speaker(double t, double hz) override {
    if (sounding_blast_ && hz == 0) blast_lengths_.push_back(t - blasts_.back());
    sounding_blast_ = tune_over_ && hz > 0 && hz < 200;
    if (sounding_blast_) blasts_.push_back(t);
    if (hz == 0) tune_over_ = true;
    RelayHost::Speaker(t, hz);
  }

  const std::vector<double>& Blasts() const { return blasts_; }
  const std::vector<double>& BlastLengths() const { return blast_lengths_; }
  const std::vector<double>& Frames() const { return frames_; }
  // Each wait: when it was entered, and the program's work before it (from
  // the previous wait's return).
  const std::vector<std::pair<double, double>>& Work() const { return work_; }

 private:
  void Entered() {
    const double now = Inner().NowMs();
    if (returned_ > 0) work_.push_back({now, now - returned_});
  }

  size_t passes_;
  bool stopped_ = false, sounding_blast_ = false, tune_over_ = false;
  std::vector<double> blasts_, blast_lengths_, frames_;
  std::vector<std::pair<double, double>> work_;
  double returned_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t passes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 3;
  host::SdlHost sdl(std::string("PELTRAVONIX ") + kEditionName + " title timing", "title_timing");
  Recorder recorder(sdl, passes);
  pc::Boot(recorder);
  ResetGlobals();
  pc::InitGraph(GraphDriver, GraphMode, "");
  if (pc::GraphResult() != 0) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  BuildSprites();
  TitleScreen();
  pc::CloseGraph();
  pc::PowerOff();

  std::printf("edition %s, %zu passes\n", kEditionName, passes);
  const auto& blasts = recorder.Blasts();
  const auto& frames = recorder.Frames();
  for (size_t i = 0; i + 1 < blasts.size() && i < passes; ++i) {
    const double measured = blasts[i + 1] - blasts[i];
    // The pass's blast: its tone and the 100 ms after it.
    const double blast = recorder.BlastLengths()[i] + 100;
    // 1.01: a frame a step, and the step after the blast waits for the first
    // vertical blank after the blast's end instead of one frame.
    const double waits_only =
        kEdition101 ? (638 + std::ceil(blast / host::kFramePeriodMs)) * host::kFramePeriodMs : 639 * 10 + blast;
    // With each step's own work, as the PC did it: edition 1.0 pauses after
    // the work, and in 1.01 a step whose work outlasts a frame takes more.
    double work = 0, extra_frames = 0;
    for (const auto& [entered, before] : recorder.Work()) {
      if (entered <= blasts[i] || entered > blasts[i + 1]) continue;
      work += before;
      extra_frames += std::floor(before / host::kFramePeriodMs);
    }
    const double nominal = kEdition101 ? waits_only + extra_frames * host::kFramePeriodMs : waits_only + work;
    std::printf(
        "pass %zu: %.2f ms; nominal with each step's work %.2f ms (the steps' work %.2f ms), difference"
        " %+.2f ms (%+.3f %%, %+.3f ms a step); the waits alone %.2f ms, difference %+.2f ms\n",
        i + 1, measured, nominal, work, measured - nominal, 100 * (measured - nominal) / nominal,
        (measured - nominal) / 639, waits_only, measured - waits_only);
    if (kEdition101) {
      // Frames between the two blasts: every interval between retrace-wait
      // returns beyond one frame is a frame missed, except the blast's own.
      int missed = 0, waits = 0;
      for (size_t f = 1; f < frames.size(); ++f) {
        if (frames[f - 1] < blasts[i] || frames[f] > blasts[i + 1]) continue;
        ++waits;
        const int gap = static_cast<int>(std::lround((frames[f] - frames[f - 1]) / host::kFramePeriodMs));
        if (gap > 1) missed += gap - 1;
      }
      std::printf("  %d retrace waits, %d frames missed\n", waits, missed);
    }
  }
  return 0;
}
