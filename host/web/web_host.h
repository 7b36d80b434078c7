// The browser host: the game in a tab of a web browser, compiled to
// WebAssembly. The picture goes to the page's canvas, keys come from the
// page's key events, the speaker is rendered by the platform's synthesiser
// and played through Web Audio, and the program's files live in the page's
// memory, the score file kept in the browser's storage (platform/file_web.cpp).
//
// The program runs on the page's only thread. Its waits hand the thread back
// to the browser (Asyncify) until a timer, the next animation frame or a key
// brings it back; the page script (page/peltravonix.js) does the waiting and
// the drawing, this host decides what to ask of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/synth.h"

namespace host::web {

class WebHost : public Host {
 public:
  uint32_t ClockSeed() override;
  double NowMs() override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) override;
  void ShowText(const TextScreen& screen) override;
  void SleepUntilMs(double ms) override;
  void WaitVerticalBlank() override;
  void PollKeys() override;
  void WaitForKeys() override;
  void StallUntilMs(double ms, const std::string& waiting_for) override;
  void Speaker(double at_ms, double hz) override;
  void End(const TextScreen& screen, const std::string& stdout_line) override;

  // What the display shows now as a PNG: the bytes the replay tool's shot
  // of the same moment holds (the picture, or the text screen at 640x400).
  std::string Shot() const;

 private:
  // The area of the picture (pixel values over `background`) to the canvas.
  void Present(const uint8_t* values, uint8_t background, const PictureChange& area);
  // The speaker's sound up to clock time `ms` to the page: RenderSound at
  // a wait (the synthesiser made at the first), Render once it is made.
  void RenderSound(double ms);
  void Render(double ms);

  bool picture_shown_ = false;    // on the canvas; false: the text screen (or nothing yet)
  bool showing_picture_ = false;  // graphics are open and the picture is shown
  uint8_t shown_background_ = 0;
  std::vector<uint8_t> values_;       // the picture's pixel values last shown
  TextScreen text_{};                 // the text screen last shown
  std::vector<uint8_t> text_shown_;   // its pixel values in the 640x480 frame
  std::unique_ptr<uint32_t[]> rgba_;  // the canvas's colours, R G B A a pixel
  // Made at the first wait, after the picture it shows has gone to the
  // page: its step table takes milliseconds to build, which the first
  // picture does not wait for. The speaker's changes before then wait here.
  std::optional<pc::SpeakerSynth> synth_;
  std::vector<std::pair<double, double>> early_changes_;  // clock time, pitch
  double pitch_ = 0;                                      // the speaker now
  bool playback_over_said_ = false;
  std::vector<int16_t> samples_;
};

}  // namespace host::web
