// The game on the desktop: edition and window title come from the build.
#include <string>

#include "game/main.h"
#include "host/sdl/sdl_host.h"
#include "screens/pacing.h"

int main() {
  host::SdlHost host(std::string("PELTRAVONIX ") + kEditionName);
  return RunProgram(host);
}
