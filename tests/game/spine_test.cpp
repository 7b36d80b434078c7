// The program as a whole: its start-up order, the main menu's keys, the two
// orderly ways out, leaving when the window is closed, and the error report.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/common/report.h"
#include "game/screens/sprites.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"
#include "tests/support/files.h"

namespace {

using namespace trace_support;
using testing_support::Machine;
using testing_support::RunGame;

const std::string kExitTune = "S500 D100 S300 D100 S100 D100 N";
const char* kDifficultyTitle = "Wybierz poziom trudności";

// Runs a test in a directory of its own: a finished game writes the score
// file into the current directory.
class InTempDir : public ::testing::Test {
 protected:
  test_support::TempWorkDir dir_;
};

// How many times `part` occurs in the speaker steps of the whole run.
size_t CountSteps(const Calls& calls, const std::string& part) {
  const std::string all = Steps(calls);
  size_t n = 0;
  for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
  return n;
}

// The orderly way out, from the key that asked for it: the four blocks freed,
// graphics closed, the exit tune, the farewell in text mode, Halt(0); and
// nothing drawn after graphics were closed.
void ExpectOrderlyShutdown(const host::HeadlessRun& run, size_t from) {
  const auto& calls = run.trace;
  EXPECT_EQ(run.exit_code, 0);
  const size_t close = Find(calls, "CloseGraph", from);
  ASSERT_NE(close, kNone);
  EXPECT_EQ(All(calls, "FreeMem", from, close).size(), 4u);
  EXPECT_EQ(All(calls, "CloseGraph").size(), 1u);
  EXPECT_EQ(Steps(calls, close), kExitTune);
  EXPECT_EQ(CountSteps(calls, kExitTune), 1u);
  const size_t window = Find(calls, "Window", close);
  ASSERT_NE(window, kNone);
  EXPECT_EQ(Steps(calls, close, window), kExitTune);
  const std::set<std::string> text_mode = {"Sound", "Delay",   "NoSound", "Window", "TextColor", "TextBackground",
                                           "Write", "WriteLn", "GotoXY",  "WhereX", "WhereY",    "Halt"};
  for (size_t i = close + 1; i < calls.size(); ++i)
    EXPECT_TRUE(text_mode.count(calls[i]["op"].get<std::string>())) << calls[i].dump();
  ASSERT_TRUE(Is(calls.back(), "Halt"));
  EXPECT_EQ(calls.back()["n"], 0);
  // The farewell box stands on the final text screen.
  EXPECT_EQ(run.last_text.cells[9][19].ch, 218);
  EXPECT_NE(run.output.find("DZIĘKUJĘ ZA GRĘ"), std::string::npos);
}

TEST(Spine, StartsUpInOrder) {
  const auto run = RunGame("k");
  const auto& calls = run.trace;
  const std::vector<size_t> order = {
      Find(calls, "Randomize"), Find(calls, "ClrScr"),          Find(calls, "InitGraph"),  Find(calls, "GraphResult"),
      Find(calls, "GetMem"),    FindText(calls, "PELTRAVONIX"), Find(calls, "KeyPressed"), Find(calls, "TextColor"),
      FindText(calls, "MENU"),  Find(calls, "ReadKey"),
  };
  for (size_t i = 0; i < order.size(); ++i) ASSERT_NE(order[i], kNone) << i;
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  EXPECT_EQ(calls[Find(calls, "TextColor")]["c"], 15);
  // The sprites are built before the title starts, the title ends before
  // the console's colour is set.
  EXPECT_LT(All(calls, "GetMem").back(), FindText(calls, "PELTRAVONIX"));
  EXPECT_LT(All(calls, "Rectangle").back(), Find(calls, "TextColor"));
  EXPECT_EQ(Find(calls, "InitGraph", Find(calls, "InitGraph") + 1), kNone);
}

// Which key reaches the menu first is the one that ended the title.
struct MenuCase {
  const char* name;
  const char* keys;
  int exit_code;
  bool game_started;
  bool left;
};

// Names the case in the test output.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuKeys, OnlyLowerCaseSAndKCount) {
  const auto& c = GetParam();
  const auto run = RunGame(c.keys);
  const auto& calls = run.trace;
  EXPECT_EQ(run.exit_code, c.exit_code);
  // The title only asks whether a key waits; the menu reads it.
  const size_t menu = FindText(calls, "MENU");
  ASSERT_NE(menu, kNone);
  const size_t first_read = Find(calls, "ReadKey");
  EXPECT_GT(first_read, menu);
  EXPECT_EQ(calls[FindLast(calls, "KeyPressed", menu)]["result"], true);
  // An ignored key does not redraw the menu.
  EXPECT_EQ(CountText(calls, "MENU"), 1u);

  const size_t game = FindText(calls, kDifficultyTitle);
  EXPECT_EQ(game != kNone, c.game_started);
  if (c.game_started) {
    // The 600 Hz beep right after the key, then the game.
    const size_t key = FindLast(calls, "ReadKey", game);
    EXPECT_EQ(calls[key]["result"], 's');
    EXPECT_EQ(Steps(calls, key, game), "S600 D20 N");
  } else {
    EXPECT_EQ(Steps(calls, first_read).find("S600"), std::string::npos);
  }
  if (c.left) {
    const size_t key = FindLast(calls, "ReadKey", Find(calls, "CloseGraph"));
    EXPECT_EQ(calls[key]["result"], 'k');
    ExpectOrderlyShutdown(run, key);
  } else {
    EXPECT_EQ(Find(calls, "CloseGraph"), kNone);
  }
}

INSTANTIATE_TEST_SUITE_P(Spine, MenuKeys,
                         ::testing::Values(
                             // No keys left at a key wait: the headless run stops with 125.
                             MenuCase{"S_StartsAGame", "s", 125, true, false},
                             MenuCase{"K_Leaves", "k", 0, false, true},
                             MenuCase{"OtherKeysAreIgnored", "xSK<esc><enter>1k", 0, false, true},
                             MenuCase{"UpperCaseDoesNothing", "S", 125, false, false},
                             MenuCase{"CtrlLeftActsAsS", "<ctrl-left>", 125, true, false},
                             MenuCase{"AltF4ActsAsK", "<alt-f4>", 0, false, true},
                             MenuCase{"IgnoredThenS", "K<f1>s", 125, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The menu, as the player sees it: white texts on red, at their places.
TEST(Spine, MenuIsWhiteOnRed) {
  const auto run = RunGame("x<shot:menu>k");
  ASSERT_TRUE(run.shots.count("menu"));
  const auto& menu = run.shots.at("menu");
  EXPECT_EQ(menu.background, 4);
  struct Box {
    int x, y, w, h;
  };
  // "MENU" at size 3, "(S)tart" and "(K)oniec" at size 2.
  const Box boxes[] = {{240, 24, 4 * 24, 24}, {220, 200, 7 * 16, 16}, {220, 240, 8 * 16, 16}};
  int lit[3] = {0, 0, 0};
  for (int y = 0; y < host::kScreenHeight; ++y)
    for (int x = 0; x < host::kScreenWidth; ++x) {
      const uint8_t v = menu.Value(x, y);
      if (v == 0) continue;
      EXPECT_EQ(v, 15) << x << "," << y;
      bool inside = false;
      for (int b = 0; b < 3; ++b)
        if (x >= boxes[b].x && x < boxes[b].x + boxes[b].w && y >= boxes[b].y && y < boxes[b].y + boxes[b].h) {
          inside = true;
          ++lit[b];
        }
      EXPECT_TRUE(inside) << x << "," << y;
    }
  for (int b = 0; b < 3; ++b) EXPECT_GT(lit[b], 50) << b;
  const auto& calls = run.trace;
  const size_t at = FindText(calls, "MENU");
  EXPECT_EQ(calls[at]["x"], 240);
  EXPECT_EQ(calls[at]["y"], 24);
}

// One game that ends at the end of round 1 with "k", its table closed with
// "x"; the table's second key is the menu's next choice.
const std::string kStoredGame = "sa<space>x<space>xkx";

class SeveralGames : public InTempDir {};

TEST_F(SeveralGames, LeavingPlaysTheExitTuneOnce) {
  const auto run = RunGame(kStoredGame + kStoredGame + kStoredGame + "k");
  const auto& calls = run.trace;
  ASSERT_EQ(CountText(calls, "Przegrana :("), 0u) << "a lost game takes other keys";
  EXPECT_EQ(CountText(calls, kDifficultyTitle), 3u);
  EXPECT_EQ(CountText(calls, "MENU"), 4u);
  const size_t last_key = FindLast(calls, "ReadKey", Find(calls, "CloseGraph"));
  ExpectOrderlyShutdown(run, last_key);
}

// "w" on the round-end screen leaves from inside the game, storing nothing.
TEST_F(SeveralGames, QuitToDosFromTheRoundEndScreen) {
  const auto run = RunGame("sa<space>x<space>xw");
  const auto& calls = run.trace;
  ASSERT_EQ(CountText(calls, "Przegrana :("), 0u);
  const size_t key = FindLast(calls, "ReadKey", Find(calls, "CloseGraph"));
  EXPECT_EQ(calls[key]["result"], 'w');
  ExpectOrderlyShutdown(run, key);
  EXPECT_EQ(CountText(calls, "MENU"), 1u);
  EXPECT_FALSE(std::filesystem::exists("wyniki.ini"));
}

// A host that closes the window: the player asks to leave at a chosen wait.
class ClosingHost : public host::HeadlessHost {
 public:
  enum When { AtTheTitle, AtTheMenu };
  ClosingHost(const std::string& keys, When when) : host::HeadlessHost(Machine::Traced(keys)), when_(when) {}
  void PollKeys() override {
    host::HeadlessHost::PollKeys();
    if (when_ == AtTheTitle) pc::RequestQuit();
  }
  void WaitForKeys() override {
    if (when_ != AtTheMenu) return host::HeadlessHost::WaitForKeys();
    // What the menu waits in: console text over the graphics, white on red.
    direct_video = pc::DirectVideo;
    state = pc::CurrentDrawingState();
    pc::RequestQuit();
  }
  When when_;
  bool direct_video = true;
  pc::DrawingState state{};
};

TEST(Spine, ClosingTheWindowLeavesTheOrderlyWay) {
  for (auto when : {ClosingHost::AtTheTitle, ClosingHost::AtTheMenu}) {
    ClosingHost h("x", when);
    host::HeadlessRun run;
    run.exit_code = RunProgram(h);
    run.trace = h.TraceCalls();
    run.last_text = h.LastText();
    run.output = h.Output();
    const size_t close = Find(run.trace, "CloseGraph");
    ASSERT_NE(close, kNone) << when;
    ExpectOrderlyShutdown(run, Find(run.trace, "FreeMem"));
    if (when == ClosingHost::AtTheTitle) {
      EXPECT_EQ(FindText(run.trace, "MENU"), kNone);
    } else {
      EXPECT_NE(FindText(run.trace, "MENU"), kNone);
      EXPECT_FALSE(h.direct_video);
      EXPECT_EQ(h.state.color, 15);
      EXPECT_EQ(h.state.background, 4);
    }
  }
}

// Without a graphics adapter: the message alone at the top left of the
// cleared text screen, nothing shown or played first, exit code 1.
TEST(Spine, NoDisplayReportsErrorOne) {
  host::HeadlessOptions options;
  options.no_display = true;
  options.keep_trace = true;
  const auto run = host::RunHeadless(options, RunProgram);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "błąd nr. 1:brak karty graficznej\n");
  const std::string line = pc::ToCp852("błąd nr. 1:brak karty graficznej");
  for (int r = 0; r < host::kTextRows; ++r)
    for (size_t c = 0; c < host::kTextColumns; ++c) {
      const auto& cell = run.last_text.cells[r][c];
      const auto ch = static_cast<uint8_t>(r == 0 && c < line.size() ? line[c] : ' ');
      EXPECT_EQ(cell.ch, ch) << r << "," << c;
      EXPECT_EQ(cell.attr, 0x07) << r << "," << c;
    }
  EXPECT_TRUE(run.speaker.empty());
  EXPECT_EQ(Find(run.trace, "Sound"), kNone);
  EXPECT_EQ(Find(run.trace, "GetMem"), kNone);
  EXPECT_EQ(Find(run.trace, "ClrScr"), Find(run.trace, "InitGraph") - 1);
}

// Each message number after the prefix, on one line; an unknown number
// writes the prefix alone. With graphics open they are released first.
TEST(Spine, ReportErrorWritesItsMessageAndEndsWithOne) {
  const char* messages[] = {
      "", "1:brak karty graficznej", "2:błąd obliczeń", "3:???????????????", "4:brak pamięci", "5:dzielenie przez zero",
      ""};
  for (const int16_t release : {int16_t{0}, int16_t{1}}) {
    for (int16_t n = 0; n <= 6; ++n) {
      Machine m;
      BuildSprites();
      if (release == 0) ReleaseGraphics();
      try {
        ReportError(release, n);
        FAIL() << "returned";
      } catch (const pc::Halted& halt) {
        EXPECT_EQ(halt.code, 1);
      }
      EXPECT_FALSE(pc::GraphicsOpen());
      const auto& row = pc::CurrentTextScreen().cells[0];
      const std::string expected = pc::ToCp852(std::string("błąd nr. ") + messages[n]);
      std::string shown;
      for (const auto& cell : row) shown += static_cast<char>(cell.ch);
      EXPECT_EQ(shown, expected + std::string(80 - expected.size(), ' ')) << release << " " << n;
      const auto& calls = m.Host().TraceCalls();
      EXPECT_EQ(All(calls, "FreeMem").size(), 4u);
      EXPECT_EQ(All(calls, "CloseGraph").size(), 1u);
    }
  }
}

}  // namespace
