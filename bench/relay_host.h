// A host that hands every call on to another. A benchmark that watches the
// program's calls derives from it and overrides only the calls it notes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace bench {

// Forwards each call below with its arguments unchanged and returns the wrapped host's answer,
// keeping no state but the reference. Calls the wrapped host makes on itself bypass a derived
// class's overrides.
class RelayHost : public host::Host {
 public:
  // Takes no ownership: the wrapped host must outlive the relay, as in sdl_timing.cpp, where the
  // SDL host is declared before its Recorder.
  explicit RelayHost(host::Host& inner) : inner_(inner) {}

  uint32_t ClockSeed() override { return inner_.ClockSeed(); }
  double NowMs() override { return inner_.NowMs(); }
  bool OpenDisplay() override { return inner_.OpenDisplay(); }
  void CloseDisplay() override { inner_.CloseDisplay(); }
  void ShowPicture(const uint8_t* pixels, uint8_t background, const host::PictureChange& change) override {
    inner_.ShowPicture(pixels, background, change);
  }
  void ShowText(const host::TextScreen& screen) override { inner_.ShowText(screen); }
  void SleepUntilMs(double ms) override { inner_.SleepUntilMs(ms); }
  void WaitVerticalBlank() override { inner_.WaitVerticalBlank(); }
  void PollKeys() override { inner_.PollKeys(); }
  void WaitForKeys() override { inner_.WaitForKeys(); }
  void StallUntilMs(double ms, const std::string& waiting_for) override { inner_.StallUntilMs(ms, waiting_for); }
  // An override has to call this one too, as Recorder::Speaker does after noting the change, or
  // the wrapped host never receives it.
  void Speaker(double at_ms, double hz) override { inner_.Speaker(at_ms, hz); }
  bool Tracing() const override { return inner_.Tracing(); }
  void Trace(const pc::TraceRecord& call) override { inner_.Trace(call); }
  void End(const host::TextScreen& screen, const std::string& stdout_line) override { inner_.End(screen, stdout_line); }

 protected:
  host::Host& Inner() { return inner_; }

 private:
  host::Host& inner_;
};

}  // namespace bench
