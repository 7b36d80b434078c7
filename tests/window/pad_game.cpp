// The game on the desktop host, in a window, played from SDL's virtual
// gamepads through the host's real event path:
//
//   pad_game SEED SCRIPT [RECORDING]
//
// The random generator starts from SEED. SCRIPT's words, in order: "plug" (a
// new pad is plugged in and is the one pressed from then on), "unplug" (the
// pad pressed is pulled out), or an input pressed on it (a b x y back start
// lb rb lt rt r3 up down left right, the D-pad's directions; stick-up
// stick-down stick-left stick-right, the left stick pushed all the way), or
// "sleep:MS" (the host sleeps that long at the next wait, and the processor
// time it took is printed: "sleep MS PADS: CPU_MS").
// Each input is pressed at a look of the game's, in a wait for a key 20 ms
// into it (by a thread, as a player would), and let go at the next look. At the
// end "latency MEAN MAX" (ms, from a press to the game's read of its key) is
// printed on standard output. RECORDING: the run recorded there, as the
// game's --record does (the replay tool's --key-wait-shots shows its waits). Exits with the game's code; 125 when the
// game waits for a key the script no longer has, 64 for a bad script, 77
// when there is no display or no virtual pad.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/sdl/clock.h"
#include "host/sdl/recording_file.h"
#include "host/sdl/sdl_host.h"
#include "platform/recording.h"
#include "platform/system.h"

namespace {

struct Input {
  bool axis;
  int index, value;
};

const std::map<std::string, Input> kInputs = {
    {"a", {false, SDL_CONTROLLER_BUTTON_A, 1}},
    {"b", {false, SDL_CONTROLLER_BUTTON_B, 1}},
    {"x", {false, SDL_CONTROLLER_BUTTON_X, 1}},
    {"y", {false, SDL_CONTROLLER_BUTTON_Y, 1}},
    {"back", {false, SDL_CONTROLLER_BUTTON_BACK, 1}},
    {"start", {false, SDL_CONTROLLER_BUTTON_START, 1}},
    {"lb", {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1}},
    {"rb", {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1}},
    {"r3", {false, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1}},
    {"up", {false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1}},
    {"down", {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1}},
    {"left", {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1}},
    {"right", {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1}},
    {"lt", {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767}},
    {"rt", {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767}},
    {"stick-up", {true, SDL_CONTROLLER_AXIS_LEFTY, -32768}},
    {"stick-down", {true, SDL_CONTROLLER_AXIS_LEFTY, 32767}},
    {"stick-left", {true, SDL_CONTROLLER_AXIS_LEFTX, -32768}},
    {"stick-right", {true, SDL_CONTROLLER_AXIS_LEFTX, 32767}},
};

constexpr int kNoKeysLeft = 125;

class PadHost : public host::SdlHost {
 public:
  PadHost(uint32_t seed, std::vector<std::string> script)
      : SdlHost("PELTRAVONIX pad", "pad_game"), seed_(seed), script_(std::move(script)) {}
  ~PadHost() override {
    for (SDL_Joystick* pad : pads_) Unplug(pad);
  }

  uint32_t ClockSeed() override { return seed_; }
  void PollKeys() override { Look(false); }
  void WaitForKeys() override { Look(true); }

  std::vector<double> latencies;

 private:
  // Lets go of what is pressed, or presses the next input.
  void Look(bool wait) {
    if (pressed_) {
      Set(*pressed_, false);
      pressed_.reset();
      wait ? SdlHost::WaitForKeys() : SdlHost::PollKeys();
      return;
    }
    while (next_ < script_.size() && !kInputs.count(script_[next_])) {
      const std::string& word = script_[next_++];
      if (word == "plug") {
        pads_.push_back(Plug());
      } else if (word == "unplug") {
        if (!pads_.empty()) Unplug(pads_.back());
        if (!pads_.empty()) pads_.pop_back();
      } else {
        const double ms = std::stod(word.substr(6));
        const double cpu = CpuMs();
        SdlHost::SleepUntilMs(NowMs() + ms);
        std::printf("sleep %.0f %zu: %.1f\n", ms, pads_.size(), CpuMs() - cpu);
      }
    }
    if (next_ == script_.size() || pads_.empty()) throw pc::Halted{kNoKeysLeft};
    const Input input = kInputs.at(script_[next_++]);
    pressed_ = input;
    if (!wait) {
      Set(input, true);
      return SdlHost::PollKeys();
    }
    double pressed_at = 0;
    std::thread press([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pressed_at = host::sdl::ClockMs();
      Set(input, true);
    });
    SdlHost::WaitForKeys();
    const double read_at = host::sdl::ClockMs();
    press.join();
    latencies.push_back(read_at - pressed_at);
  }

  static double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  void Set(const Input& input, bool down) {
    SDL_Joystick* pad = pads_.back();
    if (input.axis) {
      SDL_JoystickSetVirtualAxis(pad, input.index, static_cast<Sint16>(down ? input.value : 0));
    } else {
      SDL_JoystickSetVirtualButton(pad, input.index, down ? 1 : 0);
    }
  }

  static SDL_Joystick* Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (pad == nullptr) {
      std::fprintf(stderr, "pad_game: no virtual pad: %s\n", SDL_GetError());
      throw pc::Halted{77};
    }
    // The triggers rest at 0, the sticks in the middle.
    return pad;
  }

  static void Unplug(SDL_Joystick* pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

  uint32_t seed_;
  std::vector<std::string> script_;
  size_t next_ = 0;
  std::vector<SDL_Joystick*> pads_;
  std::optional<Input> pressed_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pad_game SEED SCRIPT [RECORDING]\n");
    return 64;
  }
  std::vector<std::string> script;
  std::istringstream words(argv[2]);
  for (std::string word; words >> word;) {
    const bool sleep =
        word.rfind("sleep:", 0) == 0 && word.size() > 6 && word.find_first_not_of("0123456789", 6) == std::string::npos;
    if (word != "plug" && word != "unplug" && !sleep && kInputs.count(word) == 0) {
      std::fprintf(stderr, "pad_game: no such input: %s\n", word.c_str());
      return 64;
    }
    script.push_back(word);
  }
  if (argc == 4) pc::RecordRun(kEditionName, host::sdl::OpenRecordingFile(argv[3], "pad_game"));
  // The window of a virtual X server may have no keyboard focus: the pads
  // are read all the same.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 77;
  int code = 0;
  std::vector<double> latencies;
  {
    PadHost host(static_cast<uint32_t>(std::stoul(argv[1])), script);
    code = RunProgram(host);
    latencies = host.latencies;
  }
  if (!latencies.empty()) {
    double sum = 0;
    for (double l : latencies) sum += l;
    std::printf("latency %.2f %.2f\n", sum / static_cast<double>(latencies.size()),
                *std::max_element(latencies.begin(), latencies.end()));
  }
  return code;
}
