// A small host for the platform's own tests: a clock that jumps, a list of
// keys handed over one at a time when the program waits for one, and a
// record of everything the platform gave it.
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/headless/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace fake {

class Host : public host::Host {
 public:
  uint32_t seed = 1;
  bool display = true;
  double now = 0;
  std::deque<pc::KeyStroke> keys;  // pressed one by one at WaitForKeys
  int waits_for_keys = 0;
  bool tracing = true;  // whether the host keeps a trace
  int publishes = 0;
  std::vector<uint8_t> picture;
  uint8_t background = 0;
  host::TextScreen text;
  std::vector<std::pair<double, double>> speaker;
  std::vector<nlohmann::json> trace;
  bool ended = false;
  host::TextScreen end_screen;
  std::string stdout_line;

  uint32_t ClockSeed() override { return seed; }
  double NowMs() override { return now; }
  bool OpenDisplay() override { return display; }
  void CloseDisplay() override {}
  void ShowPicture(const uint8_t* pixels, uint8_t bg, const host::PictureChange&) override {
    ++publishes;
    picture.assign(pixels, pixels + host::kScreenWidth * host::kScreenHeight);
    background = bg;
  }
  void ShowText(const host::TextScreen& screen) override {
    ++publishes;
    text = screen;
  }
  void SleepUntilMs(double t) override { now = t; }
  void WaitVerticalBlank() override { now = (std::floor(now / host::kFramePeriodMs) + 1) * host::kFramePeriodMs; }
  void PollKeys() override {}
  void WaitForKeys() override {
    ++waits_for_keys;
    if (keys.empty()) throw pc::Halted{125};
    pc::PressKey(keys.front());
    keys.pop_front();
  }
  // What a stall does (nothing by default): e.g. give a lock back, or end
  // the run as a request to leave would.
  std::function<void(double ms, const std::string& waiting_for)> stall;
  void StallUntilMs(double ms, const std::string& waiting_for) override {
    if (stall) stall(ms, waiting_for);
  }
  void Speaker(double t, double hz) override { speaker.emplace_back(t, hz); }
  bool Tracing() const override { return tracing; }
  void Trace(const pc::TraceRecord& call) override { trace.push_back(host::TraceJson(call)); }
  void End(const host::TextScreen& screen, const std::string& line) override {
    ended = true;
    end_screen = screen;
    stdout_line = line;
  }

  // The text of screen row `row` (from 1) of the current text screen.
  static std::string Row(const host::TextScreen& screen, int row) {
    std::string s;
    for (const host::TextCell& cell : screen.cells[row - 1]) s.push_back(static_cast<char>(cell.ch));
    return s;
  }
};

// A fixture whose machine is powered on with a fake host for each test.
class PoweredOn : public ::testing::Test {
 protected:
  PoweredOn() { pc::Boot(host_); }
  ~PoweredOn() override { pc::PowerOff(); }
  Host host_;
};

// Runs `f`, which must end with a run-time error or halt; returns its code.
template <typename F>
int ErrorOf(F f) {
  try {
    f();
  } catch (const pc::Halted& h) {
    return h.code;
  }
  ADD_FAILURE() << "no run-time error";
  return -1;
}

}  // namespace fake
