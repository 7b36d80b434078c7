// One game from the menu to its end: difficulty, rounds, exchanges, the
// computer's aim and the three screens that end a round, played through the
// whole program on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/common/globals.h"
#include "game/play.h"
#include "game/screens/sprites.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "tests/game/player.h"
#include "tests/game/testing.h"
#include "tests/support/files.h"

namespace {

using player::Game;
using player::Plan;
using player::PlayGameWith;

// An extended key reaches the program as two reads, first 0 and then the scan code, so a reader
// that takes one code at a time meets the second one later as if it were an ordinary key.
constexpr pc::KeyStroke kAltD{0, 32};    // its scan code is the code of Space
constexpr pc::KeyStroke kAltF7{0, 110};  // its scan code is the code of "n"

// Scans the half-open range from..to and keeps the order of the trace, which the callers rely on
// when they index the result. The end is clamped to the trace's size, so the default SIZE_MAX
// means "to the end".
std::vector<nlohmann::json> RandomDraws(const std::vector<nlohmann::json>& trace, size_t from = 0,
                                        size_t to = SIZE_MAX) {
  std::vector<nlohmann::json> draws;
  for (size_t i = from; i < std::min(to, trace.size()); ++i)
    if (trace[i]["op"] == "Random") draws.push_back(trace[i]);
  return draws;
}

// Matches the whole text, not a part of it, and returns its index in the trace, so a caller can
// read the call's position and time or compare its order with a snapshot's trace_at. SIZE_MAX
// means the text was not drawn from there on.
size_t FindText(const std::vector<nlohmann::json>& trace, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < trace.size(); ++i)
    if (trace[i]["op"] == "OutTextXY" && trace[i]["text"] == text) return i;
  return SIZE_MAX;
}

// The screen as it should look: white texts of the given sizes on red.
struct ScreenText {
  int16_t x, y;
  uint16_t size;
  std::string text;  // UTF-8
};
// Draws the expected screen through the same graphics calls on a machine of its own and copies the
// pixels out, so the picture outlives that machine. The background is copied too: in this kind of
// graphics library it is the colour shown for pixel value 0, not something written into the
// pixels.
host::Picture WhiteOnRed(const std::vector<ScreenText>& texts) {
  testing_support::Machine m;
  pc::SetBkColor(4);
  pc::SetColor(15);
  for (const ScreenText& t : texts) {
    pc::SetTextStyle(0, 0, t.size);
    // The expected texts are written in UTF-8 here, but the graphics calls take code page 852, so
    // Polish letters must be converted before drawing.
    pc::OutTextXY(t.x, t.y, pc::ToCp852(t.text));
  }
  host::Picture p;
  p.pixels.assign(pc::Pixels(), pc::Pixels() + host::kScreenWidth * host::kScreenHeight);
  p.background = pc::CurrentDrawingState().background;
  return p;
}

// Each differing position adds one, so 0 means the two pictures look the same over the whole
// screen, and any other result tells how far apart they are.
int PixelsApart(const host::Picture& a, const host::Picture& b) {
  int apart = 0;
  for (int y = 0; y < host::kScreenHeight; ++y)
    for (int x = 0; x < host::kScreenWidth; ++x) apart += a.Shown(x, y) != b.Shown(x, y);
  return apart;
}

// Rounds won in both exchanges, each ended with "n" (the last one left to
// the caller); the computer never fires.
Plan WinRounds(int rounds, const std::string& difficulty = "a") {
  Plan plan;
  plan.Keys("s" + difficulty);
  for (int r = 1; r <= rounds; ++r) {
    // Each round is two exchanges, and the "x" after each shot is the key that ends its exchange.
    // For two rounds the plan is: s, a, hit, x, hit, x, n, hit, x, hit, x.
    plan.Hit().Keys("x").Hit().Keys("x");
    // Leaving out the last "n" keeps the game on the round-end screen, where the caller picks the
    // key under test.
    if (r < rounds) plan.Keys("n");
  }
  return plan;
}

// The order matters because all draws come from one seeded sequence: swapping two of them, or
// adding a fourth, would change every later value and so the whole game played from a given seed.
TEST(PlaceCannons, DrawsPlayerEnemyAndWindInThisOrder) {
  testing_support::Machine m;
  for (int i = 0; i < 50; ++i) {
    // The machine is kept for all fifty placements and its trace keeps growing, so each pass looks
    // only at the calls made after this mark.
    const size_t from = m.Host().TraceCalls().size();
    PlaceCannons();
    const auto draws = RandomDraws(m.Host().TraceCalls(), from);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]["n"], 170);
    EXPECT_EQ(draws[1]["n"], 170);
    EXPECT_EQ(draws[2]["n"], 400);
    // A draw of n gives 0 to n - 1, so the player stands at 1..170, the computer at 350..519 and
    // the wind lies in -200..199.
    EXPECT_EQ(PlayerX, draws[0]["result"].get<int>() + 1);
    EXPECT_EQ(EnemyX, draws[1]["result"].get<int>() + 350);
    EXPECT_EQ(Wind, draws[2]["result"].get<int>() - 200);
  }
}

TEST(ChooseEnemyAim, DrawsTheAngleBeforeThePowerWithinTheDifficultysBounds) {
  struct Bounds {
    int difficulty, angle_n, angle_add, power_n, power_add;
  };
  // With draws from 0 to n - 1, difficulty 1 allows angles 0..90 and difficulty 2 angles 0..51,
  // both with powers 1..1000. Difficulty 3 narrows this to angles 7..26 and powers 300..989: a
  // draw of 16 becomes the angle 23.
  for (const Bounds b : {Bounds{1, 91, 0, 1000, 1}, Bounds{2, 52, 0, 1000, 1}, Bounds{3, 20, 7, 690, 300}}) {
    testing_support::Machine m;
    Difficulty = static_cast<int16_t>(b.difficulty);
    for (int i = 0; i < 100; ++i) {
      const size_t from = m.Host().TraceCalls().size();
      ChooseEnemyAim();
      const auto draws = RandomDraws(m.Host().TraceCalls(), from);
      ASSERT_EQ(draws.size(), 2u) << "difficulty " << b.difficulty;
      EXPECT_EQ(draws[0]["n"], b.angle_n) << "difficulty " << b.difficulty;
      EXPECT_EQ(draws[1]["n"], b.power_n) << "difficulty " << b.difficulty;
      EXPECT_EQ(Angle, draws[0]["result"].get<int>() + b.angle_add);
      EXPECT_EQ(Power, draws[1]["result"].get<int>() + b.power_add);
    }
  }
}

TEST(ChooseEnemyAim, AnyOtherDifficultyIsReportedAsCalculationError) {
  // The values just below and just above the range 1..3, and a negative one. Each gets a fresh
  // machine, because the report halts the program and closes its graphics.
  for (const int16_t difficulty : {int16_t{0}, int16_t{4}, int16_t{-1}}) {
    testing_support::Machine m;
    BuildSprites();
    Difficulty = difficulty;
    // The error report ends the program (its exit code is the report's own).
    EXPECT_THROW(ChooseEnemyAim(), pc::Halted) << "difficulty " << difficulty;
    EXPECT_FALSE(pc::GraphicsOpen());
    // The message is read back from the top row of the text screen, whose cells hold code page
    // 852. Trailing blanks are cut before the conversion; on a row of blanks alone,
    // find_last_not_of gives npos, npos + 1 wraps to 0 and the result is an empty string.
    std::string row;
    for (const auto& cell : pc::CurrentTextScreen().cells[0]) row.push_back(static_cast<char>(cell.ch));
    EXPECT_EQ(pc::ToUtf8(row.substr(0, row.find_last_not_of(' ') + 1)), "błąd nr. 2:błąd obliczeń");
  }
}

TEST(Game, DifficultyScreenShowsItsChoicesAndBeepsTheChosenLevel) {
  // Every level has a pitch of its own, so the beep also proves which level the key selected.
  for (auto [key, hz] : {std::pair{"a", 400}, std::pair{"r", 800}, std::pair{"t", 1200}}) {
    test_support::TempWorkDir dir;
    const Game g = PlayGameWith(Plan().Keys("s").Snapshot("difficulty").Keys(key).Snapshot("aim"));
    EXPECT_EQ(g.exit_code, 125);
    EXPECT_EQ(PixelsApart(g.snaps.at("difficulty").picture, WhiteOnRed({{42, 10, 3, "Wybierz poziom trudności"},
                                                                        {220, 180, 2, "ł(A)twy"},
                                                                        {220, 200, 2, "ś(R)edni"},
                                                                        {220, 220, 2, "(T)rudny"}})),
              0);
    // The first tone after the choice is its beep.
    const auto tones = player::Tones(g.speaker, g.snaps.at("difficulty").t);
    ASSERT_FALSE(tones.empty());
    EXPECT_DOUBLE_EQ(tones[0].hz, player::Pitch(hz)) << key;
    EXPECT_DOUBLE_EQ(tones[0].ms, 20) << key;
  }
}

TEST(Game, AWonExchangeSkipsTheComputersShotButNotItsBeep) {
  test_support::TempWorkDir dir;
  const Game g = PlayGameWith(Plan()
                                  .Keys("sa")
                                  .Snapshot("first")
                                  .Hit()
                                  .Snapshot("won")
                                  .Keys("x")
                                  .Snapshot("second")
                                  .Miss()
                                  .Snapshot("after second")
                                  .Keys("y"));
  ASSERT_GE(g.aims.size(), 2u);
  ASSERT_TRUE(g.aims[0].hit);
  EXPECT_EQ(g.aims[1].round, 1);
  EXPECT_EQ(g.aims[1].exchange, 2);
  EXPECT_EQ(g.aims[1].score, 1) << "a hit scores one point";

  // After the hit sound: the second 900 Hz beep before the key wait, the
  // 600 Hz beep after the key; no aiming tones and no blast in between.
  const player::Snap& won = g.snaps.at("won");
  // Tones also reports silences, as entries of 0 Hz. They are dropped so that the sequence can be
  // compared without the pauses between the tones.
  std::vector<player::Tone> sounding;
  for (const auto& t : player::Tones(g.speaker, 0, g.snaps.at("second").t))
    if (t.hz != 0) sounding.push_back(t);
  const std::vector<std::pair<double, double>> expected = {{player::Pitch(900), 70}, {player::Pitch(900), 50},
                                                           {player::Pitch(800), 68}, {player::Pitch(740), 20},
                                                           {player::Pitch(900), 20}, {player::Pitch(600), 20}};
  ASSERT_GE(sounding.size(), expected.size());
  std::vector<std::pair<double, double>> last;
  // Only the last six tones are compared, since the aiming before the shot adds a varying number
  // ahead of them. With ten tones the copy starts at index 4.
  for (size_t i = sounding.size() - expected.size(); i < sounding.size(); ++i)
    last.push_back({sounding[i].hz, sounding[i].ms});
  EXPECT_EQ(last, expected);
  EXPECT_LT(sounding[sounding.size() - 2].t, won.t);
  EXPECT_GE(sounding.back().t, won.t);
  // The plan chose the easy level, where the aim's angle is drawn with n = 91. Such a draw
  // therefore marks the computer aiming, and its absence shows that the computer's turn was
  // skipped.
  for (const auto& d : RandomDraws(g.trace, g.snaps.at("first").trace_at, won.trace_at))
    EXPECT_NE(d["n"], 91) << "the computer drew an aim: " << d;

  // The second exchange: the computer's cannon stands again as in the first,
  // and the computer aims and fires as usual.
  int apart_before = 0, apart_after = 0;
  // The cannon's box is 15 columns from enemy_x and the 10 rows 464..473. Comparing only this box
  // keeps the barrel and the shells elsewhere on the field out of the count.
  for (int y = 464; y < 474; ++y)
    for (int x = g.aims[0].enemy_x; x < g.aims[0].enemy_x + 15; ++x) {
      apart_before += g.snaps.at("first").picture.Value(x, y) != g.snaps.at("second").picture.Value(x, y);
      apart_after += g.snaps.at("first").picture.Value(x, y) != won.picture.Value(x, y);
    }
  EXPECT_EQ(apart_before, 0) << "the second exchange draws the computer's cannon whole";
  EXPECT_GT(apart_after, 0) << "the hit removed the computer's cannon";
  const auto draws = RandomDraws(g.trace, g.snaps.at("second").trace_at, g.snaps.at("after second").trace_at);
  EXPECT_TRUE(std::any_of(draws.begin(), draws.end(), [](const auto& d) { return d["n"] == 91; }))
      << "the computer aims in the second exchange";
}

TEST(Game, AHitOnThePlayerInTheFirstExchangeLosesAtOnceAndStoresNothing) {
  test_support::TempWorkDir dir;
  const Plan plan = Plan().Keys("sa").Miss().Snapshot("key wait").Keys("x").Snapshot("menu").Keys("k");
  // Seeds are searched from one known to lose, in case the random generator changes.
  const uint32_t seed = player::FindSeed(
      plan, [](const Game& g) { return g.exit_code == 0 && g.aims.size() == 1; }, 48);
  const Game g = PlayGameWith(plan, seed);
  ASSERT_EQ(g.exit_code, 0);
  ASSERT_EQ(g.aims.size(), 1u) << "no second exchange";

  // The battlefield stays until the key; then the loss text, white on red.
  const size_t lost_at = FindText(g.trace, "Przegrana :(");
  ASSERT_NE(lost_at, SIZE_MAX);
  EXPECT_GT(lost_at, g.snaps.at("key wait").trace_at);
  EXPECT_EQ(g.trace[lost_at]["x"], 213);
  EXPECT_EQ(g.trace[lost_at]["y"], 240);
  EXPECT_EQ(FindText(g.trace, "(N)astępna tura"), SIZE_MAX);

  // The loss tune and 200 ms, then the menu, which takes the next key.
  const auto tones = player::Tones(g.speaker, g.trace[lost_at]["t"].get<double>(), g.snaps.at("menu").t + 1);
  std::vector<std::pair<double, double>> heard;
  for (const auto& t : tones) heard.push_back({t.hz, t.ms});
  std::vector<std::pair<double, double>> expected;
  // Eleven falling tones, each shorter than the one before: i = 30 gives 300 Hz for 90 ms, i = 20
  // gives 200 Hz for 60 ms. The entry of 0 Hz after them is the silence of 200 ms.
  for (int i = 30; i >= 20; --i) expected.push_back({player::Pitch(10 * i), 3 * i});
  expected.push_back({0, 200});
  ASSERT_GE(heard.size(), expected.size());
  // Only the beginning is compared, so whatever sounds after the pause does not matter. The size
  // check above must come first, or the end of this range could lie past the end of heard.
  EXPECT_EQ(std::vector(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_NE(FindText(g.trace, "MENU", lost_at), SIZE_MAX);
  EXPECT_FALSE(std::filesystem::exists("wyniki.ini"));
}

TEST(Game, AHitOnThePlayerInRound20IsALossNotTheGameEnd) {
  test_support::TempWorkDir dir;
  // Nineteen rounds won, then a miss and the computer's answer.
  auto plan_for = [](const std::string& difficulty) {
    Plan p = WinRounds(19, difficulty);
    // WinRounds stops on the screen of round 19, so the "n" here opens round 20. After the loss
    // "x" ends the exchange and "k" quits from the menu.
    return p.Keys("n").Miss().Keys("x").Keys("k");
  };
  uint32_t seed = 0;
  std::string difficulty;
  // Seeds are searched from one known to lose, in case the random generator changes.
  for (uint32_t s = 10; s < 210 && difficulty.empty(); ++s) {
    for (const char* d : {"t", "r", "a"}) {
      const Game g = PlayGameWith(plan_for(d), s, false);
      // Nineteen rounds of two exchanges and one more shot make 19 * 2 + 1 = 39 aims, so this
      // count with a normal exit picks a game lost in the first exchange of round 20.
      if (g.exit_code == 0 && g.aims.size() == 39) {
        seed = s;
        difficulty = d;
        break;
      }
    }
  }
  ASSERT_FALSE(difficulty.empty()) << "no seed found that loses in round 20";
  const Game g = PlayGameWith(plan_for(difficulty), seed);
  ASSERT_EQ(g.exit_code, 0);
  ASSERT_EQ(g.aims.size(), 39u);
  EXPECT_EQ(g.aims.back().round, 20);
  EXPECT_EQ(g.aims.back().exchange, 1);
  // The score is the one held while aiming the last shot: 19 rounds with two hits each, one point
  // a hit.
  EXPECT_EQ(g.aims.back().score, 38);
  EXPECT_NE(FindText(g.trace, "Przegrana :("), SIZE_MAX);
  EXPECT_EQ(FindText(g.trace, "KONIEC GRY!!!"), SIZE_MAX);
  EXPECT_FALSE(std::filesystem::exists("wyniki.ini")) << "a lost game stores nothing, points or not";
}

// Twenty rounds won in every exchange: the most points a game can give.
Plan FullGame(const std::string& end_key) {
  Plan plan;
  plan.Keys("sa");
  for (int r = 1; r <= 20; ++r) {
    plan.Hit().Keys("x").Hit().Keys("x").Snapshot("end of round " + std::to_string(r));
    if (r < 20) plan.Keys("n");
  }
  // With "m" the score table opens, "q" leaves it and "k" quits from the menu. An end key that
  // leaves the program makes the steps after it unreachable, so such a test must not read the
  // "after" snapshot.
  return plan.Keys(end_key).Snapshot("after").Keys("qk");
}

TEST(Game, Round19And20EndWithTheirScreensAndMStoresTheScore) {
  test_support::TempWorkDir dir;
  const Game g = PlayGameWith(FullGame("m"));
  ASSERT_EQ(g.exit_code, 0);
  ASSERT_EQ(g.aims.size(), 40u) << "there is no round 21";
  for (size_t i = 0; i < g.aims.size(); ++i) {
    // Two aims belong to each round, and every earlier shot was a hit. For i = 5 this gives round
    // 3, exchange 2 and a score of 5.
    EXPECT_EQ(g.aims[i].round, static_cast<int>(i / 2 + 1));
    EXPECT_EQ(g.aims[i].exchange, static_cast<int>(i % 2 + 1));
    EXPECT_EQ(g.aims[i].score, static_cast<int>(i));
  }
  EXPECT_EQ(
      PixelsApart(g.snaps.at("end of round 19").picture, WhiteOnRed({{213, 20, 3, "tura nr. 19"},
                                                                     {71, 110, 2, "Zdobyłeś w tej grze 38 punktów"},
                                                                     {220, 180, 2, "(N)astępna tura"},
                                                                     {220, 200, 2, "(K)oniec gry"},
                                                                     {220, 220, 2, "(W)yjdz do DOSU"}})),
      0);
  EXPECT_EQ(PixelsApart(g.snaps.at("end of round 20").picture, WhiteOnRed({{163, 43, 3, "KONIEC GRY!!!"},
                                                                           {71, 110, 2, "Zdobyłeś w grze 40 punktów"},
                                                                           {220, 200, 2, "(M)enu"},
                                                                           {220, 224, 2, "(K)oniec"}})),
            0);
  // The fanfare plays while the title is the only text on the screen.
  const size_t title = FindText(g.trace, "KONIEC GRY!!!");
  const size_t points = FindText(g.trace, "Zdobyłeś w grze 40 punktów");
  ASSERT_LT(title, points);
  std::vector<int> pitches;
  for (size_t i = title + 1; i < points; ++i) {
    EXPECT_NE(g.trace[i]["op"], "OutTextXY");
    if (g.trace[i]["op"] == "Sound") pitches.push_back(g.trace[i]["hz"].get<int>());
  }
  // The tune climbs from 600 to 800 Hz in steps of 10, starts again from 500 up to 600 and ends on
  // 800: 21 + 11 + 1 = 33 tones.
  std::vector<int> fanfare;
  for (int i = 60; i <= 80; ++i) fanfare.push_back(10 * i);
  for (int i = 50; i <= 60; ++i) fanfare.push_back(10 * i);
  fanfare.push_back(800);
  EXPECT_EQ(pitches, fanfare);
  // No beep after the game-end screen's choice: the table comes next.
  const auto after = player::Tones(g.speaker, g.snaps.at("end of round 20").t, g.snaps.at("after").t);
  for (const auto& t : after) EXPECT_EQ(t.hz, 0) << "a tone of " << t.hz << " Hz";
  // The round-end screen's "n" is followed by the 600 Hz beep.
  const auto next = player::Tones(g.speaker, g.snaps.at("end of round 19").t);
  ASSERT_FALSE(next.empty());
  EXPECT_DOUBLE_EQ(next[0].hz, player::Pitch(600));

  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), "40\r\n");
  EXPECT_EQ(player::TextsDrawn(g.trace, g.snaps.at("end of round 20").trace_at, g.snaps.at("after").trace_at)[1],
            (player::DrawnText{220, 45, "1 wynik : 40"}));
}

TEST(Game, KOnTheGameEndScreenLeavesWithoutStoring) {
  test_support::TempWorkDir dir;
  const Game g = PlayGameWith(FullGame("k"));
  EXPECT_EQ(g.exit_code, 0);
  EXPECT_EQ(g.aims.size(), 40u);
  EXPECT_FALSE(std::filesystem::exists("wyniki.ini"));
  EXPECT_EQ(FindText(g.trace, "Wyniki"), SIZE_MAX);
  EXPECT_NE(g.output.find("DZIĘKUJĘ ZA GRĘ"), std::string::npos) << "the farewell box:\n" << g.output;
}

TEST(Game, WOnTheRoundEndScreenLeavesWithoutStoring) {
  test_support::TempWorkDir dir;
  Plan plan = WinRounds(1);
  const Game g = PlayGameWith(plan.Keys("w"));
  EXPECT_EQ(g.exit_code, 0);
  // No step may be left over: the game has to last until the "w", which is the plan's final key.
  EXPECT_EQ(g.steps_left, 0u);
  EXPECT_FALSE(std::filesystem::exists("wyniki.ini"));
  EXPECT_EQ(FindText(g.trace, "Wyniki"), SIZE_MAX);
  EXPECT_NE(g.output.find("DZIĘKUJĘ ZA GRĘ"), std::string::npos) << "the farewell box:\n" << g.output;
}

TEST(Game, KOnTheRoundEndScreenStoresTheScoreAndShowsTheTable) {
  test_support::TempWorkDir dir;
  Plan plan = WinRounds(2);
  const Game g = PlayGameWith(plan.Snapshot("round end").Keys("k").Snapshot("table").Keys("qk"));
  EXPECT_EQ(g.exit_code, 0);
  // Two rounds with two hits each give 4 points, stored as one line ended by CR and LF.
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), "4\r\n");
  // "k" beeps at 600 Hz like "n".
  const auto tones = player::Tones(g.speaker, g.snaps.at("round end").t);
  ASSERT_FALSE(tones.empty());
  EXPECT_DOUBLE_EQ(tones[0].hz, player::Pitch(600));
  EXPECT_EQ(player::TextsDrawn(g.trace, g.snaps.at("round end").trace_at, g.snaps.at("table").trace_at)[1],
            (player::DrawnText{220, 45, "1 wynik : 4"}));
}

TEST(Game, UpperCaseLettersAreIgnored) {
  test_support::TempWorkDir dir;
  Plan plan;
  // The snapshot sits between the upper-case letters and the "a", so the first tone after it
  // belongs to the key that was really accepted.
  plan.Keys("sTRA").Snapshot("chosen").Keys("a");
  for (int r = 1; r <= 20; ++r) {
    plan.Hit().Keys("x").Hit().Keys("x");
    // An accepted "W" or "K" would end the game here, leaving fewer than 40 aims; only the final
    // "n" may open the next round.
    if (r < 20) plan.Keys("WKNn");
  }
  const Game g = PlayGameWith(plan.Keys("KMm").Keys("qk"));
  EXPECT_EQ(g.exit_code, 0);
  EXPECT_EQ(g.aims.size(), 40u) << "no upper-case letter ended the game";
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), "40\r\n") << "upper-case K did not leave the game-end screen";
  // The difficulty came from "a": its beep is 400 Hz, not T's 1200.
  const auto tones = player::Tones(g.speaker, g.snaps.at("chosen").t);
  ASSERT_FALSE(tones.empty());
  EXPECT_DOUBLE_EQ(tones[0].hz, player::Pitch(400));
}

TEST(Game, AnExtendedKeyEndingAnExchangeLeavesItsSecondCodeForTheNextRead) {
  test_support::TempWorkDir dir;
  // Alt+D ends the first exchange: its 32 then fires the second exchange's
  // shot at once, at 40 degrees and 500. Alt+F7 ends the second exchange: its
  // 110 is the "n" of the round-end screen.
  const Plan plan = Plan().Keys("sa").Miss().Key(kAltD).Key(kAltF7).Snapshot("round 2").Miss().Keys("x");
  // The seed must let the player survive the computer's shots of round 1, or the game would never
  // reach the aim in round 2.
  const uint32_t seed = player::FindSeed(
      plan, [](const Game& g) { return g.aims.size() == 2; }, 1);
  const Game g = PlayGameWith(plan, seed);
  ASSERT_EQ(g.aims.size(), 2u);
  EXPECT_EQ(g.aims[0].round, 1);
  // The shot fired by the leftover 32 was not aimed by the plan, so it is absent from aims and the
  // second entry already belongs to round 2.
  EXPECT_EQ(g.aims[1].round, 2) << "round 1's second exchange took no aiming keys";
  EXPECT_EQ(g.aims[1].exchange, 1);
  std::vector<int> read;
  for (size_t i = 0; i < g.snaps.at("round 2").trace_at; ++i)
    if (g.trace[i]["op"] == "ReadKey") read.push_back(g.trace[i]["result"].get<int>());
  ASSERT_GE(read.size(), 4u);
  // The last four reads before round 2 show both keys split in two: 0 ends an exchange, 32 fires,
  // 0 ends the next exchange and 110 answers the round-end screen.
  EXPECT_EQ(std::vector(read.end() - 4, read.end()), (std::vector<int>{0, 32, 0, 110}));
  EXPECT_NE(FindText(g.trace, "tura nr. 1"), SIZE_MAX);
}

}  // namespace
