// Aiming: the player's barrel turned and the power set by the keys, and the
// computer's chosen aim shown turning and counting. Both barrels are lines
// drawn by exclusive-or, so drawing one again removes it; each is always drawn
// with its end points in the same order, so the second drawing covers exactly
// the pixels of the first.
#include "game/combat/aiming.h"

#include <algorithm>
#include <string>

#include "game/combat/ballistics.h"
#include "game/common/field.h"
#include "game/common/globals.h"
#include "game/sounds/sounds.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"

using namespace pc;

namespace {

// Console columns of the status row (row 1, over the top strip).
constexpr uint8_t kRow = 1;
constexpr uint8_t kAngleLabelCol = 1;
constexpr uint8_t kAngleCol = 6;
constexpr uint8_t kPowerLabelCol = 15;
constexpr uint8_t kPowerCol = 21;
constexpr uint8_t kWindCol = 59;
constexpr uint8_t kArrowCol = 69;

constexpr uint8_t kPlayerTextColor = 2;
constexpr uint8_t kEnemyTextColor = 4;
constexpr uint8_t kWindTextColor = 15;

// Scan codes of the aiming keys (the second code of an extended key).
constexpr uint8_t kUp = 72;
constexpr uint8_t kDown = 80;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kFire = 32;  // Space, and Alt+D whose second code is the same

// One barrel line at angle `a`. The player's runs from its pivot to its free
// end; the computer's leans to the left and runs from its free end to its pivot.
void BarrelLine(bool enemy, int16_t a) {
  const BarrelOffset tip = BarrelTip(a);
  const int16_t tip_y = static_cast<int16_t>(kCannonRow - tip.dy);
  if (enemy) {
    const int16_t pivot_x = static_cast<int16_t>(EnemyX + 15);
    Line(static_cast<int16_t>(pivot_x - tip.dx), tip_y, pivot_x, kCannonRow);
  } else {
    Line(PlayerX, kCannonRow, static_cast<int16_t>(PlayerX + tip.dx), tip_y);
  }
}

// Step 0 draws the barrel at `a`; step 1 (the angle has just gone up) and
// step -1 (just gone down) first remove the barrel at the previous angle.
void DrawBarrel(bool enemy, int16_t a, int16_t step) {
  if (step == 0) {
    BarrelLine(enemy, a);
  } else if (step == 1 || step == -1) {
    BarrelLine(enemy, static_cast<int16_t>(a - step));
    BarrelLine(enemy, a);
  }
}

void WriteAt(uint8_t col, const std::string& text) {
  GotoXY(col, kRow);
  Write(text);
}

// A number field is cleared with spaces, then the number written at its start.
void RewriteField(uint8_t col, const std::string& blanks, long value) {
  WriteAt(col, blanks);
  GotoXY(col, kRow);
  WriteInt(value);
}

const std::string& AngleLabel() {
  static const std::string text = ToCp852("kąt :");
  return text;
}
const std::string& PowerLabel() {
  static const std::string text = ToCp852("siła :");
  return text;
}
const std::string kAngleBlanks = "   ";
const std::string kPowerBlanks = "    ";

void RewriteAngle(int16_t a) { RewriteField(kAngleCol, kAngleBlanks, a); }
void RewritePower(int16_t p) { RewriteField(kPowerCol, kPowerBlanks, p); }

// "wiatr: " and the wind, then an arrow of eleven characters whose head points
// where the wind blows. A wind of -100 or less takes four columns and would
// reach the arrow's first column; the arrow then stands one column further
// right, so both the last digit and the head stay readable.
void WriteWind() {
  static const std::string label = ToCp852("wiatr: ");
  static const std::string shaft(10, static_cast<char>(0xC4));  // ─
  GotoXY(kWindCol, kRow);
  TextColor(kWindTextColor);
  Write(label);
  WriteInt(Wind);
  if (Wind < 0) {
    WriteAt(Wind <= -100 ? uint8_t{kArrowCol + 1} : kArrowCol, "<" + shaft);
  } else {
    WriteAt(kArrowCol, shaft + ">");
  }
}

// Beep takes its frequency as an unsigned 16-bit number: the product or a
// negative power wraps and sounds far above hearing.
void BeepAt(int value) { Beep(static_cast<uint16_t>(value)); }

}  // namespace

void DrawPlayerBarrel(int16_t step) {
  SetWriteMode(1);
  DrawBarrel(false, Angle, step);
}

void DrawEnemyBarrel(int16_t step) {
  SetColor(4);
  SetWriteMode(1);
  DrawBarrel(true, EnemyShownAngle, step);
}

void PlayerAim() {
  Angle = 40;
  Power = 500;

  TextColor(kPlayerTextColor);
  WriteAt(kAngleLabelCol, AngleLabel());
  GotoXY(kAngleCol, kRow);
  WriteInt(Angle);
  WriteAt(kPowerLabelCol, PowerLabel());
  GotoXY(kPowerCol, kRow);
  WriteInt(Power);
  WriteWind();
  TextColor(kPlayerTextColor);

  do {
    // A value pushed out of range by the last key is brought back only now,
    // so that key's barrel redraw and beep used the value as it stood.
    Angle = std::clamp<int16_t>(Angle, 0, 90);
    Power = std::clamp<int16_t>(Power, 0, 1000);

    LastKey = ReadKey();
    if (LastKey == 0) {
      LastKey = ReadKey();
      switch (LastKey) {
        case kUp:
          ++Angle;
          DrawPlayerBarrel(1);
          BeepAt(9 * Angle);
          break;
        case kDown:
          --Angle;
          DrawPlayerBarrel(-1);
          BeepAt(9 * Angle);
          break;
        case kLeft:
          --Power;
          BeepAt(Power);
          break;
        case kRight:
          ++Power;
          BeepAt(Power);
          break;
        case kPgUp:
          Power = static_cast<int16_t>(Power + 30);
          BeepAt(Power);
          break;
        case kPgDn:
          Power = static_cast<int16_t>(Power - 30);
          BeepAt(Power);
          break;
        default: break;
      }
    }

    // The row shows the values the next clamp will leave.
    RewriteAngle(std::clamp<int16_t>(Angle, 0, 90));
    RewritePower(std::clamp<int16_t>(Power, 0, 1000));
  } while (LastKey != kFire);

  SetColor(15);
}

void AnimateEnemyAim() {
  EnemyShownAngle = 45;
  DrawEnemyBarrel(0);
  EnemyShownPower = 500;

  // The labels again, in red over the player's green ones, and the display
  // always starting from 45 and 500.
  TextColor(kEnemyTextColor);
  WriteAt(kAngleLabelCol, AngleLabel());
  RewriteAngle(EnemyShownAngle);
  WriteAt(kPowerLabelCol, PowerLabel());
  RewritePower(EnemyShownPower);

  // Each phase makes at least one step: a target equal to the start value
  // goes one step up and back down.
  do {
    if (Angle < EnemyShownAngle) {
      --EnemyShownAngle;
      DrawEnemyBarrel(-1);
    } else {
      ++EnemyShownAngle;
      DrawEnemyBarrel(1);
    }
    Delay(10);
    BeepAt(9 * EnemyShownAngle);
    RewriteAngle(EnemyShownAngle);
  } while (EnemyShownAngle != Angle);

  do {
    if (Power < EnemyShownPower) {
      --EnemyShownPower;
    } else {
      ++EnemyShownPower;
    }
    Delay(2);
    BeepAt(EnemyShownPower);
    RewritePower(EnemyShownPower);
  } while (EnemyShownPower != Power);

  SetColor(15);
}
