// The animated title: the name, the tune, the two cannons sliding through
// each other at random heights with a blast where they meet, and the burst
// of rectangles.
#include "game/screens/title.h"

#include <cstdint>
#include <string>

#include "game/common/globals.h"
#include "game/common/pacing.h"
#include "game/sounds/sounds.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

const std::string kTitle = ToCp852("PELTRAVONIX");

// Shows both cannons at their step's place, or hides them again: the same
// exclusive-or put twice restores the picture under them.
void PutCannons(int16_t p, int16_t e, int16_t y) {
  PutImage(p, y, PlayerCannonImage, XorPut);
  PutImage(e, y, EnemyCannonImage, XorPut);
}

}  // namespace

// The key that ends the animation is only looked at, never read: it stays
// waiting for the main menu.
void TitleScreen() {
  SetColor(2);
  SetBkColor(9);
  SetTextStyle(0, 0, 5);
  OutTextXY(90, 240, kTitle);
  TitleTune();

  do {
    int16_t y = static_cast<int16_t>(Random(465));
    int16_t p = 1;
    int16_t e = 625;
    // They meet once, at x = 313 on step 312. On step 625 the player's
    // cannon at x = 626 would cross the right edge, so it is not drawn; both
    // start over on step 626, and the pass ends before they could meet again.
    for (int16_t step = 1; step <= 639; ++step) {
      e = e - 1;
      p = p + 1;
      PutCannons(p, e, y);
      PaceTitleStep();
      PutCannons(p, e, y);
      if (p > 625) p = 1;
      if (e < 1) e = 625;
      if (p == e) {
        PutImage(p, y, BlastImage, XorPut);
        BlastSound();
        Delay(100);
        PutImage(p, y, BlastImage, XorPut);
      }
      if (KeyPressed()) break;
    }
  } while (!KeyPressed());

  // Growing from the middle outwards; together they cover every pixel but
  // the two top rows and the two leftmost columns. The first is two rows
  // high, its top corner lying below its bottom one.
  for (Counter = 240; Counter >= 1; --Counter) {
    SetColor(Random(16));
    Rectangle(Counter + 1, Counter + 1, 640 - Counter, 480 - Counter);
  }

  // What the menu and the game draw with from here on: white on red, size 1.
  SetTextStyle(0, 0, 1);
  SetBkColor(4);
  SetColor(15);
}
