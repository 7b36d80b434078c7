// The farewell in text mode: the screen filled with shade, a framed box of
// three lines and its drop shadow.
#include <string>

#include "game/common/pacing.h"
#include "game/screens/title.h"
#include "platform/cp852.h"
#include "platform/crt.h"

using namespace pc;

namespace {

// The box's three lines, 41 characters each, centred with spaces.
const std::string kVersionLine =
    ToCp852(kEdition101 ? "           PELTRAVONIX v. 1.01           " : "            PELTRAVONIX v. 1.0           ");
const std::string kCreditLine = ToCp852("   Pojedynek artyleryjski z komputerem   ");
const std::string kThanksLine = ToCp852("             DZIĘKUJĘ ZA GRĘ             ");

constexpr uint8_t kShade = 177;  // ▒
constexpr uint8_t kHorizontal = 196;
constexpr uint8_t kVertical = 179;
constexpr uint8_t kTopLeft = 218;
constexpr uint8_t kTopRight = 191;
constexpr uint8_t kBottomLeft = 192;
constexpr uint8_t kBottomRight = 217;

void Repeat(uint8_t ch, int times) {
  for (int i = 0; i < times; ++i) WriteChar(ch);
}

}  // namespace

void FarewellScreen() {
  Window(1, 1, 80, 25);
  TextBackground(0);
  WriteLn();
  WriteLn();
  WriteLn();
  TextColor(15);
  // From row 4 on, 2000 characters run past the bottom row: the screen
  // scrolls four times, leaving rows 1 to 24 shaded and row 25 blank.
  Repeat(kShade, 2000);

  Window(20, 10, 70, 18);
  TextColor(0);
  TextBackground(7);
  WriteChar(kTopLeft);
  Repeat(kHorizontal, 41);
  WriteChar(kTopRight);
  WriteLn();
  for (const std::string* line : {&kVersionLine, &kCreditLine, &kThanksLine}) {
    WriteChar(kVertical);
    Write(*line);
    WriteChar(kVertical);
    WriteChar(kShade);
    WriteLn();
  }
  WriteChar(kBottomLeft);
  Repeat(kHorizontal, 41);
  WriteChar(kBottomRight);
  WriteChar(kShade);
  WriteLn();
  // The shadow's bottom edge, one column right of the box.
  GotoXY(2, WhereY());
  Repeat(kShade, 43);
}
