// Running the program, or a piece of it, on the headless host from the tests.
#pragma once

#include <string>

#include "game/common/globals.h"
#include "game/main.h"
#include "host/headless/headless.h"
#include "platform/graph.h"
#include "platform/machine.h"

namespace testing_support {

// The whole program from power-on, with a key script and a seed.
inline host::HeadlessRun RunGame(const std::string& keys, uint32_t seed = 1, bool keep_trace = true) {
  host::HeadlessOptions options;
  options.keys = keys;
  options.seed = seed;
  options.keep_trace = keep_trace;
  return host::RunHeadless(options, RunProgram);
}

// The machine powered on with graphics open and the globals cleared, for
// calling the game's procedures one by one. Powered off when it goes.
class Machine {
 public:
  Machine() : Machine(Traced()) {}
  explicit Machine(const host::HeadlessOptions& options) : host_(options) {
    pc::Boot(host_);
    ResetGlobals();
    GraphDriver = 0;
    pc::InitGraph(GraphDriver, GraphMode, "");
  }
  ~Machine() { pc::PowerOff(); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  host::HeadlessHost& Host() { return host_; }

  static host::HeadlessOptions Traced(const std::string& keys = "", uint32_t seed = 1) {
    host::HeadlessOptions options;
    options.keys = keys;
    options.seed = seed;
    options.keep_trace = true;
    return options;
  }

 private:
  host::HeadlessHost host_;
};

}  // namespace testing_support
