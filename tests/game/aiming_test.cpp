// Aiming: the status row, the player's keys with their beeps and the clamp,
// the barrels drawn by exclusive-or, and the computer's aim shown turning.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/combat/aiming.h"
#include "game/common/globals.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "tests/game/duel_support.h"

namespace {

std::string Repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// The beeps of a run of keys, as Sound frequencies.
std::vector<std::string> Beeps(std::initializer_list<int> hz) {
  std::vector<std::string> out;
  for (int f : hz) out.push_back("Sound " + std::to_string(f));
  return out;
}

// The player aims on a day battlefield with the cannons at 100 and 450.
struct Aiming {
  explicit Aiming(const std::string& keys, int16_t wind = 25) : m(testing_support::Machine::Traced(keys)) {
    duel::DrawField(1, 100, 450, wind);
    mark = m.Mark();
    PlayerAim();
    calls = duel::Briefs(m.CallsSince(mark));
  }
  duel::Machine m;
  size_t mark;
  std::vector<std::string> calls;
};

// The colours RowColors reads for `text` written in `color`.
std::string Colors(const std::string& text, char color) {
  std::string out;
  for (char ch : pc::ToCp852(text)) out += ch == '#' ? '#' : ch == ' ' ? '.' : color;
  return out;
}

struct WindRow {
  int16_t wind;
  const char* text;  // columns 59 to 80, all white
};

class StatusRow : public testing::TestWithParam<WindRow> {};

TEST_P(StatusRow, StandsInItsColumns) {
  const WindRow w = GetParam();
  Aiming a("<space>", w.wind);
  const duel::Pixels p = duel::Snapshot();
  EXPECT_EQ(duel::RowText(p, 1, 24), "kąt :40 ######siła :500 ");
  EXPECT_EQ(duel::RowColors(p, 1, 24), Colors("kąt :40 ######siła :500 ", '2'));
  EXPECT_EQ(duel::RowText(p, 25, 58), std::string(34, '#'));
  EXPECT_EQ(duel::RowText(p, 59, 80), w.text);
  EXPECT_EQ(duel::RowColors(p, 59, 80), Colors(w.text, 'f'));
}

// A wind of -100 or less takes four columns; the arrow then stands one column
// further right so that its head does not cover the last digit.
INSTANTIATE_TEST_SUITE_P(Winds, StatusRow,
                         testing::Values(WindRow{-5, "wiatr: -5#<──────────#"}, WindRow{0, "wiatr: 0##──────────>#"},
                                         WindRow{199, "wiatr: 199──────────>#"}, WindRow{-99, "wiatr: -99<──────────#"},
                                         WindRow{-100, "wiatr: -100<──────────"},
                                         WindRow{-200, "wiatr: -200<──────────"}));

struct KeyCase {
  const char* name;
  std::string keys;  // before the Space that fires
  int16_t angle, power;
  std::vector<std::string> beeps;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, ChangeTheAimAndBeepTheChangedValue) {
  const KeyCase c = GetParam();
  Aiming a(c.keys + "<space>");
  EXPECT_EQ(Angle, c.angle);
  EXPECT_EQ(Power, c.power);
  EXPECT_EQ(LastKey, 32);
  EXPECT_EQ(duel::Mismatch(duel::Sounds(a.calls), c.beeps), "");
  // The barrel turns only with Up and Down: two lines each, after one at the start.
  size_t turns = 0;
  for (const char* k : {"<up>", "<down>"}) {
    for (size_t at = c.keys.find(k); at != std::string::npos; at = c.keys.find(k, at + 1)) ++turns;
  }
  EXPECT_EQ(duel::Only(a.calls, {"Line"}).size(), 2u * turns);
  EXPECT_EQ(pc::CurrentDrawingState().color, 15);
  EXPECT_EQ(pc::CurrentDrawingState().write_mode, 1);
  const duel::Pixels p = duel::Snapshot();
  EXPECT_EQ(duel::RowText(p, 6, 8), (std::to_string(c.angle) + "   ").substr(0, 3));
  EXPECT_EQ(duel::RowText(p, 21, 24), (std::to_string(c.power) + "    ").substr(0, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(KeyCase{"Up", "<up>", 41, 500, Beeps({369})}, KeyCase{"Down", "<down>", 39, 500, Beeps({351})},
                    KeyCase{"Left", "<left>", 40, 499, Beeps({499})},
                    KeyCase{"Right", "<right>", 40, 501, Beeps({501})},
                    KeyCase{"PgUp", "<pgup>", 40, 530, Beeps({530})}, KeyCase{"PgDn", "<pgdn>", 40, 470, Beeps({470})},
                    KeyCase{"UpDownRightRight", "<up><down><right><right>", 40, 502, Beeps({369, 360, 501, 502})},
                    // Capital letters typed as characters are no keys of the table.
                    KeyCase{"CapitalsDoNothing", "HPKMIQhpkmiq<enter><esc>", 40, 500, {}},
                    KeyCase{"OtherExtendedKeysDoNothing", "<home><end><f1><del>", 40, 500, {}},
                    // Up at 90 asks for 91 (819 Hz); the next pass brings it back to 90.
                    KeyCase{"UpAt90", Repeat("<up>", 51), 90, 500,
                            [] {
                              std::vector<std::string> b;
                              for (int a = 41; a <= 91; ++a) b.push_back("Sound " + std::to_string(9 * a));
                              return b;
                            }()},
                    // Down at 0 asks for -1: 9 x -1 in 16 bits, far above hearing.
                    KeyCase{"DownAt0", Repeat("<down>", 41), 0, 500,
                            [] {
                              std::vector<std::string> b;
                              for (int a = 39; a >= 0; --a) b.push_back("Sound " + std::to_string(9 * a));
                              b.push_back("Sound 65527");
                              return b;
                            }()},
                    KeyCase{"PgUpAt990", Repeat("<pgup>", 16) + Repeat("<right>", 10) + "<pgup>", 40, 1000,
                            [] {
                              std::vector<std::string> b;
                              for (int p = 530; p <= 980; p += 30) b.push_back("Sound " + std::to_string(p));
                              for (int p = 981; p <= 990; ++p) b.push_back("Sound " + std::to_string(p));
                              b.push_back("Sound 1020");
                              return b;
                            }()},
                    KeyCase{"PgDnAt20", Repeat("<pgdn>", 16) + "<pgdn>", 40, 0,
                            [] {
                              std::vector<std::string> b;
                              for (int p = 470; p >= 20; p -= 30) b.push_back("Sound " + std::to_string(p));
                              b.push_back("Sound 65526");
                              return b;
                            }()},
                    KeyCase{"LeftAt0", Repeat("<pgdn>", 16) + Repeat("<left>", 21), 40, 0, [] {
                              std::vector<std::string> b;
                              for (int p = 470; p >= 20; p -= 30) b.push_back("Sound " + std::to_string(p));
                              for (int p = 19; p >= 0; --p) b.push_back("Sound " + std::to_string(p));
                              b.push_back("Sound 65535");
                              return b;
                            }()}));

// The row shows the clamped value right after the key that pushed it out.
TEST(PlayerAim, ShowsTheClampedValueBeforeTheNextKey) {
  Aiming a(Repeat("<up>", 51) + "<shot:angle>" + Repeat("<pgup>", 17) + "<shot:power><space>");
  const auto& shots = a.m.Host().Shots();
  ASSERT_EQ(shots.count("angle"), 1u);
  ASSERT_EQ(shots.count("power"), 1u);
  EXPECT_EQ(duel::RowText(shots.at("angle").pixels, 1, 24), "kąt :90 ######siła :500 ");
  EXPECT_EQ(duel::RowText(shots.at("power").pixels, 1, 24), "kąt :90 ######siła :1000");
  EXPECT_EQ(Angle, 90);
  EXPECT_EQ(Power, 1000);
}

TEST(PlayerAim, AltDFiresLikeSpace) {
  Aiming a("<right><alt-d>");
  EXPECT_EQ(LastKey, 32);
  EXPECT_EQ(Power, 501);
}

// The barrel stays true at the limits: turned up past 90 and down past 0, it
// ends as a barrel drawn once at 0 degrees.
TEST(PlayerAim, TheBarrelStaysTrueAtTheLimits) {
  duel::Pixels turned;
  {
    Aiming a(Repeat("<up>", 51) + Repeat("<down>", 91) + "<space>");
    EXPECT_EQ(Angle, 0);
    turned = duel::Snapshot();
  }
  duel::Pixels drawn;
  {
    duel::Machine m;
    duel::DrawField(1, 100, 450, 25, 0);
    drawn = duel::Snapshot();
  }
  EXPECT_EQ(duel::FirstDifference(turned, drawn, 17), "");
}

TEST(PlayerAim, LeavesTheTextColourGreen) {
  Aiming a("<space>");
  pc::GotoXY(30, 1);
  pc::Write("x");
  const duel::Cell c = duel::ReadCell(duel::Snapshot(), 30, 1);
  EXPECT_EQ(c.ch, 'x');
  EXPECT_EQ(c.color, 2);
}

// The barrels' geometry at 45 degrees, where every line is an exact diagonal:
// the player's from its pivot up to the right, the computer's from its free
// end down to the pivot one column right of its cannon.
TEST(Barrels, StandOnTheirPivots) {
  duel::Machine m;
  duel::DrawField(1, 100, 450, 0, 45);
  EnemyShownAngle = 45;
  DrawEnemyBarrel(0);
  EXPECT_EQ(pc::CurrentDrawingState().color, 4);
  EXPECT_EQ(pc::CurrentDrawingState().write_mode, 1);
  const duel::Pixels p = duel::Snapshot();
  EXPECT_EQ(duel::At(p, 100, 464), 0);  // the pivot lies on the green cannon: 2 xor 2
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(duel::At(p, 100 + i, 464 - i), 2) << "player's barrel pixel " << i;
  EXPECT_EQ(duel::At(p, 112, 452), 0);
  for (int i = 0; i <= 11; ++i) EXPECT_EQ(duel::At(p, 465 - i, 464 - i), 4) << "computer's barrel pixel " << i;
  EXPECT_EQ(duel::At(p, 453, 452), 0);
  EXPECT_EQ(duel::At(p, 464, 464), 4);  // the cannon's own right column

  // Drawn again, each barrel is gone.
  DrawEnemyBarrel(0);
  pc::SetColor(2);
  DrawPlayerBarrel(0);
  duel::Pixels bare = duel::Snapshot();
  for (int y = 440; y <= 465; ++y) {
    for (int x = 95; x <= 120; ++x)
      ASSERT_EQ(duel::At(bare, x, y), y >= 464 && x >= 100 && x <= 114 ? 2 : 0) << x << "," << y;
    for (int x = 440; x <= 470; ++x) ASSERT_EQ(duel::At(bare, x, y), y >= 464 && x <= 464 && x >= 450 ? 4 : 0);
  }

  // Any other step draws nothing.
  const size_t mark = m.Mark();
  DrawPlayerBarrel(2);
  DrawEnemyBarrel(-2);
  EXPECT_EQ(duel::Only(duel::Briefs(m.CallsSince(mark)), {"Line"}).size(), 0u);
}

// The computer's aim, shown after the player's shot.
struct EnemyAim {
  EnemyAim(int16_t angle, int16_t power, int16_t shown_angle = 0, int16_t shown_power = 0) : a("<space>", -40) {
    Angle = angle;
    Power = power;
    EnemyShownAngle = shown_angle;
    EnemyShownPower = shown_power;
    mark = a.m.Mark();
    start = a.m.Host().NowMs();
    AnimateEnemyAim();
    elapsed = a.m.Host().NowMs() - start;
    calls = duel::Briefs(a.m.CallsSince(mark));
  }
  Aiming a;
  size_t mark;
  double start, elapsed;
  std::vector<std::string> calls;
};

TEST(AnimateEnemyAim, AtItsStartingAimStepsUpAndBack) {
  EnemyAim e(45, 500);
  EXPECT_EQ(
      duel::Mismatch(duel::Only(e.calls, {"Sound", "Delay", "NoSound"}),
                     {"Delay 10", "Sound 414", "Delay 20", "NoSound", "Delay 10", "Sound 405", "Delay 20", "NoSound",
                      "Delay 2", "Sound 501", "Delay 20", "NoSound", "Delay 2", "Sound 500", "Delay 20", "NoSound"}),
      "");
  EXPECT_EQ(e.elapsed, 2 * 30 + 2 * 22);
  EXPECT_EQ(EnemyShownAngle, 45);
  EXPECT_EQ(EnemyShownPower, 500);
  EXPECT_EQ(pc::CurrentDrawingState().color, 15);
  EXPECT_EQ(pc::CurrentDrawingState().write_mode, 1);
  const duel::Pixels p = duel::Snapshot();
  // Red over the player's green; the wind part stays as the player's aiming wrote it.
  EXPECT_EQ(duel::RowText(p, 1, 24), "kąt :45 ######siła :500 ");
  EXPECT_EQ(duel::RowColors(p, 1, 24), Colors("kąt :45 ######siła :500 ", '4'));
  EXPECT_EQ(duel::RowText(p, 59, 80), "wiatr: -40<──────────#");
  // The computer's barrel stands at 45 degrees.
  for (int i = 0; i <= 11; ++i) EXPECT_EQ(duel::At(p, 465 - i, 464 - i), 4) << "barrel pixel " << i;
}

// Whatever the computer showed before, the display starts from 45 and 500.
TEST(AnimateEnemyAim, AlwaysStartsFrom45And500) {
  EnemyAim e(45, 500, 10, 999);
  EXPECT_EQ(duel::Sounds(e.calls), Beeps({414, 405, 501, 500}));
  EXPECT_EQ(duel::Only(e.calls, {"Line"}).front(), "Line 454,453,465,464");
}

TEST(AnimateEnemyAim, TurnsDownToZeroAndCountsThePower) {
  EnemyAim e(0, 503);
  std::vector<std::string> want;
  for (int a = 44; a >= 0; --a) want.push_back("Sound " + std::to_string(9 * a));
  for (int p = 501; p <= 503; ++p) want.push_back("Sound " + std::to_string(p));
  EXPECT_EQ(duel::Mismatch(duel::Sounds(e.calls), want), "");
  EXPECT_EQ(e.elapsed, 45 * 30 + 3 * 22);
  EXPECT_EQ(EnemyShownAngle, 0);
  const duel::Pixels p = duel::Snapshot();
  EXPECT_EQ(duel::RowText(p, 1, 24), "kąt :0  ######siła :503 ");
  // The barrel lies flat, leaning left from the pivot: (450, 464) to (465, 464).
  for (int x = 450; x <= 465; ++x) EXPECT_EQ(duel::At(p, x, 464), x == 465 ? 4 : 0) << x;
  // The text colour stays red.
  pc::GotoXY(30, 1);
  pc::Write("x");
  EXPECT_EQ(duel::ReadCell(duel::Snapshot(), 30, 1).color, 4);
}

TEST(AnimateEnemyAim, CountsDownToAWeakShot) {
  EnemyAim e(46, 1);
  const std::vector<std::string> sounds = duel::Sounds(e.calls);
  ASSERT_EQ(sounds.size(), 1u + 499u);
  EXPECT_EQ(sounds.front(), "Sound 414");
  EXPECT_EQ(sounds[1], "Sound 499");
  EXPECT_EQ(sounds.back(), "Sound 1");
  EXPECT_EQ(duel::RowText(duel::Snapshot(), 1, 24), "kąt :46 ######siła :1   ");
}

}  // namespace
