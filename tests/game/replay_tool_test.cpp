// The replay tool from the command line: refusals before anything runs, exit
// statuses, the files it writes, and runs that match the program run in the
// test itself.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/common/pacing.h"
#include "platform/recording.h"
#include "tests/game/replay_tool.h"
#include "tests/game/testing.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
using testing_support::Quoted;
using testing_support::Recorded;
using testing_support::Replay;
using testing_support::ToolRun;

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
                    std::vector<std::string>{"--keys", "<wait:soon>"},
                    std::vector<std::string>{"--keys", "<shot:../x>"}, std::vector<std::string>{"--keys", "€"},
                    std::vector<std::string>{"--keys"}, std::vector<std::string>{"--limit", "soon"},
                    std::vector<std::string>{"--limit", "-1"}, std::vector<std::string>{"--seed", "x"},
                    std::vector<std::string>{"--seed", "-3"}, std::vector<std::string>{"--seed", "99999999999"},
                    std::vector<std::string>{"--seed", ""},
                    std::vector<std::string>{"--keys", "x<shot:" + std::string(247, 'a') + ">"},
                    std::vector<std::string>{"--shots", "no-such-folder"}, std::vector<std::string>{"--bogus"},
                    std::vector<std::string>{"stray"}, std::vector<std::string>{"--no-display=maybe"}));

TEST(ReplayTool, MessageSaysWhatIsWrong) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--keys", "s<alt-enter>"});
  EXPECT_NE(run.err.find("key script, at character 2: <alt-enter> gives no keystroke"), std::string::npos) << run.err;
}

TEST(ReplayTool, UncreatableOutputFileIsRefusedBeforeTheRun) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--keys", "k", "--wav", "no-such-folder/sound.wav"});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no-such-folder/sound.wav"), std::string::npos) << run.err;
}

// A link is followed and kept; a pipe is written as the run goes and stays a
// pipe; the same file for both outputs is refused.
TEST(ReplayTool, OutputFilesThroughLinksAndIntoPipes) {
  TempDir dir;
  fs::create_symlink("real.jsonl", dir.path() / "link.jsonl");
  ASSERT_EQ(Replay(dir.path(), {"--keys", "xk", "--trace", "link.jsonl"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.jsonl"));
  EXPECT_NE(ReadBytes(dir.path() / "real.jsonl").find("\"op\":\"ReadKey\""), std::string::npos);

  const fs::path fifo = dir.path() / "sound.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string heard;
  std::thread listener([&] { heard = ReadBytes(fifo); });
  const ToolRun run = Replay(dir.path(), {"--keys", "xk", "--wav", "sound.wav"});
  listener.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(heard.substr(0, 4), "RIFF");
  EXPECT_GT(heard.size(), 44u);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(dir.path() / "sound.wav.part"));

  const ToolRun pipe = Replay(dir.path(), {"--keys", "xk", "--trace", "/dev/stdout"});
  EXPECT_EQ(pipe.status, 0);
  EXPECT_NE(pipe.out.find("\"op\":\"ReadKey\""), std::string::npos);
  EXPECT_NE(pipe.out.find("DZI"), std::string::npos);

  for (const auto& [trace, wav] : {std::pair{"out", "out"}, {"out", "./out"}, {"link.jsonl", "real.jsonl"}}) {
    const ToolRun same = Replay(dir.path(), {"--keys", "xk", "--trace", trace, "--wav", wav});
    EXPECT_EQ(same.status, 64) << trace << " " << wav;
    EXPECT_NE(same.err.find("same"), std::string::npos) << same.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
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
  std::vector<std::string> args = {
      "--keys", c.keys, "--seed", std::to_string(c.seed), "--limit", std::to_string(c.limit_ms)};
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
  // Each says why, in one line on standard error.
  const ToolRun no_keys = Replay(dir.path(), {"--keys", "x"});
  EXPECT_NE(no_keys.err.find("waits for a key and the key script has none left\n"), std::string::npos) << no_keys.err;
  const ToolRun limit = Replay(dir.path(), {"--limit", "2500"});
  EXPECT_NE(limit.err.find("limit of 2500 ms"), std::string::npos) << limit.err;
  EXPECT_EQ(std::count(limit.err.begin(), limit.err.end(), '\n'), 1);
  const ToolRun looks = Replay(dir.path(), {"--look-limit", "1000"});
  EXPECT_EQ(looks.status, 124);
  EXPECT_EQ(looks.err, PELTRAVONIX_REPLAY_TOOL ": stopped: the limit of 1000 looks was reached\n");
  EXPECT_EQ(Replay(dir.path(), {"--keys", "k"}).err, "");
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
  const std::string trace = ReadBytes(dir.path() / "t.jsonl");
  const std::string wav = ReadBytes(dir.path() / "s.wav");
  const ToolRun second = Replay(dir.path(), args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(ReadBytes(dir.path() / "t.jsonl"), trace);
  EXPECT_EQ(ReadBytes(dir.path() / "s.wav"), wav);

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
  EXPECT_NE(ReadBytes(dir.path() / "t.jsonl"), trace);
}

// Games that end at the same moment in one folder each store their line.
// Under strace every read of the score file's tail takes 0.3 s, so without a
// lock around the whole append all eight would read the same tail and write
// over each other, every time; without strace they still end close
// together, and three tries give the race more chances.
TEST(ReplayTool, EightGamesEndingTogetherStoreEightLines) {
  TempDir dir;
  const std::string delay = std::system("strace -V >/dev/null 2>&1") == 0
                                ? "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=pread64 "
                                  "-e inject=pread64:delay_exit=300000 "
                                : "";
  // LeakSanitizer cannot run under ptrace, so a sanitizer build's replays
  // leave leak checking off while strace holds them.
  // The first exchange's two shots both hit (seed 1): 2 points, stored from
  // the round's end screen; then the table's two keys and the menu's k.
  const std::string command = "cd " + Quoted(dir.path().string()) + " && for i in 1 2 3 4 5 6 7 8; do (" + delay +
                              Quoted(PELTRAVONIX_REPLAY_TOOL) +
                              " --seed 1 --keys 'xsa<space><space><space><space>kxk' >/dev/null 2>&1; echo $?) & "
                              "done; wait";
  const int attempts = delay.empty() ? 3 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    fs::remove(dir.path() / "wyniki.ini");
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string statuses;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) statuses.append(buffer, n);
    pclose(pipe);
    EXPECT_EQ(statuses, "0\n0\n0\n0\n0\n0\n0\n0\n");
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "2\r\n";
    EXPECT_EQ(ReadBytes(dir.path() / "wyniki.ini"), eight) << "attempt " << attempt;
  }
}

// Two games store a score in a folder with no score file; the first makes
// the file, and its write fails (a file size limit of 0). strace stops each
// game at a chosen system call until the other has gone as far as the case
// needs: the first game before it takes the file's lock (the second stores
// its line meanwhile), or holding the lock after its failed write (the
// second stopped before it asks for the lock, then let go once the first has
// ended). Either way the first game's failure is its own: 101, and the
// second game's line kept in the file the name stands for.
TEST(ReplayTool, AFailedFirstWriteKeepsTheLineAnotherGameStores) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  // strace stops a game at the call's first time (a call stopped with an
  // error of EINTR is not made, and is made again once the game goes on),
  // writing what it traced to a file; `stopped` waits for the stop that file
  // shows and says the game's process. The statuses go to descriptor 3.
  const std::string game = Quoted(PELTRAVONIX_REPLAY_TOOL) + " --seed 1 --keys 'xsa<space><space><space><space>kxk'";
  const std::string stop = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o ";
  const std::string first = stop + "a.txt -e inject=";
  const std::string second = stop + "b.txt -e inject=flock:error=EINTR:signal=SIGSTOP:when=1 " + game;
  const std::string limited = " bash -c " + Quoted("ulimit -f 0; exec " + game);
  const std::string stopped =
      "stopped() { until grep -q 'stopped by SIGSTOP' $1 2>/dev/null; do sleep 0.02; done; "
      "awk '/stopped by SIGSTOP/ { print $1; exit }' $1; }; ";
  struct Case {
    const char* what;
    std::string script;
    const char* statuses;  // as the script echoes them
  };
  const Case cases[] = {
      {"the second game stores before the first takes the lock",
       first + "flock:error=EINTR:signal=SIGSTOP:when=1" + limited + " & pa=$!; a=$(stopped a.txt); " + game +
           "; echo $? >&3; kill -CONT $a; wait $pa; echo $? >&3",
       "0\n101\n"},
      {"the second game waits for the lock the first holds",
       first + "ftruncate:signal=SIGSTOP:when=1" + limited + " & pa=$!; a=$(stopped a.txt); " + second +
           " & pb=$!; b=$(stopped b.txt); kill -CONT $a; wait $pa; echo $? >&3; kill -CONT $b; wait $pb; echo $? >&3",
       "101\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string command =
        "cd " + Quoted(dir.path().string()) + " && " + stopped + "exec 3>&1 >/dev/null 2>&1; " + c.script;
    FILE* pipe = popen(("bash -c " + Quoted(command)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string statuses;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) statuses.append(buffer, n);
    pclose(pipe);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(ReadBytes(dir.path() / "wyniki.ini"), "2\r\n");
  }
}

// A score that cannot be stored: the faithful report on standard output,
// and a line in plain words on standard error naming the file and why.
TEST(ReplayTool, FailedScoreWriteIsExplainedInPlainWords) {
  TempDir dir;
  fs::create_directory(dir.path() / "wyniki.ini");
  const ToolRun run = Replay(dir.path(), {"--seed", "1", "--keys", "xsa<space><space><space><space>k"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.out, "Runtime error 005 at 0000:0011.\n");
  EXPECT_EQ(run.err, (fs::canonical(dir.path()) / "wyniki.ini").string() +
                         ": cannot open it for appending: access denied (not writable, or not a regular file)\n");
}

// A score file at a limit on the size of files, or a byte short of it: the
// line goes no further than the limit, the run ends with the run time's
// error 101, the plain words say that the limit was reached (no full disk),
// and the file keeps exactly the bytes it had.
TEST(ReplayTool, ScoreFileAtTheFileSizeLimitIsError101AndUnchanged) {
  for (const size_t size : {size_t{2048}, size_t{2047}}) {
    SCOPED_TRACE(size);
    TempDir dir;
    std::string before;
    while (before.size() + 3 <= size) before += "7\r\n";
    before.resize(size, '1');
    WriteBytes(dir.path() / "wyniki.ini", before);
    const ToolRun run = Replay(dir.path(), {"--seed", "1", "--keys", "xsa<space><space><space><space>kxk"}, "", 2);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "Runtime error 101 at 0000:0012.\n");
    EXPECT_EQ(run.err, (fs::canonical(dir.path()) / "wyniki.ini").string() +
                           ": cannot write the new line to it: the file size limit was reached\n");
    EXPECT_EQ(ReadBytes(dir.path() / "wyniki.ini"), before);
  }
}

// The farewell that cannot be written (a full disk) ends the run as in the
// window: the run time's error 101 on standard error, a line in plain words,
// and 101 as the exit status.
TEST(ReplayTool, FarewellToAFullStandardOutputEndsWithRuntimeError101) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--keys", "xk"}, "/dev/full");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "Runtime error 101 at 0000:0018.\n" PELTRAVONIX_REPLAY_TOOL
                     ": the text screen could not be written to standard output: No space left on device\n");
}

TEST(ReplayTool, HelpNamesTheOptions) {
  TempDir dir;
  const ToolRun run = Replay(dir.path(), {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--seed", "--keys", "--shots", "--trace", "--wav", "--video", "--video-scale", "--limit", "--no-display"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST(ReplayTool, PlaysARecordingAsTheGameRanIt) {
  TempDir dir;
  const std::string keys = "xsa<up><space> <space> <down><space> <space>";
  WriteBytes(dir.path() / "game.rec", Recorded(keys, 31));
  const ToolRun played = Replay(dir.path(), {"--play", "game.rec", "--trace", "played.jsonl"});
  const ToolRun scripted = Replay(dir.path(), {"--keys", keys, "--seed", "31", "--trace", "scripted.jsonl"});
  EXPECT_EQ(played.status, 125);
  EXPECT_EQ(played.out, scripted.out);
  EXPECT_EQ(played.err, PELTRAVONIX_REPLAY_TOOL ": game.rec: the recording ends while the program waits for a key\n");
  EXPECT_EQ(ReadBytes(dir.path() / "played.jsonl"), ReadBytes(dir.path() / "scripted.jsonl"));

  // The picture at every wait for a key that the recording answers.
  fs::create_directory(dir.path() / "shots");
  EXPECT_EQ(Replay(dir.path(), {"--play", "game.rec", "--shots", "shots", "--key-wait-shots"}).status, 125);
  std::vector<std::string> expected;
  for (const pc::RecordedEvent& e : pc::LoadRecording((dir.path() / "game.rec").string(), kEditionName).events) {
    const std::string name = "look-" + std::to_string(e.look) + ".png";
    if (e.look_kind == pc::LookKind::KeyWait && (expected.empty() || expected.back() != name)) expected.push_back(name);
  }
  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator(dir.path() / "shots")) shots.push_back(entry.path().filename());
  std::sort(shots.begin(), shots.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shots, expected);
  // Every key but the title's, which the title's poll takes.
  EXPECT_EQ(expected.size(), 8u);
}

TEST(ReplayTool, RefusesARecordingItCannotPlayWith64) {
  const std::string other = kEdition101 ? "1.0" : "1.01";
  const std::string good = Recorded("xk", 1);
  const std::string body = good.substr(good.find("seed"));
  const std::string head = "PELTRAVONIX recording 1\nedition " + std::string(kEditionName) + "\nseed 7\n";
  const std::pair<std::string, std::string> cases[] = {
      {"PELTRAVONIX recording 1\nedition " + other + "\n" + body,
       "game.rec: recorded by edition " + other + "; this is edition " + kEditionName},
      {"PELTRAVONIX recording 2\nedition " + std::string(kEditionName) + "\n" + body,
       "game.rec: a recording of version 2; this program plays version 1"},
      {"3\r\n5\r\n", "game.rec: not a PELTRAVONIX recording"},
      // Looks no game makes in that time, or more than the tool plays: the
      // one key at look 10^12 ran the tool for some 35 hours.
      {head + "key 1000000000000 wait 100 120 45\n",
       "game.rec: line 4: look 1000000000000 at 100 ms: more looks than a game makes in that time"},
      {head + "key 1000000000000 wait 200000000000 120 45\n",
       "game.rec: its last key comes at look 1000000000000, past the limit of 100000000 looks (--look-limit)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    TempDir dir;
    WriteBytes(dir.path() / "game.rec", text);
    const ToolRun run = Replay(dir.path(), {"--play", "game.rec", "--trace", "t.jsonl"});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, PELTRAVONIX_REPLAY_TOOL ": " + message + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "t.jsonl"));
  }
  TempDir dir;
  WriteBytes(dir.path() / "game.rec", good);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--play", "missing.rec"}, std::vector<std::string>{"--play", "."},
        std::vector<std::string>{"--play", "game.rec", "--keys", "x"},
        std::vector<std::string>{"--play", "game.rec", "--seed", "3"}, std::vector<std::string>{"--key-wait-shots"}}) {
    const ToolRun run = Replay(dir.path(), args);
    EXPECT_EQ(run.status, 64) << args[0] << " " << args.back();
    EXPECT_NE(run.err, "");
  }
  EXPECT_EQ(Replay(dir.path(), {"--play", "game.rec"}).status, 0);
}

// A pipe, or a link to one, is no recording: it is refused at once, where
// opening it for reading waited for a writer that never came.
TEST(ReplayTool, APipeForARecordingIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.rec").c_str(), 0600), 0);
  fs::create_symlink("pipe.rec", dir.path() / "link.rec");
  for (const std::string name : {"pipe.rec", "link.rec"}) {
    const ToolRun run = Replay(dir.path(), {"--play", name});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err, PELTRAVONIX_REPLAY_TOOL ": cannot read " + name + ": not a file\n");
  }
}

// A recording made to attack the terminal it is played from: a line that
// would retitle the window and clear the screen, and a line of 100 MB. The
// refusal quotes a short excerpt of each, in printable ASCII.
TEST(ReplayTool, ARecordingAimedAtTheTerminalIsRefusedInPlainText) {
  const std::string head = "PELTRAVONIX recording 1\nedition " + std::string(kEditionName) + "\nseed 5\n";
  for (const std::string& line :
       {std::string("key 1 wait 1 115 31\x1b]0;owned\x07\x1b[2J"), std::string(100 << 20, 'k')}) {
    TempDir dir;
    WriteBytes(dir.path() / "game.rec", head + line + "\n");
    const ToolRun run = Replay(dir.path(), {"--play", "game.rec"});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err.rfind(PELTRAVONIX_REPLAY_TOOL ": game.rec: line 4: not an event: ", 0), 0u) << run.err;
    EXPECT_LT(run.err.size(), 300u);
    EXPECT_EQ(std::count_if(run.err.begin(), run.err.end(), [](char c) { return c < 0x20 || c == 0x7F; }), 1)
        << run.err;
  }
}

TEST(ReplayTool, ALongRecordingIsNotCutByTheDefaultLimit) {
  TempDir dir;
  // The player thought for twenty minutes before leaving from the menu.
  std::string text = Recorded("xk", 2);
  const size_t k = text.rfind("key ");
  const size_t t = text.find(' ', text.find(' ', k + 4) + 1) + 1;
  text.replace(t, text.find(' ', t) - t, "1200000");
  WriteBytes(dir.path() / "game.rec", text);
  EXPECT_EQ(Replay(dir.path(), {"--play", "game.rec"}).status, 0);
  EXPECT_EQ(Replay(dir.path(), {"--play", "game.rec", "--limit", "600000"}).status, 124);
}

TEST(ReplayTool, APlaybackThatDepartsFromItsRecordingEndsWith65) {
  TempDir dir;
  std::string text = Recorded("xsa<space> <space> k", 5);
  text.replace(text.find("seed 5"), 6, "seed 6");
  WriteBytes(dir.path() / "game.rec", text);
  const ToolRun run = Replay(dir.path(), {"--play", "game.rec"});
  EXPECT_EQ(run.status, 65);
  EXPECT_NE(run.err.find("game.rec: the program did not do what was recorded, at look "), std::string::npos) << run.err;
}

}  // namespace
