// The battlefield, drawn from nothing for every exchange. The order matters
// where elements meet: stars come after the moon and may lie on it; the
// cannons come after the stars and cover them; the strip's fill comes after
// the stars and stops at white, so a star in the strip stays a white dot.
#include "game/screens/battlefield.h"

#include "game/combat/aiming.h"
#include "game/common/field.h"
#include "game/common/globals.h"
#include "game/common/report.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

constexpr int16_t kDay = 1;
constexpr int16_t kNight = 2;
constexpr int16_t kStars = 150;

// The sun or moon: an outline in the current colour (white), filled inside.
void Orb(uint16_t fill) {
  SetFillStyle(SolidFill, fill);
  Circle(40, 40, 10);
  FloodFill(40, 40, 15);
}

}  // namespace

// The sky itself is never painted: the background colour turns every pixel of
// value 0 into it at once.
void DrawSky() {
  if (SceneKind == kDay) {
    SetBkColor(9);
    Orb(14);
  } else if (SceneKind == kNight) {
    SetBkColor(0);
    Orb(7);
    // Each star takes its x from the generator before its y; Counter is left
    // at the last star's number.
    for (Counter = 1;; ++Counter) {
      const int16_t x = static_cast<int16_t>(Random(640));
      const int16_t y = static_cast<int16_t>(Random(kGroundRow));
      PutPixel(x, y, 15);
      if (Counter == kStars) break;
    }
  } else {
    ReportError(1, 3);
  }
}

void DrawBattlefield() {
  ClearDevice();
  DrawSky();
  // Lines run to x = 640, one past the last column.
  SetColor(2);
  Line(0, kGroundRow, 640, kGroundRow);
  SetColor(15);
  PutImage(PlayerX, kCannonRow, PlayerCannonImage, CopyPut);
  PutImage(EnemyX, kCannonRow, EnemyCannonImage, CopyPut);
  Line(0, 16, 640, 16);
  SetFillStyle(SolidFill, 7);
  FloodFill(20, 4, 15);
  SetFillStyle(SolidFill, 15);
  SetColor(2);
  DrawPlayerBarrel(0);
}
