// The flight of a shell: each step's show and pause, the bursts at the ground
// and the edges, the hit boxes, the hit actions and what they leave on screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/combat/aiming.h"
#include "game/combat/ballistics.h"
#include "game/combat/flight.h"
#include "game/common/globals.h"
#include "game/common/pacing.h"
#include "game/play.h"
#include "game/sounds/sounds.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "tests/game/duel_support.h"

namespace {

using duel::Pos;

const std::string kPace = kEdition101 ? "WaitRetrace" : "Delay 70";

struct FlightCase {
  const char* name;
  bool player_shell;
  int16_t player_x, enemy_x, angle, power, wind;
  int steps;        // the flight's length
  int passes_step;  // a step the shell shows and flies on from (0: none)
  Pos passes;
  Pos last;     // where the last step shows the shell
  bool ground;  // bursts on the ground there
  int edges;    // edge blasts there
  bool hit;     // hits the other side's cannon there
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

// What one flight must show, play and leave: every step's shell put twice
// around the pace, then the last step's actions in their order, then copy mode.
std::vector<std::string> ExpectedCalls(const FlightCase& c, const std::vector<Pos>& path) {
  std::vector<std::string> want;
  for (const Pos& p : path) {
    duel::Append(want, {duel::Put(p.x, p.y, 5, 5, 1), kPace, duel::Put(p.x, p.y, 5, 5, 1)});
  }
  const Pos& p = c.last;
  if (c.ground) {
    want.push_back(duel::Put(p.x, p.y - 5, 10, 10, 0));
    duel::Append(want, duel::BlastSoundCalls());
    duel::Append(want, {"Delay 100", duel::Put(p.x, p.y - 5, 10, 10, 1)});
  }
  for (int i = 0; i < c.edges; ++i) {
    want.push_back(duel::Put(p.x, p.y, 10, 10, 1));
    duel::Append(want, duel::BlastSoundCalls());
    duel::Append(want, {"Delay 100", duel::Put(p.x, p.y, 10, 10, 1)});
  }
  if (c.hit) {
    want.push_back(duel::Put(p.x, p.y, 10, 10, 1));
    duel::Append(want, duel::HitSoundCalls());
    duel::Append(want, {"Delay 100", duel::Put(p.x, p.y, 10, 10, 1)});
    // The pause before the cannon vanishes: fixed, not the flight's pace.
    want.push_back(c.player_shell ? "Delay 100" : "Delay 70");
    want.push_back(duel::Put(c.player_shell ? c.enemy_x : c.player_x, 464, 15, 10, 1));
  }
  want.push_back("SetWriteMode 0");
  return want;
}

class Flights : public testing::TestWithParam<FlightCase> {};

TEST_P(Flights, BurstAndHitWhereAndHowTheModelSays) {
  const FlightCase c = GetParam();
  duel::Machine m;
  duel::DrawField(1, c.player_x, c.enemy_x, c.wind, c.angle);
  Power = c.power;
  const std::vector<Pos> path = duel::ModelPath(c.player_shell, c.steps);
  ASSERT_EQ(path.back(), c.last) << "the model's path has changed";
  if (c.passes_step > 0) {
    ASSERT_EQ(path[static_cast<size_t>(c.passes_step - 1)], c.passes) << "the model's path has changed";
  }

  duel::Pixels model = duel::Snapshot();
  Score = 3;
  const size_t mark = m.Mark();
  if (c.player_shell) {
    FirePlayerShell();
  } else {
    FireEnemyShell();
  }

  EXPECT_EQ(duel::Mismatch(duel::Briefs(m.CallsSince(mark)), ExpectedCalls(c, path)), "");
  const bool burst = c.ground || c.edges > 0;
  EXPECT_EQ(ShellDone, burst || (c.hit && !c.player_shell) ? 1 : 0);
  EXPECT_EQ(EnemyHit, c.hit && c.player_shell ? 1 : 0);
  EXPECT_EQ(PlayerHit, c.hit && !c.player_shell ? 1 : 0);
  EXPECT_EQ(Score, c.hit && c.player_shell ? 4 : 3);
  EXPECT_EQ(ShellPixelX, c.last.x);
  EXPECT_EQ(ShellPixelY, c.last.y);
  EXPECT_EQ(FlightTime, c.steps);
  EXPECT_EQ(pc::CurrentDrawingState().write_mode, 0);

  // The shell and the edge blasts leave nothing; a ground burst leaves its
  // hole; a struck cannon is put over itself by exclusive-or.
  if (c.ground) duel::ModelHole(model, c.last.x, c.last.y);
  if (c.hit) {
    duel::ModelCannonXor(model, c.player_shell ? c.enemy_x : c.player_x, c.player_shell ? 4 : 2);
  }
  EXPECT_EQ(duel::FirstDifference(duel::Snapshot(), model), "");
}

// Cannons at 100 and 350 unless the case needs them elsewhere; the boxes'
// cases set the struck cannon so that a chosen step lands on a box edge.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bounds, Flights,
    testing::Values(
        FlightCase{"y470FliesOn", true, 100, 350, 1, 270, 0, 7, 6, {146, 470}, {153, 473}, true, 0, false},
        FlightCase{"y471Bursts", true, 100, 350, 0, 0, 0, 6, 5, {106, 469}, {106, 471}, true, 0, false},
        FlightCase{"x639FliesOn", true, 100, 350, 12, 990, 0, 23, 22, {639, 448}, {663, 451}, false, 1, false},
        FlightCase{"x640Bursts", true, 100, 350, 11, 990, 0, 22, 21, {616, 453}, {640, 457}, false, 1, false},
        FlightCase{"y1FliesOn", true, 100, 350, 54, 1000, 0, 36, 35, {620, 1}, {635, -5}, false, 1, false},
        FlightCase{"y0Bursts", true, 100, 350, 56, 950, 0, 39, 38, {611, 5}, {624, 0}, false, 1, false},
        FlightCase{"x1FliesOnX0Bursts", true, 100, 350, 89, 710, -150, 89, 88, {1, 451}, {0, 469}, false, 1,
                   false},
        FlightCase{"SteepStrongShotBurstsAtTheTop", true, 100, 350, 90, 1000, 0, 23, 22, {106, 11}, {106, -5},
                   false, 1, false},
        FlightCase{"GroundAndRightEdge", true, 100, 350, 9, 1000, 0, 22, 21, {625, 470}, {649, 475}, true, 1,
                   false},
        FlightCase{"GroundAndLeftEdge", false, 100, 450, 8, 970, 0, 19, 18, {21, 468}, {-3, 472}, true, 1,
                   false},
        FlightCase{"RightAndTopEdges", true, 1, 450, 51, 995, -150, 45, 44, {630, 1}, {644, -1}, false, 2, false},
        FlightCase{"TopAndLeftEdges", true, 1, 450, 86, 985, -200, 24, 23, {1, 5}, {0, -10}, false, 2, false}));

INSTANTIATE_TEST_SUITE_P(
    HitBoxes, Flights,
    testing::Values(
        // The player's shell against the computer's cannon: EnemyX - 6 .. EnemyX + 17, rows 465..474.
        FlightCase{"EnemyXMinus6At465Hits", true, 100, 516, 45, 508, 0, 45, 44, {501, 456}, {510, 465}, false, 0,
                   true},
        FlightCase{"EnemyXMinus7MissesAnd475Misses", true, 100, 553, 45, 530, 0, 48, 47, {546, 465}, {556, 475},
                   true, 0, false},
        FlightCase{"Row464PassesEnemyXPlus17At474BurstsAndHits", true, 100, 521, 45, 520, 0, 47, 46, {529, 464},
                   {538, 474}, true, 0, true},
        FlightCase{"EnemyXPlus18Misses", true, 100, 520, 45, 520, 0, 47, 46, {529, 464}, {538, 474}, true, 0,
                   false},
        // The computer's shell against the player's cannon: PlayerX .. PlayerX + 16, rows 465..474.
        FlightCase{"PlayerXPlus16At465Hits", false, 83, 500, 45, 508, 0, 45, 44, {108, 456}, {99, 465}, false, 0,
                   true},
        FlightCase{"PlayerXPlus17MissesThenBurstsAndHits", false, 82, 500, 45, 508, 0, 46, 45, {99, 465},
                   {90, 474}, true, 0, true},
        FlightCase{"Row464PassesPlayerXAt474BurstsAndHits", false, 71, 500, 45, 520, 0, 47, 46, {80, 464},
                   {71, 474}, true, 0, true},
        FlightCase{"PlayerXMinus1Misses", false, 72, 500, 45, 520, 0, 47, 46, {80, 464}, {71, 474}, true, 0,
                   false},
        FlightCase{"Row475InsideTheColumnsMisses", false, 45, 500, 45, 530, 0, 48, 47, {63, 465}, {53, 475}, true,
                   0, false}));
// clang-format on

TEST(Flight, ShowsTheWorkedPositionsRounded) {
  for (const bool player_shell : {true, false}) {
    duel::Machine m;
    duel::DrawField(1, 100, 400, 50, 45);
    Power = 500;
    ComputeAimTrig();
    const size_t mark = m.Mark();
    if (player_shell) {
      FirePlayerShell();
    } else {
      FireEnemyShell();
    }
    const std::vector<std::string> shells = duel::Only(duel::Briefs(m.CallsSince(mark)), {"PutImage"});
    ASSERT_GT(shells.size(), 20u);
    const std::vector<Pos> want = player_shell ? std::vector<Pos>{{115, 455}, {125, 447}, {199, 396}}
                                               : std::vector<Pos>{{395, 455}, {386, 447}, {320, 396}};
    const size_t steps[] = {1, 2, 10};
    for (size_t i = 0; i < 3; ++i) {
      const std::string put = duel::Put(want[i].x, want[i].y, 5, 5, 1);
      EXPECT_EQ(shells[2 * (steps[i] - 1)], put) << "step " << steps[i];
      EXPECT_EQ(shells[2 * (steps[i] - 1) + 1], put) << "step " << steps[i];
    }
  }
}

// Without power the player's shell drops in front of its own cannon and its
// hole cuts into it; a shell is never tested against the cannon that fired it.
TEST(Flight, WithoutPowerThePlayersShellCutsItsOwnCannon) {
  duel::Machine m;
  duel::DrawField(2, 100, 450, 0, 40);
  Power = 0;
  ComputeAimTrig();
  const duel::Pixels before = duel::Snapshot();
  FirePlayerShell();
  EXPECT_EQ(FlightTime, 6);
  EXPECT_EQ(ShellPixelX, 106);
  EXPECT_EQ(ShellPixelY, 471);
  EXPECT_EQ(ShellDone, 1);
  EXPECT_EQ(EnemyHit, 0);
  EXPECT_EQ(PlayerHit, 0);
  const duel::Pixels after = duel::Snapshot();
  for (int y = 464; y <= 475; ++y) {
    for (int x = 95; x <= 120; ++x) {
      const bool hole = x >= 106 && x <= 115 && y >= 466;
      if (hole) {
        EXPECT_EQ(duel::At(after, x, y), 0) << "(" << x << ", " << y << ")";
      } else {
        EXPECT_EQ(duel::At(after, x, y), duel::At(before, x, y)) << "(" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(duel::At(after, 100, 470), 2);  // the cannon's part left of the hole stands
  EXPECT_EQ(duel::At(after, 105, 475), 2);  // the ground line up to the hole
  EXPECT_EQ(duel::At(after, 116, 475), 2);
}

TEST(Flight, TheComputerDoesNotFireOnceItsCannonIsGone) {
  duel::Machine m;
  duel::DrawField(1, 100, 450, 0, 40);
  Angle = 30;
  Power = 600;
  EnemyHit = 1;
  const duel::Pixels before = duel::Snapshot();
  const size_t mark = m.Mark();
  FireEnemyShell();
  EXPECT_TRUE(m.CallsSince(mark).empty());
  EXPECT_EQ(PlayerHit, 0);
  EXPECT_EQ(duel::FirstDifference(duel::Snapshot(), before), "");
  EXPECT_EQ(pc::CurrentDrawingState().write_mode, 1);  // as the barrel left it
}

// The player's hit removes the computer's cannon whole; the computer's hit
// leaves the player's barrel standing where it crossed the cannon.
TEST(Flight, AStruckCannonVanishesButThePlayersBarrelStays) {
  duel::Machine m;
  duel::DrawField(1, 83, 500, 0, 45);
  // The barrel at 45 degrees: (83, 464) to (94, 453), on the cannon only at its pivot.
  EXPECT_EQ(duel::At(duel::Snapshot(), 83, 464), 0);
  EXPECT_EQ(duel::At(duel::Snapshot(), 84, 463), 2);
  Power = 508;
  ComputeAimTrig();
  FireEnemyShell();
  ASSERT_EQ(PlayerHit, 1);
  const duel::Pixels after = duel::Snapshot();
  for (int y = 464; y <= 473; ++y) {
    for (int x = 83; x <= 97; ++x) {
      EXPECT_EQ(duel::At(after, x, y), x == 83 && y == 464 ? 2 : 0) << "(" << x << ", " << y << ")";
    }
  }
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(duel::At(after, 83 + i, 464 - i), 2) << "barrel pixel " << i;
}

// One exchange as the game plays it (the game's own Exchange, the computer's
// aim drawn from seed 5), both missing: its machine time is exactly the sum
// of the tones, delays and paces the exchange is made of.
TEST(Exchange, TakesExactlyItsTonesDelaysAndPaces) {
  duel::Machine m(testing_support::Machine::Traced("<up><up><space>x", 5));
  pc::Randomize();
  SceneKind = 1;
  PlayerX = 100;
  EnemyX = 450;
  Wind = -30;
  Difficulty = 3;
  ExchangeNo = 0;

  const double start = m.Host().NowMs();
  const size_t mark = m.Mark();
  Exchange();
  const double elapsed = m.Host().NowMs() - start;

  ASSERT_EQ(EnemyHit, 0);
  ASSERT_EQ(PlayerHit, 0);
  ASSERT_EQ(ExchangeNo, 1);
  // The computer's aim drawn with seed 5 on the hard difficulty.
  ASSERT_EQ(EnemyShownAngle, 23);
  ASSERT_EQ(EnemyShownPower, 513);
  const auto calls = m.CallsSince(mark);
  double delays = 0;
  double paces = 0;
  int pace_count = 0;
  int blast_ms = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string op = calls[i]["op"];
    if (op == "Delay") delays += calls[i]["ms"].get<int>();
    if (op == "WaitRetrace") {
      ++pace_count;
      paces += calls[i + 1]["t"].get<double>() - calls[i]["t"].get<double>();
    }
    if (op == "Sound" && calls[i]["hz"].get<int>() < 200) blast_ms += calls[i + 1]["ms"].get<int>();
  }
  EXPECT_NEAR(elapsed, delays + paces, 1e-6);

  // The flights' lengths from the model.
  Angle = 42;
  Power = 500;
  int player_steps = 0;
  for (int n = 1; n < 100 && player_steps == 0; ++n) {
    const Pos p = duel::ModelPath(true, n).back();
    if (p.y > 470 || p.x < 1 || p.x > 639 || p.y < 1) player_steps = n;
  }
  Angle = 23;
  Power = 513;
  int enemy_steps = 0;
  for (int n = 1; n < 100 && enemy_steps == 0; ++n) {
    const Pos p = duel::ModelPath(false, n).back();
    if (p.y > 470 || p.x < 1 || p.x > 639 || p.y < 1) enemy_steps = n;
  }
  const int steps = player_steps + enemy_steps;
  // Two aiming beeps, two 900 Hz beeps, the closing 600 Hz beep; the
  // computer's barrel turned from 45 degrees and its power counted from 500,
  // 30 ms a degree and 22 ms a unit; two blasts with their 100 ms.
  const double fixed = 5 * 20 + 22 * 30 + 13 * 22 + blast_ms + 2 * 100;
  if (kEdition101) {
    EXPECT_EQ(pace_count, steps);
    EXPECT_NEAR(delays, fixed, 1e-9);
  } else {
    EXPECT_EQ(pace_count, 0);
    EXPECT_NEAR(delays, fixed + 70.0 * steps, 1e-9);
  }
  RecordProperty("exchange_machine_ms", std::to_string(elapsed));
}

}  // namespace
