// The games' command line, parsed by hand: the play-only build needs nothing
// beyond SDL2 and the console fonts.
#include "host/sdl/options.h"

namespace host::sdl {
namespace {

// The options that take a file, and where each keeps it.
struct FileOption {
  std::string_view name;
  std::string GameOptions::*value;
};
constexpr FileOption kFileOptions[] = {
    {"--record", &GameOptions::record_path},
    {"--play", &GameOptions::play_path},
};

struct FlagOption {
  std::string_view name;
  bool GameOptions::*value;
};
constexpr FlagOption kFlagOptions[] = {
    {"--data-home", &GameOptions::data_home},
    {"--help", &GameOptions::help},
    {"--version", &GameOptions::version},
};

}  // namespace

GameOptions ParseGameOptions(const std::vector<std::string_view>& args) {
  GameOptions options;
  std::vector<std::string_view> seen;
  auto first_time = [&seen](std::string_view name) {
    for (std::string_view s : seen) {
      if (s == name) throw UsageError(std::string(name) + " is given more than once");
    }
    seen.push_back(name);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    bool known = false;
    for (const FileOption& option : kFileOptions) {
      if (name != option.name) continue;
      known = true;
      first_time(name);
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw UsageError(std::string(name) + " needs a file name");
      }
      if (value.empty()) throw UsageError(std::string(name) + " needs a file name");
      options.*option.value = std::string(value);
    }
    for (const FlagOption& option : kFlagOptions) {
      if (name != option.name) continue;
      if (equals != std::string_view::npos) throw UsageError(std::string(name) + " takes no value");
      known = true;
      first_time(name);
      options.*option.value = true;
    }
    if (!known) throw UsageError("unknown argument '" + std::string(arg) + "'");
  }
  if (!options.record_path.empty() && !options.play_path.empty()) {
    throw UsageError("--record and --play can't be given together");
  }
  return options;
}

std::string UsageLine(std::string_view program) {
  return "usage: " + std::string(program) + " [--record FILE | --play FILE] [--data-home] [--help] [--version]";
}

std::string HelpText(std::string_view program) {
  return UsageLine(program) +
         "\n"
         "Plays PELTRAVONIX, an artillery duel, in a window.\n"
         "\n"
         "  --record FILE  write the game played to FILE, to be watched again with --play\n"
         "  --play FILE    show the game recorded in FILE (Esc or closing the window leaves)\n"
         "  --data-home    keep the score file in " +
         DataHomeHelp() +
         " instead of the current folder\n"
         "  --help         print this help and leave\n"
         "  --version      print the edition and leave\n";
}

}  // namespace host::sdl
