// The replay tool of the edition under test run from the tests, and
// recordings made here for it to play.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/common/pacing.h"
#include "platform/recording.h"
#include "tests/game/testing.h"
#include "tests/support/files.h"

#ifndef PELTRAVONIX_REPLAY_TOOL
#error "PELTRAVONIX_REPLAY_TOOL must name the replay tool of the edition under test"
#endif

namespace testing_support {

inline std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool in `dir` with `args`, its standard output read here or sent
// to `stdout_to`, its files let grow to `size_limit_kb` (0: no limit); a run
// that hangs is killed after `limit_s` seconds (status 137): a minute, unless
// the run is long work of its own.
inline ToolRun Replay(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const std::string& stdout_to = "", int size_limit_kb = 0, int limit_s = 60) {
  const std::filesystem::path err_file =
      std::filesystem::temp_directory_path() / ("replay_err_" + std::to_string(getpid()));
  std::string command = "cd " + Quoted(dir.string()) + " && ";
  if (size_limit_kb > 0) command += "ulimit -f " + std::to_string(size_limit_kb) + " && ";
  command += "timeout -s KILL " + std::to_string(limit_s) + " " + Quoted(PELTRAVONIX_REPLAY_TOOL);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  if (!stdout_to.empty()) command += " >" + Quoted(stdout_to);
  command += " 2>" + Quoted(err_file.string());
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = test_support::ReadBytes(err_file);
  std::filesystem::remove(err_file);
  return run;
}

// A recording, as the game's --record writes it, of a run here with `keys`.
inline std::string Recorded(const std::string& keys, uint32_t seed) {
  std::string text;
  pc::RecordRun(kEditionName, [&text](const std::string& line) { text += line; });
  RunGame(keys, seed);
  return text;
}

}  // namespace testing_support
