// Writes the recording that the game's --record would write of a run with a
// key script and a seed, made on the headless host in a moment of machine
// time: a game for a window to play back with --play (a game of twenty
// rounds, say, whose end screen a test would otherwise wait minutes for).
//
//     record_keys SEED KEYS FILE
//
// Exits with the run's code (125 when it waits for a key the script no
// longer has), 64 for a bad command line or script, 74 when FILE can't be
// written.
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/headless/headless.h"
#include "platform/recording.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " SEED KEYS FILE\n";
    return 64;
  }
  host::HeadlessOptions options;
  options.keys = argv[2];
  try {
    size_t used = 0;
    options.seed = static_cast<uint32_t>(std::stoul(argv[1], &used));
    if (used != std::string(argv[1]).size()) throw std::invalid_argument("trailing characters");
    host::ParseKeyScript(options.keys);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return 64;
  }
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  pc::RecordRun(kEditionName, [&file](const std::string& line) { file << line; });
  host::HeadlessHost host(options);
  const int code = RunProgram(host);
  file.close();
  if (!file) {
    std::cerr << argv[0] << ": cannot write " << argv[3] << '\n';
    return 74;
  }
  return code;
}
