// The desktop host: the game in a window, the keyboard, the sound card, and
// the text screen in the terminal the game was started from.
//
// The program runs on the thread that made the host; the window, the sound
// card's callback and the signal watcher each have a thread of their own and
// reach the program only through the host's waits.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

class SdlHost : public Host {
 public:
  // `title`: the window's title.
  explicit SdlHost(std::string title);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  uint32_t ClockSeed() override;
  double NowMs() override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) override;
  void ShowText(const TextScreen& screen) override;
  void SleepUntilMs(double t) override;
  void WaitVerticalBlank() override;
  void PollKeys() override;
  void WaitForKeys() override;
  void StallUntilMs(double t, const std::string& waiting_for) override;
  void Speaker(double t, double hz) override;
  void End(const TextScreen& screen, const std::string& stdout_line) override;

  // After the end: the run time's error number when writing the text screen
  // to standard output failed (the exit code then), or 0.
  int OutputError() const;

 private:
  void ShowTextInWindow(const TextScreen& screen);
  void Check(int error);

  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace host
