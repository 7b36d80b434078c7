// The flight of one shell: launched, moved step by step, shown for one paced
// pause at each point, and tested for the ground, the three screen edges and
// the other side's cannon, in that order, every step. Each test that holds
// performs its whole action, whatever an earlier test of the same step found,
// so a shell can burst on the ground and hit a cannon in one step.
#include "game/combat/flight.h"

#include "game/combat/ballistics.h"
#include "game/common/field.h"
#include "game/common/globals.h"
#include "game/common/pacing.h"
#include "game/sounds/sounds.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

constexpr int16_t kRightEdge = 639;
constexpr uint16_t kBlastHold = 100;      // ms a blast stays on screen after its sound
constexpr uint16_t kEnemyHitPause = 100;  // ms before the computer's cannon vanishes
constexpr uint16_t kPlayerHitPause = 70;  // ms before the player's cannon vanishes

// The blast copied in, leaving its whole 10x10 square value 0 once it is put
// again by exclusive-or: a hole in the ground line and whatever lay there.
void GroundBurst(int16_t x, int16_t y) {
  const int16_t top = static_cast<int16_t>(y - 5);
  PutImage(x, top, BlastImage, CopyPut);
  BlastSound();
  Delay(kBlastHold);
  PutImage(x, top, BlastImage, XorPut);
  ShellDone = 1;
}

// A flash at the edge: the two exclusive-or puts leave the screen as it was.
void EdgeBlast(int16_t x, int16_t y) {
  PutImage(x, y, BlastImage, XorPut);
  BlastSound();
  Delay(kBlastHold);
  PutImage(x, y, BlastImage, XorPut);
  ShellDone = 1;
}

// The hit flash and sound; after `pause` the struck cannon's own image put by
// exclusive-or over its copy returns its rectangle to value 0.
void CannonHit(int16_t x, int16_t y, uint16_t pause, int16_t cannon_x, const void* cannon) {
  PutImage(x, y, BlastImage, XorPut);
  HitSound();
  Delay(kBlastHold);
  PutImage(x, y, BlastImage, XorPut);
  Delay(pause);
  PutImage(cannon_x, kCannonRow, cannon, XorPut);
}

void FlightStep(bool player_shell) {
  FlightTime = FlightTime + 1;
  if (player_shell) {
    PlayerShellPosition();
  } else {
    EnemyShellPosition();
  }
  ShellPixelX = static_cast<int16_t>(Round(ShellX));
  ShellPixelY = static_cast<int16_t>(Round(ShellY));
  const int16_t x = ShellPixelX;
  const int16_t y = ShellPixelY;

  // The shell is on screen only during the pause.
  PutImage(x, y, ShellImage, XorPut);
  PaceFlightStep();
  PutImage(x, y, ShellImage, XorPut);

  if (y > kGroundBurstRow) GroundBurst(x, y);
  if (x > kRightEdge) EdgeBlast(x, y);
  if (y < 1) EdgeBlast(x, y);
  if (x < 1) EdgeBlast(x, y);
  if (InHitBox(player_shell, x, y)) {
    if (player_shell) {
      CannonHit(x, y, kEnemyHitPause, EnemyX, EnemyCannonImage);
      EnemyHit = 1;
      Score = static_cast<int16_t>(Score + 1);
    } else {
      // A fixed pause, not the flight's pace, in both editions.
      CannonHit(x, y, kPlayerHitPause, PlayerX, PlayerCannonImage);
      PlayerHit = 1;
      ShellDone = 1;
    }
  }
}

}  // namespace

bool InHitBox(bool player_shell, int16_t x, int16_t y) {
  if (y < kHitTopRow || y > kHitBottomRow) return false;
  if (player_shell) return x >= EnemyX - 6 && x <= EnemyX + 17;
  return x >= PlayerX && x <= PlayerX + 16;
}

void FirePlayerShell() {
  ShellX = static_cast<int16_t>(PlayerX + 6);
  ShellY = kCannonRow;
  ShellDone = 0;
  EnemyHit = 0;
  FlightTime = 0;
  // The flight ends on a hit with ShellDone left as it was.
  do {
    FlightStep(true);
  } while (ShellDone == 0 && EnemyHit == 0);
  SetWriteMode(0);
}

void FireEnemyShell() {
  // The computer's cannon is gone: no shell, nothing drawn.
  if (EnemyHit == 1) return;
  ShellX = static_cast<int16_t>(EnemyX + 3);
  ShellY = kCannonRow;
  ShellDone = 0;
  FlightTime = 0;
  do {
    FlightStep(false);
  } while (ShellDone == 0);
  SetWriteMode(0);
}
