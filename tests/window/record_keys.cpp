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
//
//     record_keys --hits SEED KEYS
//
// Runs the key script, which must leave the program at the player's aim (it
// exits 65 otherwise), and prints the aims that destroy the computer's
// cannon, as the game flies the shell: for each power from 500 - 16 * 30 to
// 500 + 16 * 30 in steps of 30 (what Page Up and Page Down reach from the
// aim's start), each angle from 0 to 90 that hits, one line "ANGLE POWER
// STEPS" with the steps the shell flies.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/failing_writes.h"
#include "host/headless/headless.h"
#include "platform/file.h"
#include "platform/recording.h"
#include "tests/support/shots.h"

namespace {

constexpr int kUsage = 64;
constexpr int kNotAtAnAim = 65;

host::HeadlessOptions Options(const std::string& seed, const std::string& keys) {
  host::HeadlessOptions options;
  options.keys = keys;
  size_t used = 0;
  options.seed = static_cast<uint32_t>(std::stoul(seed, &used));
  if (used != seed.size()) throw std::invalid_argument("trailing characters");
  host::ParseKeyScript(options.keys);
  return options;
}

int Record(const host::HeadlessOptions& options, const char* program, const char* path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  pc::RecordRun(kEditionName, [&file](const std::string& line) { file << line; });
  host::HeadlessHost host(options);
  const int code = RunProgram(host);
  file.close();
  if (!file) {
    std::cerr << program << ": cannot write " << path << ": " << pc::SystemErrorText(errno) << '\n';
    return 74;
  }
  return code;
}

// The game's state stays as the run left it: the round's cannons and wind.
int Hits(const host::HeadlessOptions& options, const char* program) {
  host::HeadlessHost host(options);
  if (RunProgram(host) != host::kNoKeysLeft) {
    std::cerr << program << ": the keys do not leave the program waiting for one\n";
    return kNotAtAnAim;
  }
  for (int pages = -16; pages <= 16; ++pages) {
    const auto power = static_cast<int16_t>(500 + 30 * pages);
    for (int16_t angle = 0; angle <= 90; ++angle) {
      const shots::ShotEnd shot = shots::PlayerShot(angle, power);
      if (shot.hit) std::cout << angle << ' ' << power << ' ' << shot.steps << '\n';
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::LetWritesFail();
  const bool hits = argc == 4 && std::string(argv[1]) == "--hits";
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " SEED KEYS FILE\n       " << argv[0] << " --hits SEED KEYS\n";
    return kUsage;
  }
  host::HeadlessOptions options;
  try {
    options = hits ? Options(argv[2], argv[3]) : Options(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return kUsage;
  }
  return hits ? Hits(options, argv[0]) : Record(options, argv[0], argv[3]);
}
