// The games' command line: what to record or play back, where to run, and
// the two questions (--help, --version) answered without starting the game.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::sdl {

// Exit code of a command line that is refused.
inline constexpr int kUsageExit = 64;

struct GameOptions {
  std::string record_path;  // --record FILE: empty when not given
  std::string play_path;    // --play FILE: empty when not given
  bool data_home = false;   // --data-home
  bool help = false;        // --help
  bool version = false;     // --version
};

// A command line that can't be followed; what() says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments after the program's name. "--option VALUE" and
// "--option=VALUE" are both understood. Throws UsageError on an unknown
// argument, a missing or empty value, an option given twice, or --record
// together with --play.
GameOptions ParseGameOptions(const std::vector<std::string_view>& args);

// "usage: PROGRAM [--record FILE | --play FILE] [--data-home] [--help] [--version]"
std::string UsageLine(std::string_view program);
// What --help prints: the usage line and a line for each option.
std::string HelpText(std::string_view program);

// What stands apart on each system (options_posix.cpp, options_windows.cpp):

// The folder --data-home runs the game in. On POSIX systems
// DataHomePath(XDG_DATA_HOME, HOME); on Windows %APPDATA%\peltravonix, the
// folder the Windows shell names for the user's roaming data. Throws
// std::runtime_error when the system names none.
std::string DataHome();
// The folder, as --help names it.
std::string DataHomeHelp();
// On POSIX systems: $XDG_DATA_HOME/peltravonix when XDG_DATA_HOME is an
// absolute path, otherwise ~/.local/share/peltravonix (`home`: $HOME when
// absolute, otherwise the account's home folder). Throws std::runtime_error
// when no home folder is known.
std::string DataHomePath(const char* xdg_data_home, const char* home);

// Makes `path` with its missing parents (on POSIX systems each new folder
// readable only by its owner, on Windows as the folder above it allows) and
// makes it the current directory. Throws std::runtime_error with a message
// naming the folder and the reason when either fails.
void EnterFolder(const std::string& path);

}  // namespace host::sdl
