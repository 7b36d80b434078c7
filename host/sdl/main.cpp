// The game on the desktop: edition and window title come from the build.
// SDL's main header makes this the program's entry where the system starts
// programs elsewhere (on Windows, through SDL2main, which also gives the
// arguments in UTF-8).
#include <SDL_main.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/sdl/options.h"
#include "host/sdl/recording_file.h"
#include "host/sdl/sdl_host.h"
#include "host/terminal.h"
#include "platform/recording.h"

int main(int argc, char** argv) {
  host::SetUpStandardStreams();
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
  // Both files are named from the folder the game was started in.
  try {
    if (!options.play_path.empty()) pc::PlayBackRun(pc::LoadRecording(options.play_path, kEditionName));
    if (!options.record_path.empty()) {
      pc::RecordRun(kEditionName, host::sdl::OpenRecordingFile(options.record_path, program));
    }
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
    return host::sdl::kUsageExit;
  }
  if (options.data_home) {
    try {
      host::sdl::EnterFolder(host::sdl::DataHome());
    } catch (const std::exception& e) {
      std::cerr << program << ": " << e.what() << '\n';
      return 1;
    }
  }
  host::SdlHost host(std::string("PELTRAVONIX ") + kEditionName, program);
  // Tests bring a recording played back to where it ends at full speed.
  const char* fast = std::getenv("PELTRAVONIX_TEST_FAST_PLAYBACK");
  if (!options.play_path.empty() && fast != nullptr && std::string_view(fast) == "1") host.FastForward();
  const int code = RunProgram(host);
  if (!options.play_path.empty()) {
    if (const auto mismatch = pc::PlaybackMismatch()) {
      std::cerr << program << ": " << options.play_path << ": the game did not go as recorded, at " << *mismatch
                << '\n';
    }
  }
  return host.OutputError() != 0 ? host.OutputError() : code;
}
