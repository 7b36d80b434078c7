// The title: its text and tune, the passes of the two cannons with their
// blast, the key that ends it left waiting, the burst of rectangles and the
// state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/common/pacing.h"
#include "game/screens/sprites.h"
#include "game/screens/title.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "tests/game/testing.h"
#include "tests/game/trace_support.h"

namespace {

using namespace trace_support;
using testing_support::Machine;

constexpr int kPixels = host::kScreenWidth * host::kScreenHeight;
using Frame = std::vector<uint8_t>;

Frame CurrentFrame() { return Frame(pc::Pixels(), pc::Pixels() + kPixels); }

// Watches the picture at the title's waits: every 100 ms wait (the tune's
// first note, the pause after each blast) is kept, and whenever the title
// asks for a key the picture is compared with `still`, the title text alone.
class WatchingHost : public host::HeadlessHost {
 public:
  explicit WatchingHost(const host::HeadlessOptions& options) : host::HeadlessHost(options) {}
  void SleepUntilMs(double t) override {
    if (t - NowMs() == 100) hundred_ms.push_back(CurrentFrame());
    host::HeadlessHost::SleepUntilMs(t);
  }
  void PollKeys() override {
    if (!hundred_ms.empty()) {
      ++looks;
      if (std::memcmp(pc::Pixels(), hundred_ms.front().data(), kPixels) != 0) ++changed_looks;
    }
    host::HeadlessHost::PollKeys();
  }
  std::vector<Frame> hundred_ms;
  int looks = 0, changed_looks = 0;
};

// Graphics open, the generator seeded and the sprites built, as the program
// has them when the title starts.
class Title : public ::testing::Test {
 protected:
  void Start(const std::string& keys, uint32_t seed = 1) {
    host_ = std::make_unique<WatchingHost>(Machine::Traced(keys, seed));
    pc::Boot(*host_);
    ResetGlobals();
    pc::InitGraph(GraphDriver, GraphMode, "");
    pc::Randomize();
    BuildSprites();
    from_ = host_->TraceCalls().size();
  }
  void TearDown() override {
    if (host_) pc::PowerOff();
  }
  const Calls& calls() const { return host_->TraceCalls(); }

  // The passes in the trace: where each starts (its height's draw).
  std::vector<size_t> Passes() const {
    std::vector<size_t> found;
    for (size_t i : All(calls(), "Random", from_, Find(calls(), "Rectangle", from_)))
      if (calls()[i]["n"] == 465) found.push_back(i);
    return found;
  }

  // Just after the animation's last look at the keyboard.
  size_t AnimationEnd() const { return FindLast(calls(), "KeyPressed", Find(calls(), "Rectangle", from_)) + 1; }

  std::unique_ptr<WatchingHost> host_;
  size_t from_ = 0;
};

// Where the cannons stand on step k of a pass: the player's moves right from
// 2 and wraps after 626, the computer's moves left from 624 and wraps after 0.
int PlayerAt(int k) { return k <= 625 ? k + 1 : k - 624; }
int EnemyAt(int k) { return k <= 625 ? 625 - k : 1250 - k; }

struct Step {
  int player_x, enemy_x, y;
  bool paced, blast;
};

// The steps of one pass as the trace shows them, from its height's draw to
// the next pass (or the rectangles). Each step is: both cannons put, the
// pace, both put again at the same places, a blast perhaps, the key asked
// for. A step that doesn't read so ends the list with a failure.
std::vector<Step> StepsOf(const Calls& calls, size_t from, size_t to, int& y) {
  y = calls[from]["result"].get<int>();
  const char* pace = kEdition101 ? "WaitRetrace" : "Delay";
  std::vector<Step> steps;
  for (size_t i = from + 1; i < to;) {
    if (i + 5 >= to || !Is(calls[i], "PutImage") || !Is(calls[i + 1], "PutImage") || !Is(calls[i + 3], "PutImage") ||
        !Is(calls[i + 4], "PutImage")) {
      ADD_FAILURE() << "step " << steps.size() + 1 << " at call " << i << ": " << calls[i].dump();
      break;
    }
    Step s{calls[i]["x"].get<int>(), calls[i + 1]["x"].get<int>(), calls[i]["y"].get<int>(), Is(calls[i + 2], pace),
           false};
    EXPECT_EQ(calls[i + 3]["x"], s.player_x);
    EXPECT_EQ(calls[i + 4]["x"], s.enemy_x);
    EXPECT_EQ(calls[i + 1]["y"], s.y);
    const size_t look = Find(calls, "KeyPressed", i + 5);
    if (look >= to) {
      ADD_FAILURE() << "step " << steps.size() + 1 << " asks for no key";
      break;
    }
    s.blast = Find(calls, "PutImage", i + 5) < look;
    steps.push_back(s);
    // After the last step the key is asked for once more.
    i = look + 1;
    if (i < to && Is(calls[i], "KeyPressed")) ++i;
  }
  return steps;
}

// A key typed while the tune plays: one step of the first pass, then the
// rectangles; the key still waits.
TEST_F(Title, AKeyDuringTheTuneEndsItAfterOneStep) {
  Start("x");
  TitleScreen();
  const auto passes = Passes();
  ASSERT_EQ(passes.size(), 1u);
  int y;
  const auto steps = StepsOf(calls(), passes[0], AnimationEnd(), y);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].player_x, 2);
  EXPECT_EQ(steps[0].enemy_x, 624);
  EXPECT_EQ(steps[0].y, y);
  EXPECT_TRUE(steps[0].paced);
  EXPECT_EQ(Find(calls(), "ReadKey"), kNone);
  // Asked after the step and after the pass.
  EXPECT_EQ(All(calls(), "KeyPressed", from_).size(), 2u);
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 'x');
}

// The title's text and tune come first, the animation after the tune.
TEST_F(Title, TextThenTuneThenAnimation) {
  Start("x");
  TitleScreen();
  const size_t text = FindText(calls(), "PELTRAVONIX", from_);
  ASSERT_NE(text, kNone);
  EXPECT_EQ(calls()[text]["x"], 90);
  EXPECT_EQ(calls()[text]["y"], 240);
  const size_t first_put = Find(calls(), "PutImage", from_);
  EXPECT_EQ(Steps(calls(), text, first_put).substr(0, 20), "S800 D100 S700 D90 S");
  EXPECT_EQ(Steps(calls(), text, first_put).back(), 'N');
  // The title text alone, green on light blue, while the tune's first note
  // sounds.
  ASSERT_FALSE(host_->hundred_ms.empty());
  const Frame& still = host_->hundred_ms.front();
  int green = 0;
  for (int y = 0; y < host::kScreenHeight; ++y)
    for (int x = 0; x < host::kScreenWidth; ++x) {
      const uint8_t v = still[static_cast<size_t>(y * host::kScreenWidth + x)];
      if (v == 0) continue;
      EXPECT_EQ(v, 2);
      EXPECT_TRUE(x >= 90 && x <= 529 && y >= 240 && y <= 279) << x << "," << y;
      ++green;
    }
  EXPECT_GT(green, 2000);
}

// A key typed before step 312 of the first pass: no blast at all.
TEST_F(Title, AKeyBeforeTheMeetingShowsNoBlast) {
  Start(kEdition101 ? "<wait:3000>x" : "<wait:2500>x");
  TitleScreen();
  const auto passes = Passes();
  ASSERT_EQ(passes.size(), 1u);
  int y;
  const auto steps = StepsOf(calls(), passes[0], AnimationEnd(), y);
  ASSERT_GT(steps.size(), 50u);
  ASSERT_LT(steps.size(), 312u);
  for (size_t k = 0; k < steps.size(); ++k) {
    EXPECT_FALSE(steps[k].blast) << k + 1;
    EXPECT_EQ(steps[k].player_x, PlayerAt(static_cast<int>(k) + 1));
    EXPECT_EQ(steps[k].enemy_x, EnemyAt(static_cast<int>(k) + 1));
  }
  EXPECT_EQ(All(calls(), "Random", from_).size(), 1u + 240u);
  EXPECT_EQ(All(calls(), "Rectangle", from_).size(), 240u);
}

// Whole passes, the first of them across the title text: the cannons' way
// step by step, one blast at x = 313 on step 312 with its sound and 100 ms,
// and after every step the picture exactly as before it.
TEST_F(Title, WholePassesMeetOnceAndLeaveThePictureExact) {
  // A seed whose first pass runs across the text (heights 231 to 279).
  uint32_t seed = 1;
  for (;; ++seed) {
    host::HeadlessHost probe(Machine::Traced("", seed));
    pc::Boot(probe);
    pc::Randomize();
    const int y = pc::Random(465);
    pc::PowerOff();
    if (y >= 231 && y <= 279) break;
    ASSERT_LT(seed, 1000u);
  }
  // The key arrives during the third pass.
  Start(kEdition101 ? "<wait:24000>x" : "<wait:15000>x", seed);
  TitleScreen();
  auto passes = Passes();
  ASSERT_EQ(passes.size(), 3u);
  passes.push_back(AnimationEnd());
  for (size_t pass = 0; pass < 2; ++pass) {
    int y;
    const auto steps = StepsOf(calls(), passes[pass], passes[pass + 1], y);
    if (pass == 0) {
      EXPECT_GE(y, 231);
      EXPECT_LE(y, 279);
    }
    ASSERT_EQ(steps.size(), 639u) << pass;
    for (int k = 1; k <= 639; ++k) {
      const Step& s = steps[static_cast<size_t>(k - 1)];
      EXPECT_EQ(s.player_x, PlayerAt(k)) << k;
      EXPECT_EQ(s.enemy_x, EnemyAt(k)) << k;
      EXPECT_EQ(s.y, y) << k;
      EXPECT_TRUE(s.paced) << k;
      EXPECT_EQ(s.blast, k == 312) << k;
    }
    // The blast: put at (313, y), its sound drawn pitch first, 100 ms, put
    // again to hide it; then the key is asked for.
    const auto blasts = [&] {
      std::vector<size_t> found;
      for (size_t i : All(calls(), "PutImage", passes[pass], passes[pass + 1]))
        if (calls()[i]["w"] == 10) found.push_back(i);
      return found;
    }();
    ASSERT_EQ(blasts.size(), 2u);
    for (size_t i : blasts) {
      EXPECT_EQ(calls()[i]["x"], 313);
      EXPECT_EQ(calls()[i]["y"], y);
      EXPECT_EQ(calls()[i]["h"], 10);
      EXPECT_EQ(calls()[i]["mode"], 1);
    }
    const auto draws = All(calls(), "Random", blasts[0], blasts[1]);
    ASSERT_EQ(draws.size(), 2u);
    const int hz = calls()[draws[0]]["result"].get<int>() + 100;
    const int ms = calls()[draws[1]]["result"].get<int>() + 70;
    EXPECT_EQ(calls()[draws[0]]["n"], 100);
    EXPECT_EQ(Steps(calls(), blasts[0], blasts[1]), Tone(hz, ms) + " N D100");
    EXPECT_TRUE(Is(calls()[blasts[1] + 1], "KeyPressed"));
    if (!kEdition101) {
      // 639 steps of 10 ms, the blast's sound and its 100 ms.
      const double start = calls()[passes[pass]]["t"];
      const double end = calls()[passes[pass + 1]]["t"];
      EXPECT_DOUBLE_EQ(end - start, 639 * 10 + ms + 100) << pass;
    }
  }
  // Every look at the keyboard found the title text exactly as it was.
  EXPECT_GT(host_->looks, 2 * 640);
  EXPECT_EQ(host_->changed_looks, 0);

  // The blast as seen during its 100 ms in the first pass: the picture
  // differs from the title alone only in the disc, in light red, inside the
  // 10 x 10 square at (313, y).
  ASSERT_GE(host_->hundred_ms.size(), 3u);
  const Frame& still = host_->hundred_ms.front();
  const Frame& blast = host_->hundred_ms[1];
  const int y = calls()[passes[0]]["result"].get<int>();
  int disc = 0;
  for (int py = 0; py < host::kScreenHeight; ++py)
    for (int px = 0; px < host::kScreenWidth; ++px) {
      const auto i = static_cast<size_t>(py * host::kScreenWidth + px);
      const uint8_t diff = blast[i] ^ still[i];
      if (diff == 0) continue;
      EXPECT_EQ(diff, 12) << px << "," << py;
      EXPECT_TRUE(px >= 314 && px <= 320 && py >= y + 1 && py <= y + 7) << px << "," << py;
      ++disc;
    }
  EXPECT_GT(disc, 20);
  const auto centre = static_cast<size_t>((y + 4) * host::kScreenWidth + 317);
  EXPECT_EQ(blast[centre] ^ still[centre], 12);
}

// The rectangles: 240 in colours drawn from 0 to 15, each one pixel larger
// on every side than the one before; together they cover every pixel but the
// top two rows and the left two columns. Then the state the menu draws with.
TEST_F(Title, RectanglesCoverTheScreenAndTheStateIsLeft) {
  Start("x");
  TitleScreen();
  const auto rects = All(calls(), "Rectangle", from_);
  ASSERT_EQ(rects.size(), 240u);
  std::vector<int> colour(241);
  for (size_t c = 240; c >= 1; --c) {
    const auto& r = calls()[rects[240 - c]];
    EXPECT_EQ(r["x1"], c + 1);
    EXPECT_EQ(r["y1"], c + 1);
    EXPECT_EQ(r["x2"], 640 - c);
    EXPECT_EQ(r["y2"], 480 - c);
    const size_t draw = FindLast(calls(), "Random", rects[240 - c]);
    const size_t set = FindLast(calls(), "SetColor", rects[240 - c]);
    EXPECT_EQ(calls()[draw]["n"], 16);
    EXPECT_EQ(draw, set - 1);
    colour[c] = calls()[draw]["result"].get<int>();
    EXPECT_EQ(calls()[set]["c"], colour[c]);
  }
  // The last drawn over a pixel is the smallest rectangle through it.
  for (int y = 0; y < host::kScreenHeight; ++y)
    for (int x = 0; x < host::kScreenWidth; ++x) {
      const int expected = x < 2 || y < 2 ? 0 : colour[static_cast<size_t>(std::min({x - 1, 640 - x, y - 1, 480 - y}))];
      ASSERT_EQ(pc::GetPixel(x, y), expected) << x << "," << y;
    }
  const auto& s = pc::CurrentDrawingState();
  EXPECT_EQ(s.text_size, 1);
  EXPECT_EQ(s.text_font, 0);
  EXPECT_EQ(s.text_direction, 0);
  EXPECT_EQ(s.background, 4);
  EXPECT_EQ(s.color, 15);
  EXPECT_EQ(s.fill_pattern, pc::SolidFill);
  EXPECT_EQ(s.fill_color, 15);
  EXPECT_EQ(s.write_mode, 0);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(pc::ReadKey(), 'x');
}

// The key that ends the title is the menu's first: "s" starts a game
// without another key, "k" leaves.
TEST(TitleKey, ReachesTheMenu) {
  for (const char* key : {"s", "k"}) {
    const auto run = testing_support::RunGame(key);
    const auto& calls = run.trace;
    const size_t menu = FindText(calls, "MENU");
    ASSERT_NE(menu, kNone);
    const auto reads = All(calls, "ReadKey");
    ASSERT_FALSE(reads.empty());
    EXPECT_GT(reads[0], menu);
    EXPECT_EQ(calls[reads[0]]["result"], key[0]);
    if (key[0] == 's') {
      EXPECT_EQ(run.exit_code, 125);
      EXPECT_NE(FindText(calls, "Wybierz poziom trudności"), kNone);
    } else {
      EXPECT_EQ(run.exit_code, 0);
    }
  }
}

}  // namespace
