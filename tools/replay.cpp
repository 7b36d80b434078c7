// Replays the program on the headless host: keys from a script and a fixed
// seed, or a game recorded by the game's --record; machine time instead of
// real time. Prints what the program leaves on the console and exits with its
// exit code, or 125 when it waits for a key the script (or the recording) no
// longer has, or 124 when a limit (of machine time or of looks) is reached, or 65 when the program
// did not do what its recording says, or the run time's error number (101
// for a full disk) when the text screen cannot be written to standard output.

#include <CLI/CLI.hpp>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/failing_writes.h"
#include "host/headless/headless.h"
#include "host/headless/video.h"
#include "host/terminal.h"
#include "platform/recording.h"

namespace {

// Refused before anything runs: a malformed option or key script, or an
// output file that can't be created.
constexpr int kUsage = 64;
// An output file failed while the program ran.
constexpr int kOutputFailed = 74;
// The looks at the keyboard a run may make by default: the program at its
// busiest (the title's animation) for about ten days, a replay of a minute
// or so. Machine time passes for nothing while the program waits for a key,
// however long a recording says it waited, but every look has its cost.
constexpr uint64_t kLookLimit = 100'000'000;
// The program played back did not follow its recording.
constexpr int kNotAsRecorded = 65;

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or a file size limit make a write fail, with
  // an error the tool reports, instead of ending it at once.
  host::LetWritesFail();
  // Stopped from outside (Ctrl+C, a termination signal), the tool leaves
  // none of its files half-written, then ends as the signal ends it.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, [](int caught) {
      host::RemoveUnfinishedFiles();
      std::signal(caught, SIG_DFL);
      std::raise(caught);
    });
  }
  CLI::App app{"Replays PELTRAVONIX on a headless machine: keys from a script, no real time passing."};
  host::HeadlessOptions options;
  options.shots_dir = ".";
  app.add_option("--seed", options.seed, "Seed of the random generator instead of the clock")
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() ? std::string("an empty seed is no number") : std::string(); },
          "UINT"))
      ->capture_default_str();
  app.add_option("--keys", options.keys,
                 "The keys typed, e.g. 's2<space><wait:500><shot:aim><alt-f4>' (white space ignored)");
  app.add_option("--shots", options.shots_dir, "Folder for the <shot:NAME> pictures")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  app.add_option("--trace", options.trace_path, "Write the trace of platform calls (JSON Lines) to FILE");
  app.add_option("--wav", options.wav_path, "Write the speaker's sound (48 kHz mono 16-bit WAV) to FILE");
  CLI::Option* video =
      app.add_option("--video", options.video_path,
                     "Render the run to FILE, an MP4 video (H.264 and AAC) with its sound: every picture at its time, "
                     "the end screen held 3 s");
  app.add_option("--video-scale", options.video_scale,
                 "With --video: the picture enlarged this many times, each pixel a square (2: 1280x960)")
      ->check(CLI::Range(1, host::kMaxVideoScale))
      ->needs(video)
      ->capture_default_str();
  app.add_option("--limit", options.limit_ms, "Machine time in ms after which the run stops with status 124")
      ->check(CLI::Validator(
          [](std::string& text) {
            size_t used = 0;
            double ms = -1;
            try {
              ms = std::stod(text, &used);
            } catch (const std::exception&) {
            }
            const bool good = used == text.size() && std::isfinite(ms) && ms >= 0;
            return good ? std::string() : "'" + text + "' is not a number of milliseconds (0 or more)";
          },
          "MS"))
      ->capture_default_str();
  options.look_limit = kLookLimit;
  app.add_option("--look-limit", options.look_limit,
                 "Looks at the keyboard (the program's waits) after which the run stops with status 124")
      ->capture_default_str();
  app.add_flag("--no-display", options.no_display, "No graphics adapter: the graphics start fails");
  std::string play_path;
  bool key_wait_shots = false;
  CLI::Option* play = app.add_option("--play", play_path, "Play back the game recorded in FILE by the game's --record")
                          ->excludes("--keys", "--seed");
  app.add_flag("--key-wait-shots", key_wait_shots,
               "With --play: save the picture at every wait for a key that the recording ends, as "
               "look-N.png in the --shots folder (N: the look of the keys in the recording)")
      ->needs(play);
  bool end_shot = false;
  app.add_flag("--end-shot", end_shot,
               "Save the screen the run ends on (the farewell, an error report, the screen of a stop) as end.png in "
               "the --shots folder");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsage;
  }

  if (!options.video_path.empty() && !host::kVideoBuilt) {
    std::cerr << argv[0] << ": --video: this replay tool was built without video (without FFmpeg's libraries)\n";
    return kUsage;
  }

  std::vector<host::ScriptItem> script;
  try {
    script = host::ParseKeyScript(options.keys);
  } catch (const std::invalid_argument& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return kUsage;
  }

  std::unique_ptr<host::HeadlessHost> host;
  try {
    std::optional<pc::Recording> recording;
    if (!play_path.empty()) {
      recording = pc::LoadRecording(play_path, kEditionName);
      // The clock follows the player's own waits in the recording; the
      // limit counts from where the recording ends.
      if (app.count("--limit") == 0 && !recording->events.empty()) options.limit_ms += recording->events.back().t;
      if (!recording->events.empty() && recording->events.back().look > options.look_limit) {
        throw std::invalid_argument(play_path + ": its last key comes at look " +
                                    std::to_string(recording->events.back().look) + ", past the limit of " +
                                    std::to_string(options.look_limit) + " looks (--look-limit)");
      }
    }
    host = std::make_unique<host::HeadlessHost>(options);
    if (recording) {
      host::HeadlessHost* shooter = key_wait_shots ? host.get() : nullptr;
      pc::PlayBackRun(std::move(*recording), [shooter](uint64_t look) {
        if (shooter != nullptr) shooter->TakeShot("look-" + std::to_string(look));
      });
    }
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return kUsage;
  }

  int code;
  try {
    code = RunProgram(*host);
    if (end_shot) host->TakeShot("end");
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << argv[0] << ": " << e.what() << '\n';
    return kOutputFailed;
  }
  // The text screen goes out as the run time writes it, checked: a failed
  // write ends the run with the run time's error, as in the window.
  std::string why;
  if (const int error = host::WriteStdout(host->Output(), why)) {
    std::cerr << host::StdoutFailureReport(argv[0], error, why);
    return error;
  }

  // A run stopped at the limit has not come to the recording's end.
  if (!play_path.empty() && code != host::kLimitReached) {
    if (const std::optional<std::string> mismatch = pc::PlaybackMismatch()) {
      std::cerr << argv[0] << ": " << play_path << ": the program did not do what was recorded, at " << *mismatch
                << '\n';
      return kNotAsRecorded;
    }
  }

  for (const host::ScriptItem& item : script) {
    if (item.kind == host::ScriptItem::Shot && !host->Shots().contains(item.name)) {
      std::cerr << argv[0] << ": <shot:" << item.name
                << "> was not taken: the program did not look at the keyboard again\n";
    }
  }
  if (code == host::kNoKeysLeft && !play_path.empty()) {
    std::cerr << argv[0] << ": " << play_path << ": the recording ends while the program waits for a key\n";
  } else if (code == host::kNoKeysLeft) {
    std::cerr << argv[0] << ": stopped: the program waits for a key and the key script has none left\n";
  } else if (code == host::kLimitReached && pc::LooksMade() > options.look_limit) {
    std::cerr << argv[0] << ": stopped: the limit of " << options.look_limit << " looks was reached\n";
  } else if (code == host::kLimitReached) {
    std::cerr << argv[0] << ": stopped: the limit of " << options.limit_ms << " ms of machine time was reached\n";
  }
  return code;
}
