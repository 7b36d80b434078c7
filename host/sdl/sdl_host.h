// The desktop host: the game in a window, the keyboard, the sound card, and
// the text screen in the terminal the game was started from.
//
// Threads. The program's thread does everything: the window is made, its
// events pumped and handled, its picture presented, its keys read and the
// sound device opened and closed inside the host's calls, and the
// termination signals are noted by a handler and taken at the waits (or end
// the process from the handler when the host's own slow work leaves one
// untaken for two seconds). The one other thread is SDL's sound thread,
// whose callback takes the speaker's changes from the SpeakerFeed's
// lock-free queue and reads the clock (both made for it); it touches nothing
// else, but for a signal's handler that the system runs on it now and then.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

class SdlHost : public Host {
 public:
  // `title`: the window's title; `program`: the name in front of the lines
  // the host writes on standard error.
  SdlHost(std::string title, std::string program);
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
  void WaitForKeysUntilMs(double t) override;
  void StallUntilMs(double t, const std::string& waiting_for) override;
  void Speaker(double t, double hz) override;
  void End(const TextScreen& screen, const std::string& stdout_line) override;

  // For tests: until the program first waits for a key with no time limit,
  // no wait of the host's waits for the clock, which moves on at once to the
  // end of each; the picture goes up at every refresh passed and the speaker
  // stays silent. A recording played back so reaches its end at full speed,
  // and the game goes on from there at its own pace.
  void FastForward();

  // After the end: the run time's error number when writing the text screen
  // to standard output failed (the exit code then), or 0.
  int OutputError() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace host
