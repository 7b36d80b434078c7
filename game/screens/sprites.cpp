// The four sprites. Each is painted once on the cleared top-left corner of
// the screen, captured into a heap block and put back with exclusive-or,
// which returns the area to value 0 for the next one.
#include "game/screens/sprites.h"

#include <string>

#include "game/common/globals.h"
#include "platform/cp852.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

const std::string kLoading = ToCp852("ładuje█");
const std::string kProgressBlock = ToCp852("█");

}  // namespace

void PaintPlayerCannon() {
  SetColor(2);
  Rectangle(1, 1, 15, 10);
  SetFillStyle(SolidFill, 2);
  FloodFill(3, 3, 2);
}

void PaintEnemyCannon() {
  SetColor(4);
  Rectangle(1, 1, 15, 10);
  SetFillStyle(SolidFill, 4);
  FloodFill(3, 3, 4);
}

void PaintShell() {
  SetColor(15);
  Circle(11, 11, 1);
}

void PaintBlast() {
  SetColor(12);
  Circle(5, 5, 3);
  SetFillStyle(SolidFill, 12);
  FloodFill(5, 5, 12);
}

// The loading indicator at the bottom left gains a block per sprite; the
// fifth is drawn after the blast without setting a colour, so it shows in
// the blast's light red.
void BuildSprites() {
  MoveTo(1, 470);
  SetColor(15);
  OutText(kLoading);

  ImageBytes = ImageSize(1, 1, 15, 10);
  PlayerCannonImage = GetMem(ImageBytes);
  PaintPlayerCannon();
  GetImage(1, 1, 15, 10, PlayerCannonImage);
  PutImage(1, 1, PlayerCannonImage, XorPut);
  SetColor(15);
  OutText(kProgressBlock);

  // Same rectangle, so the size is not computed again.
  EnemyCannonImage = GetMem(ImageBytes);
  PaintEnemyCannon();
  GetImage(1, 1, 15, 10, EnemyCannonImage);
  PutImage(1, 1, EnemyCannonImage, XorPut);
  SetColor(15);
  OutText(kProgressBlock);

  ImageBytes = ImageSize(9, 9, 13, 13);
  ShellImage = GetMem(ImageBytes);
  PaintShell();
  GetImage(9, 9, 13, 13, ShellImage);
  PutImage(9, 9, ShellImage, XorPut);
  SetColor(15);
  OutText(kProgressBlock);

  ImageBytes = ImageSize(1, 1, 10, 10);
  BlastImage = GetMem(ImageBytes);
  SetColor(15);
  OutText(kProgressBlock);
  PaintBlast();
  GetImage(1, 1, 10, 10, BlastImage);
  PutImage(1, 1, BlastImage, XorPut);
  OutText(kProgressBlock);

  ClearDevice();
  MoveTo(0, 0);
  SetColor(15);
  SetFillStyle(SolidFill, 15);
}
