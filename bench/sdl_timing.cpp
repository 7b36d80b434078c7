// Timing of the desktop host, under a virtual X server with SDL's disk audio
// driver:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/sdl_timing build/host/sdl/peltravonix-1.01
//
// In this process, on the SDL host: how far Delay(1), Delay(2), Delay(10) and
// Delay(70) overshoot; the interval between successive retrace-wait returns;
// and, from the recorded sound, the length of each tone of a 20 ms beep and
// of the exit tune, found to the sample by running the synthesiser alongside
// the recording. Then the game itself (the path given), driven by xdotool:
// time from start to the first picture on the screen, processor use while it
// waits for a key at the menu and while shells fly, resident memory, and the
// way out by a termination signal.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/clock.h"
#include "host/sdl/sdl_host.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/synth.h"
#include "sounds/sounds.h"

extern char** environ;

namespace {

struct Stats {
  double mean, median, max, min, spread;  // spread: standard deviation
};

Stats Summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  const double mean = sum / static_cast<double>(v.size());
  double var = 0;
  for (double x : v) var += (x - mean) * (x - mean);
  return {mean, v[v.size() / 2], v.back(), v.front(), std::sqrt(var / static_cast<double>(v.size()))};
}

// The pitch the speaker sounds for Sound(f).
double SpeakerHz(int f) {
  const int divisor = 1193181 / f;
  return 1193181.0 / divisor;
}

// Finds a tune in the recording from sample `from` on: the samples at which
// each of its tones starts and at which the speaker goes off, by rendering
// the synthesiser alongside and noting where the recording leaves it.
std::vector<int64_t> ToneEdges(const std::vector<int16_t>& rec, size_t& from, const std::vector<int>& tune) {
  while (from < rec.size() && rec[from] == 0) ++from;
  std::vector<int64_t> edges{static_cast<int64_t>(from)};
  pc::SpeakerSynth synth(48000);
  size_t note = 0;
  synth.SetPitch(SpeakerHz(tune[0]));
  for (size_t i = from; i < rec.size(); ++i) {
    int16_t s;
    pc::SpeakerSynth trial = synth;
    trial.Render(&s, 1);
    if (s != rec[i]) {
      ++note;
      synth.SetPitch(note < tune.size() ? SpeakerHz(tune[note]) : 0);
      edges.push_back(static_cast<int64_t>(i));
      trial = synth;
      trial.Render(&s, 1);
      if (s != rec[i]) {
        std::printf("  the recording leaves the tune at sample %zu\n", i);
        from = i;
        return {};
      }
      if (note == tune.size()) {
        from = i;
        return edges;
      }
    }
    synth = trial;
  }
  from = rec.size();
  return {};
}

void ReportTune(const char* name, const std::vector<int16_t>& rec, size_t& from, const std::vector<int>& tune,
                const std::vector<int>& lengths) {
  const std::vector<int64_t> edges = ToneEdges(rec, from, tune);
  if (edges.size() != tune.size() + 1) {
    std::printf("  %s: not found in the recording\n", name);
    return;
  }
  std::printf("  %s:", name);
  for (size_t k = 0; k < tune.size(); ++k) {
    const double ms = static_cast<double>(edges[k + 1] - edges[k]) / 48.0;
    std::printf("  %d Hz %.3f ms (nominal %d, %+.3f)", tune[k], ms, lengths[k], ms - lengths[k]);
  }
  std::printf("\n");
}

void InProcess(const std::string& dir) {
  const std::string audio = dir + "/speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
  {
    host::SdlHost host("PELTRAVONIX timing");
    pc::Boot(host);
    int16_t driver = 0, mode = 0;
    pc::InitGraph(driver, mode, "");
    if (pc::GraphResult() != 0) {
      std::printf("no display: run under xvfb-run\n");
      std::exit(1);
    }
    pc::Delay(500);  // the window settles
    std::printf("Delay overshoot (ms):\n");
    for (int ms : {1, 2, 10, 70}) {
      std::vector<double> over;
      const int n = ms <= 2 ? 1000 : ms == 10 ? 300 : 60;
      for (int i = 0; i < n; ++i) {
        const double t0 = host.NowMs();
        pc::Delay(static_cast<uint16_t>(ms));
        over.push_back(host.NowMs() - t0 - ms);
      }
      const Stats s = Summary(over);
      std::printf("  Delay(%2d) x%4d: median %.3f  max %.3f  min %.3f\n", ms, n, s.median, s.max, s.min);
    }
    std::vector<double> returns;
    for (int i = 0; i < 600; ++i) {
      // A shell step: something changes on the screen every frame.
      pc::PutPixel(static_cast<int16_t>(i % 640), 100, static_cast<uint16_t>(i % 16));
      pc::WaitVerticalBlank();
      returns.push_back(host.NowMs());
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < returns.size(); ++i) intervals.push_back(returns[i] - returns[i - 1]);
    const Stats r = Summary(intervals);
    std::printf("Retrace wait, %zu intervals (ms): mean %.4f  spread (sd) %.4f  min %.3f  max %.3f\n",
                intervals.size(), r.mean, r.spread, r.min, r.max);

    pc::Delay(300);
    Beep(900);
    pc::Delay(300);
    // The exit tune in text mode, as on the way out.
    pc::CloseGraph();
    ExitTune();
    pc::Delay(300);
    pc::PowerOff();
  }
  std::ifstream in(audio, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> rec(bytes.size() / 2);
  std::memcpy(rec.data(), bytes.data(), rec.size() * 2);
  std::printf("Recorded tones (%zu samples at 48 kHz):\n", rec.size());
  size_t from = 0;
  ReportTune("Beep(900)", rec, from, {900}, {20});
  ReportTune("ExitTune", rec, from, {500, 300, 100}, {100, 100, 100});
}

// The game as a separate process.
struct Game {
  pid_t pid = -1;
  std::string output;
};

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15; ++i) {
    fields >> f;
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ProcStatus(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return line.substr(line.find(':') + 1);
  }
  return "?";
}

void Xdotool(const std::string& args) {
  const std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) std::printf("  (xdotool %s failed)\n", args.c_str());
}

double CpuPercent(pid_t pid, double seconds, double key_every_s, const char* key) {
  const double c0 = CpuSeconds(pid);
  const double t0 = host::sdl::ClockMs();
  double next_key = t0;
  while (host::sdl::ClockMs() < t0 + seconds * 1000) {
    if (key != nullptr && host::sdl::ClockMs() >= next_key) {
      Xdotool(std::string("key ") + key);
      next_key += key_every_s * 1000;
    }
    usleep(20000);
  }
  const double elapsed = (host::sdl::ClockMs() - t0) / 1000;
  return 100 * (CpuSeconds(pid) - c0) / elapsed;
}

// Starts the game; with `first_picture`, returns the time until the title's
// light blue stands at the middle of the screen, where the centred window
// shows the title's background just above its letters.
pid_t StartGame(const std::string& game, const std::string& dir, Display* display, double* first_picture) {
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  const int x = DisplayWidth(display, screen) / 2;
  const int y = DisplayHeight(display, screen) / 2 - 8;
  const std::string out = dir + "/game.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(game.c_str()), nullptr};
  const double start = host::sdl::ClockMs();
  pid_t pid = -1;
  if (posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::printf("cannot start %s\n", game.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  *first_picture = -1;
  while (host::sdl::ClockMs() - start < 5000) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) : 0;
    if (image != nullptr) XDestroyImage(image);
    if ((pixel & 0xFFFFFF) == 0x5555FF) {
      *first_picture = host::sdl::ClockMs() - start;
      break;
    }
    usleep(250);
  }
  return pid;
}

int Terminate(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WholeGame(const std::string& game, const std::string& dir) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::printf("no X display\n");
    return;
  }
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  if (chdir(dir.c_str()) != 0) return;
  std::printf("Game %s\n", game.c_str());
  std::vector<double> firsts;
  for (int i = 0; i < 5; ++i) {
    double first = 0;
    const pid_t pid = StartGame(game, dir, display, &first);
    firsts.push_back(first);
    usleep(300'000);
    Terminate(pid);
  }
  const Stats f = Summary(firsts);
  std::printf("  first picture on the screen after the start, 5 runs (ms): median %.1f  max %.1f  min %.1f\n",
              f.median, f.max, f.min);

  double first = 0;
  const pid_t pid = StartGame(game, dir, display, &first);
  usleep(3'000'000);  // the title tune, into the animation
  std::printf("  title animation, 5 s: %.2f %% of a core\n", CpuPercent(pid, 5, 0, nullptr));
  Xdotool("search --name PELTRAVONIX windowfocus");
  Xdotool("key x");  // ends the title; the menu ignores it and waits
  usleep(1'000'000);
  std::printf("  menu, waiting for a key, 10 s: %.2f %% of a core\n", CpuPercent(pid, 10, 0, nullptr));
  std::printf("  resident at the menu:%s\n", ProcStatus(pid, "VmRSS").c_str());
  Xdotool("key s");
  usleep(300'000);
  Xdotool("key a");
  usleep(500'000);
  std::printf("  playing, Space every 0.4 s (shells flying), 10 s: %.2f %% of a core\n",
              CpuPercent(pid, 10, 0.4, "space"));
  std::printf("  resident at most:%s\n", ProcStatus(pid, "VmHWM").c_str());
  std::printf("  terminated: exit code %d\n", Terminate(pid));
  XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
  char dir_template[] = "/tmp/sdl_timing.XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  InProcess(dir);
  if (argc > 1) WholeGame(argv[1], dir);
  return 0;
}
