// The program's entry: the start-up order, the main menu and the orderly way
// out.
#include "game/main.h"

#include <string>

#include "game/common/globals.h"
#include "game/common/report.h"
#include "game/play.h"
#include "game/screens/sprites.h"
#include "game/screens/title.h"
#include "game/sounds/sounds.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"

using namespace pc;

namespace {

const std::string kMenuTitle = ToCp852("MENU");
const std::string kMenuStart = ToCp852("(S)tart");
const std::string kMenuQuit = ToCp852("(K)oniec");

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
  return pc::Run(h, [] {
    ResetGlobals();
    SoundsStartup();
    try {
      MainBlock();
    } catch (const pc::QuitSignal&) {
      // The player closed the window: the same way out as from an end screen.
      QuitToDos();
    }
  });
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

void QuitToDos() {
  ReleaseGraphics();
  ExitTune();
  FarewellScreen();
  Halt(0);
}
