// Releasing the graphics and the fatal error report. They sit below the
// subsystems, since the battlefield and the game both report errors and the
// menu, the end screens and the report all release the graphics.
#include "game/common/report.h"

#include <string>

#include "game/common/globals.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"

using namespace pc;

namespace {

const std::string kErrorPrefix = ToCp852("błąd nr. ");
const std::string kErrorMessages[5] = {
    ToCp852("1:brak karty graficznej"), ToCp852("2:błąd obliczeń"),        ToCp852("3:???????????????"),
    ToCp852("4:brak pamięci"),          ToCp852("5:dzielenie przez zero"),
};

}  // namespace

// Every block is freed with the size it was reserved with; ImageBytes ends
// holding the blast's.
void ReleaseGraphics() {
  ImageBytes = ImageSize(1, 1, 15, 10);
  FreeMem(PlayerCannonImage, ImageBytes);
  FreeMem(EnemyCannonImage, ImageBytes);
  ImageBytes = ImageSize(9, 9, 13, 13);
  FreeMem(ShellImage, ImageBytes);
  ImageBytes = ImageSize(1, 1, 10, 10);
  FreeMem(BlastImage, ImageBytes);
  CloseGraph();
}

// Ends the program with exit code 1: a fatal error must not look like a
// normal end to whoever started the program.
void ReportError(int16_t ReleaseMode, int16_t ErrorNo) {
  if (ReleaseMode == 1) ReleaseGraphics();
  Write(kErrorPrefix);
  if (ErrorNo >= 1 && ErrorNo <= 5) Write(kErrorMessages[ErrorNo - 1]);
  Halt(1);
}
