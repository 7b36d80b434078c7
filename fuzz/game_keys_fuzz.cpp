// Any bytes as keys typed into the whole program on the headless host, with a
// fixed seed and the host's time limit: each byte is one of the keys the game
// answers to (and some it ignores), or a pause before the next. Whatever is
// typed, the run keeps the rules of fuzz/whole_program.h.
#include <cstdint>
#include <string>

#include "fuzz/whole_program.h"

namespace {

// Machine time for one run (ms): enough for the title, a menu and a whole
// game with its pauses.
constexpr double kLimitMs = 120000;

const char* const kKeys[32] = {
    "s",      "k",      "x",     "1",       "2",       "3",     "a",     "n",       "t",        "q",       "y",
    "0",      "9",      "z",     "<space>", "<enter>", "<esc>", "<up>",  "<down>",  "<left>",   "<right>", "<pgup>",
    "<pgdn>", "<home>", "<end>", "<f1>",    "<tab>",   "<bs>",  "<del>", "<alt-x>", "<ctrl-c>", "<ins>",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  whole_program::Initialize("game keys");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::HeadlessOptions options;
  options.seed = 1;
  options.limit_ms = kLimitMs;
  for (size_t i = 0; i < size; ++i) {
    // The top 32 values hold the next key back by 0.25 s to 8 s.
    options.keys += data[i] >= 224 ? "<wait:" + std::to_string((data[i] - 223) * 250) + ">" : kKeys[data[i] % 32];
    options.keys += ' ';
  }
  whole_program::RunAndCheck(options, options.keys);
  return 0;
}
