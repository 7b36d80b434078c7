// The game on the desktop: edition and window title come from the build.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "game/main.h"
#include "host/sdl/options.h"
#include "host/sdl/sdl_host.h"
#include "common/pacing.h"

int main(int argc, char** argv) {
  const std::string program = std::string("peltravonix-") + kEditionName;
  host::sdl::GameOptions options;
  try {
    options = host::sdl::ParseGameOptions(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const host::sdl::UsageError& e) {
    std::cerr << program << ": " << e.what() << '\n' << host::sdl::UsageLine(program) << '\n';
    return host::sdl::kUsageExit;
  }
  if (options.help) {
    std::cout << host::sdl::HelpText(program);
    return 0;
  }
  if (options.version) {
    std::cout << "PELTRAVONIX " << kEditionName << '\n';
    return 0;
  }
  if (options.data_home) {
    try {
      host::sdl::EnterFolder(host::sdl::DataHomePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    } catch (const std::exception& e) {
      std::cerr << program << ": " << e.what() << '\n';
      return 1;
    }
  }
  host::SdlHost host(std::string("PELTRAVONIX ") + kEditionName);
  return RunProgram(host);
}
