// The program's entry: the start-up order, the main menu, the orderly way
// out and the fatal error report.
#include "game/main.h"

#include <string>

#include "game/globals.h"
#include "game/play.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "screens/sprites.h"
#include "screens/title.h"
#include "sounds/sounds.h"

using namespace pc;

namespace {

const std::string kMenuTitle = ToCp852("MENU");
const std::string kMenuStart = ToCp852("(S)tart");
const std::string kMenuQuit = ToCp852("(K)oniec");

const std::string kErrorPrefix = ToCp852("błąd nr. ");
const std::string kErrorMessages[5] = {
    ToCp852("1:brak karty graficznej"),
    ToCp852("2:błąd obliczeń"),
    ToCp852("3:???????????????"),
    ToCp852("4:brak pamięci"),
    ToCp852("5:dzielenie przez zero"),
};

// Start-up after the modules have started: graphics, sprites, title, then
// the menu until the player leaves, and the farewell.
[[noreturn]] void MainBlock() {
  QuitRequested = 0;
  OpenGraphics();
  BuildSprites();
  // The key that ends the title stays in the buffer: the menu's first choice.
  TitleScreen();
  TextColor(15);
  // Console text from here on is drawn over the graphics (the status row).
  DirectVideo = false;
  do {
    MainMenu();
  } while (!QuitRequested);
  // The menu's "k" has already released the graphics.
  ExitTune();
  FarewellScreen();
  Halt(0);
}

}  // namespace

int RunProgram(host::Host& h) {
  pc::Boot(h);
  ResetGlobals();
  int code = 0;
  try {
    try {
      SoundsStartup();
      MainBlock();
    } catch (const pc::QuitSignal&) {
      // The player closed the window: the same way out as from an end screen.
      QuitToDos();
    }
  } catch (const pc::Halted& halt) {
    code = halt.code;
  }
  pc::PowerOff();
  return code;
}

void OpenGraphics() {
  ClrScr();
  GraphDriver = 0;
  InitGraph(GraphDriver, GraphMode, "");
  if (GraphResult() != 0) ReportError(0, 1);
}

// Draws in the colours the previous screen left: white on red on every path.
void MainMenu() {
  LeaveGame = 0;
  ClearDevice();
  SetTextStyle(0, 0, 3);
  OutTextXY(240, 24, kMenuTitle);
  SetTextStyle(0, 0, 2);
  OutTextXY(220, 200, kMenuStart);
  SetTextStyle(0, 0, 2);
  OutTextXY(220, 240, kMenuQuit);
  // Only the lower-case letters count; an extended key arrives as 0 and then
  // its scan code, which counts when it equals "s" or "k". Anything else is
  // ignored without redrawing.
  for (;;) {
    LastKey = 0;
    LastKey = ReadKey();
    if (LastKey == 's') {
      Beep(600);
      PlayGame();
      return;
    }
    if (LastKey == 'k') {
      QuitRequested = 1;
      ReleaseGraphics();
      return;
    }
  }
}

// Ends the program with exit code 1: a fatal error must not look like a
// normal end to whoever started the program.
void ReportError(int16_t ReleaseMode, int16_t ErrorNo) {
  if (ReleaseMode == 1) ReleaseGraphics();
  Write(kErrorPrefix);
  if (ErrorNo >= 1 && ErrorNo <= 5) Write(kErrorMessages[ErrorNo - 1]);
  Halt(1);
}

void QuitToDos() {
  ReleaseGraphics();
  ExitTune();
  FarewellScreen();
  Halt(0);
}
