// The replay tool from the command line: refusals before anything runs, exit
// statuses, the files it writes, and runs that match the program run in the
// test itself.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/testing.h"

#ifndef PELTRAVONIX_REPLAY_TOOL
#error "PELTRAVONIX_REPLAY_TOOL must name the replay tool of the edition under test"
#endif

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string name = (fs::temp_directory_path() / "replay_tool_test_XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool in `dir` with `args`; a run that hangs is killed after a
// minute (status 137).
ToolRun Replay(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path err_file = fs::temp_directory_path() / ("replay_err_" + std::to_string(getpid()));
  std::string command = "cd " + Quoted(dir.string()) + " && timeout -s KILL 60 " + Quoted(PELTRAVONIX_REPLAY_TOOL);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " 2>" + Quoted(err_file.string());
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadAll(err_file);
  fs::remove(err_file);
  return run;
}

class Refused : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Refused, WithStatus64AndAMessageBeforeAnythingRuns) {
  TempDir dir;
  std::vector<std::string> args = {"--trace", "trace.jsonl", "--wav", "sound.wav"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const ToolRun run = Replay(dir.path(), args);
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err, "");
  EXPECT_TRUE(dir.Files().empty()) << dir.Files().front();
}

INSTANTIATE_TEST_SUITE_P(
    ReplayTool, Refused,
    testing::Values(std::vector<std::string>{"--keys", "s<foo>"}, std::vector<std::string>{"--keys", "ab<"},
                    std::vector<std::string>{"--keys", "<wait:soon>"}, std::vector<std::string>{"--keys", "<shot:../x>"},
                    std::vector<std::string>{"--keys", "€"}, std::vector<std::string>{"--keys"},
                    std::vector<std::string>{"--limit", "soon"}, std::vector<std::string>{"--limit", "-1"},
                    std::vector<std::string>{"--seed", "x"}, std::vector<std::string>{"--seed", "-3"},
                    std::vector<std::string>{"--seed", "99999999999"},
                    std::vector<std::string>{"--shots", "no-such-folder"}, std::vector<std::string>{"--bogus"},
                    std::vector<std::string>{"stray"}, std::vector<std::string>{"--no-display=maybe"}));

TEST(ReplayTool, MessageSaysWhatIsWrong) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--keys", "s<alt-enter>"});
  EXPECT_NE(run.err.find("key script, at character 2: <alt-enter> gives no keystroke"), std::string::npos)
      << run.err;
}

TEST(ReplayTool, UncreatableOutputFileIsRefusedBeforeTheRun) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--keys", "k", "--wav", "no-such-folder/sound.wav"});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no-such-folder/sound.wav"), std::string::npos) << run.err;
}

// The tool and the program run here on the headless host print the same and
// end the same.
struct SameCase {
  const char* keys;
  uint32_t seed;
  bool no_display;
  double limit_ms;
};

void PrintTo(const SameCase& c, std::ostream* os) {
  *os << "keys " << c.keys << ", seed " << c.seed << (c.no_display ? ", no display" : "");
}

class SameAsInProcess : public testing::TestWithParam<SameCase> {};

TEST_P(SameAsInProcess, OutputAndExitStatus) {
  const SameCase c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"--keys", c.keys, "--seed", std::to_string(c.seed), "--limit",
                                   std::to_string(c.limit_ms)};
  if (c.no_display) args.push_back("--no-display");
  const ToolRun tool = Replay(dir.path(), args);

  host::HeadlessOptions options;
  options.keys = c.keys;
  options.seed = c.seed;
  options.no_display = c.no_display;
  options.limit_ms = c.limit_ms;
  const host::HeadlessRun run = host::RunHeadless(options, RunProgram);

  EXPECT_EQ(tool.status, run.exit_code);
  EXPECT_EQ(tool.out, run.output);
}

INSTANTIATE_TEST_SUITE_P(ReplayTool, SameAsInProcess,
                         testing::Values(SameCase{"k", 1, false, 600000},    // leave from the menu
                                         SameCase{"x k", 7, false, 600000},  // "x" ends the title, ignored by the menu
                                         SameCase{"xSK<alt-f4>", 3, false, 600000},
                                         SameCase{"x", 1, false, 600000},  // the menu waits with no keys left
                                         SameCase{"", 1, false, 2500},     // the title runs into the limit
                                         SameCase{"", 1, true, 600000}));

TEST(ReplayTool, StopsWith125And124) {
  TempDir dir;
  EXPECT_EQ(Replay(dir.path(), {"--keys", "x"}).status, 125);
  EXPECT_EQ(Replay(dir.path(), {"--limit", "2500"}).status, 124);
  EXPECT_EQ(Replay(dir.path(), {"--keys", "k"}).status, 0);
}

// A game played to its score table, which then waits for its second key:
// the run ends when the script is out of keys, or at the time limit while
// the next key is still held back, and the trace stays small.
TEST(ReplayTool, TheScoreTablesWaitEndsWith125OrAtTheLimit) {
  TempDir dir;
  const std::string game = "sa<space>x<space>xkx";
  EXPECT_EQ(Replay(dir.path(), {"--keys", game, "--trace", "trace.jsonl"}).status, 125);
  EXPECT_LT(fs::file_size(dir.path() / "trace.jsonl"), 1u << 20);
  EXPECT_EQ(Replay(dir.path(), {"--keys", game + "<wait:500000>s", "--limit", "60000"}).status, 124);
}

TEST(ReplayTool, ShotsGoToTheCurrentFolderOrTheShotsFolder) {
  TempDir dir;
  fs::create_directory(dir.path() / "shots");
  EXPECT_EQ(Replay(dir.path(), {"--keys", "x<shot:menu>k"}).status, 0);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "menu.png"));
  EXPECT_EQ(Replay(dir.path(), {"--keys", "<shot:title>x<shot:menu>k", "--shots", "shots"}).status, 0);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "shots" / "title.png"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "shots" / "menu.png"));
  // A shot the program never got to is named on standard error.
  const ToolRun late = Replay(dir.path(), {"--keys", "xk<shot:after>"});
  EXPECT_EQ(late.status, 0);
  EXPECT_NE(late.err.find("<shot:after> was not taken"), std::string::npos) << late.err;
  EXPECT_FALSE(fs::exists(dir.path() / "after.png"));
}

TEST(ReplayTool, SameSeedAndKeysGiveTheSameRunByteForByte) {
  TempDir dir;
  const std::vector<std::string> args = {"--keys", "x<alt-f4>", "--seed", "42", "--trace", "t.jsonl", "--wav", "s.wav"};
  const ToolRun first = Replay(dir.path(), args);
  const std::string trace = ReadAll(dir.path() / "t.jsonl");
  const std::string wav = ReadAll(dir.path() / "s.wav");
  const ToolRun second = Replay(dir.path(), args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(ReadAll(dir.path() / "t.jsonl"), trace);
  EXPECT_EQ(ReadAll(dir.path() / "s.wav"), wav);

  // The trace is the program's: the same calls as a run here with the same seed and keys.
  host::HeadlessOptions options;
  options.keys = "x<alt-f4>";
  options.seed = 42;
  options.keep_trace = true;
  const host::HeadlessRun run = host::RunHeadless(options, RunProgram);
  std::istringstream lines(trace);
  size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    ASSERT_LT(n, run.trace.size());
    ASSERT_EQ(nlohmann::json::parse(line), run.trace[n]) << "line " << n + 1;
  }
  EXPECT_EQ(n, run.trace.size());
  // The WAV covers the whole run: 48 samples a millisecond, two bytes each.
  EXPECT_EQ(wav.size(), 44 + 2 * static_cast<size_t>(std::llround(run.end_ms * 48)));

  Replay(dir.path(), {"--keys", "x<alt-f4>", "--seed", "43", "--trace", "t.jsonl"});
  EXPECT_NE(ReadAll(dir.path() / "t.jsonl"), trace);
}

TEST(ReplayTool, HelpNamesTheOptions) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--seed", "--keys", "--shots", "--trace", "--wav", "--limit", "--no-display"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
