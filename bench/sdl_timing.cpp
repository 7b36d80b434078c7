// Timing of the desktop host, under a virtual X server with SDL's disk audio
// driver:
//
//   xvfb-run -a -s "-screen 0 2600x2000x24" build/bench/sdl_timing build/host/sdl/peltravonix-1.01
//
// In this process, on the SDL host, each figure beside its baseline: how far
// Delay(1), Delay(2), Delay(10) and Delay(70) end past their deadlines,
// beside a bare clock_nanosleep of the same length; the interval between
// retrace-wait returns, and whether each wait's own picture was on the screen
// when it returned (and 4 ms later), read back from the X server; the
// per-frame publish and present path with the window at 1x to 4x; processor
// use over flight steps alone, beside the same pauses with nothing drawn;
// and, from the recorded sound, every tone's length against its delays to
// the sample and how long after its call it was heard (the sound file's size
// over time tells when each sample was played; the first tones after a
// silence also on their own, and every tone also less what a device slower
// than the clock falls behind inside unbroken sound) for the computer's aim
// display, the title tune, single beeps after silences and the exit tune;
// and how long a key typed at the X server (its test extension) takes to
// reach the program, while it waits for a key, sleeps in delays or waits for
// retraces (the time the run's recording gives the key, against the time it
// was sent). Then the game itself (the path given), driven by xdotool: time
// from start to the first picture on the screen, processor use at the title,
// waiting for a key at the menu and while playing, resident memory, its
// threads while it sounds and while it is silent, and the way out by a
// termination signal.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/relay_host.h"
#include "game/common/pacing.h"
#include "game/sounds/sounds.h"
#include "host/sdl/clock.h"
#include "host/sdl/sdl_host.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording.h"
#include "platform/synth.h"

// After the game's headers: the X headers' macros would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

unsigned long MiddlePixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, RootWindow(display, DefaultScreen(display)), x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
  if (image != nullptr) XDestroyImage(image);
  return pixel;
}

// The top-level window named `name`, or 0.
::Window FindWindow(Display* display, const char* name) {
  ::Window root = 0, parent = 0, found = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
      if (std::strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Keys typed through the X server's test extension, as a keyboard types them,
// from a thread of the benchmark's own with its own connection.
class Typist {
 public:
  Typist() {
    void* xtst = dlopen("libXtst.so.6", RTLD_LAZY);
    fake_ = xtst == nullptr ? nullptr : reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
    display_ = XOpenDisplay(nullptr);
  }
  ~Typist() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Ready() const { return fake_ != nullptr && display_ != nullptr; }
  // Gives `window` the keyboard.
  void Focus(::Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  // Presses and releases the key of `keysym`; the clock's time as it went.
  double Type(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    const double sent = host::sdl::ClockMs();
    fake_(display_, code, True, 0);
    fake_(display_, code, False, 0);
    XFlush(display_);
    return sent;
  }

 private:
  using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
  FakeKey fake_ = nullptr;
  Display* display_ = nullptr;
};

// A change that cannot be heard on its own (see FindChanges); -1: not found.
constexpr int64_t kUnheard = -2;

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The desktop host, with every speaker change noted: its stamp, the pitch,
// and the clock's time when the program made it.
class Recorder : public bench::RelayHost {
 public:
  struct Change {
    double stamp, hz, made;
  };
  using RelayHost::RelayHost;
  void Speaker(double t, double hz) override {
    changes.push_back({t, hz, host::sdl::ClockMs()});
    RelayHost::Speaker(t, hz);
  }

  std::vector<Change> changes;
};

// The size of the sound file over time: SDL's disk driver writes it as the
// card plays, so each size first seen (at whole stdio buffers) tells when
// that many samples had been played. The speaker closes its device in long
// silences and the driver writes the file afresh when it opens again, so
// the file is read as it grows, and a file that shrank goes on from its
// start: the samples are all the device played, one opening after another.
class FileWatch {
 public:
  explicit FileWatch(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~FileWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The clock time at which sample s was played, between the two sizes seen
  // around it (the card's pace wanders with the machine's load).
  double TimeOf(double s) const {
    const auto after = std::lower_bound(points_.begin(), points_.end(), s,
                                        [](const std::pair<double, double>& p, double v) { return p.second < v; });
    if (after == points_.begin() || after == points_.end()) return (s - a_) / b_;
    const auto before = after - 1;
    return before->first + (s - before->second) * (after->first - before->first) / (after->second - before->second);
  }
  // The device's pace while it was open: the samples it played over the
  // time they took, each opening on its own (none are played while closed).
  void Fit() {
    double samples = 0, ms = 0;
    for (size_t i = 1; i < points_.size(); ++i) {
      if (opening_[i] != opening_[i - 1]) continue;
      samples += points_[i].second - points_[i - 1].second;
      ms += points_[i].first - points_[i - 1].first;
    }
    if (ms > 0) b_ = samples / ms;
    if (!points_.empty()) a_ = points_.front().second - b_ * points_.front().first;
  }
  double Pace() const { return b_ / 48.0; }
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  void Run() {
    std::vector<char> bytes;
    off_t last = 0;
    int opening = 0;
    while (!stop_) {
      struct stat st {};
      if (stat(path_.c_str(), &st) == 0 && st.st_size != last) {
        if (st.st_size < last) {
          last = 0;  // opened again
          ++opening;
        }
        std::ifstream in(path_, std::ios::binary);
        in.seekg(last);
        const auto n = static_cast<size_t>(st.st_size - last);
        const size_t old = bytes.size();
        bytes.resize(old + n);
        in.read(bytes.data() + old, static_cast<std::streamsize>(n));
        bytes.resize(old + static_cast<size_t>(in.gcount()));
        last += in.gcount();
        points_.emplace_back(host::sdl::ClockMs(), static_cast<double>(bytes.size()) / 2);
        opening_.push_back(opening);
      }
      usleep(200);
    }
    samples_.resize(bytes.size() / 2);
    std::memcpy(samples_.data(), bytes.data(), samples_.size() * 2);
  }
  std::string path_;
  std::vector<int16_t> samples_;
  std::atomic<bool> stop_{false};
  std::vector<std::pair<double, double>> points_;
  std::vector<int> opening_;  // the device's opening in which each point was seen
  double a_ = 0, b_ = 48;
  std::thread thread_;
};

// Finds each change in the recording from the previous one on: the first
// sample from which the synthesiser, given the change there, renders exactly
// what was recorded. Returns the sample of each change (-1 when not found).
std::vector<int64_t> FindChanges(const std::vector<int16_t>& rec, const std::vector<Recorder::Change>& changes) {
  std::vector<int64_t> at;
  pc::SpeakerSynth synth(48000);
  size_t pos = 0;  // synth stands before sample pos
  double pitch = 0;
  bool restart = false;  // an off followed at once by the next tone
  for (size_t i = 0; i < changes.size(); ++i) {
    const Recorder::Change& c = changes[i];
    const double hz = c.hz > 0 && c.hz <= pc::SpeakerSynth::kTopOfHearingHz ? c.hz : 0;
    if ((hz == pitch && !restart) || (hz == 0 && i + 1 < changes.size() && changes[i + 1].stamp == c.stamp)) {
      // The same pitch again changes nothing that can be heard, nor does an
      // off that the next tone follows at once, but that tone starts afresh.
      restart = restart || hz == 0;
      at.push_back(kUnheard);
      continue;
    }
    // Checked over up to 10 ms, and less than half the way to the next
    // change, as a silence may have been shortened to half.
    const double to_next = i + 1 < changes.size() ? (changes[i + 1].stamp - c.stamp) * 48 / 2 : 480;
    const auto check = static_cast<size_t>(std::clamp(to_next, 8.0, 480.0));
    std::vector<int16_t> trial(check);
    // Where the recording leaves the speaker as it stands; the change lies
    // before that, by a step's reach at most when the pitches differ much.
    size_t departs = pos;
    {
      pc::SpeakerSynth run = synth;
      int16_t v;
      while (departs < rec.size()) {
        run.Render(&v, 1);
        if (v != rec[departs]) break;
        ++departs;
      }
    }
    int64_t found = -1;
    pc::SpeakerSynth at_p = synth;
    size_t p = pos;
    const size_t from = departs > pos + 480 ? departs - 480 : pos;
    for (int16_t v; p < from; ++p) at_p.Render(&v, 1);
    for (; p <= departs && p + check <= rec.size(); ++p) {
      pc::SpeakerSynth t = at_p;
      if (restart) t.SetPitch(0);
      t.SetPitch(hz);
      t.Render(trial.data(), check);
      if (std::equal(trial.begin(), trial.end(), rec.begin() + static_cast<std::ptrdiff_t>(p))) {
        found = static_cast<int64_t>(p);
        break;
      }
      int16_t v;
      at_p.Render(&v, 1);
    }
    at.push_back(found);
    if (found < 0) break;
    synth = at_p;
    if (restart) synth.SetPitch(0);
    synth.SetPitch(hz);
    restart = false;
    pos = static_cast<size_t>(found);
    pitch = hz;
  }
  at.resize(changes.size(), -1);
  return at;
}

// One sequence of the recording: its tones' lengths against their delays,
// in samples, and how long after each call its tone was heard.
void ReportTones(const char* name, const std::vector<int64_t>& at, const FileWatch& watch,
                 const std::vector<Recorder::Change>& changes, size_t first, size_t last) {
  std::vector<double> lengths, late;
  size_t missing = 0;
  // The changes heard, in order: each tone from its change to the next.
  std::vector<size_t> heard;
  for (size_t i = first; i < last; ++i) {
    if (at[i] == kUnheard) continue;
    if (at[i] < 0) ++missing;
    heard.push_back(i);
  }
  // Beside every tone's start: the first tones after a silence, and every
  // tone less what a device slower than the clock falls behind from its
  // sound's first tone on, as the tones keep their length.
  std::vector<double> first_late, own_late;
  const double behind = std::max(0.0, 1 / watch.Pace() - 1);
  double sound_began = 0;
  for (size_t k = 0; k + 1 < heard.size(); ++k) {
    const size_t i = heard[k], j = heard[k + 1];
    if (changes[i].hz == 0 || at[i] < 0 || at[j] < 0) continue;
    lengths.push_back(static_cast<double>(at[j] - at[i]) - (changes[j].stamp - changes[i].stamp) * 48);
    late.push_back(watch.TimeOf(static_cast<double>(at[i])) - changes[i].made);
    if (k == 0 || changes[heard[k - 1]].hz == 0) {
      sound_began = changes[i].stamp;
      first_late.push_back(late.back());
    }
    own_late.push_back(late.back() - behind * (changes[i].stamp - sound_began));
  }
  const Stats l = Summary(lengths.empty() ? std::vector<double>{0} : lengths);
  const Stats d = Summary(late.empty() ? std::vector<double>{0} : late);
  const Stats f = Summary(first_late.empty() ? std::vector<double>{0} : first_late);
  const Stats o = Summary(own_late.empty() ? std::vector<double>{0} : own_late);
  std::printf(
      "  %-34s %4zu tones: length - nominal (samples) min %+.0f median %+.0f max %+.0f;"
      " start after the call (ms) min %.1f median %.1f max %.1f%s\n",
      name, lengths.size(), l.min, l.median, l.max, d.min, d.median, d.max,
      missing > 0 ? "  (some not found in the recording)" : "");
  std::printf(
      "  %-34s %4zu after a silence: start after the call (ms) median %.1f max %.1f;"
      " every tone less the device's shortfall since its sound began: median %.1f max %.1f\n",
      "", first_late.size(), f.median, f.max, o.median, o.max);
}

// The times (clock ms) at which the recording says keys reached the program.
struct KeyLog {
  double power_on = 0;
  std::vector<double> handed;
  void Line(const std::string& line) {
    std::istringstream words(line);
    std::string kind, look, look_kind;
    double t = 0;
    if (words >> kind >> look >> look_kind >> t && (kind == "key" || kind == "drop")) handed.push_back(power_on + t);
  }
};

// How long keys typed at random moments take to reach the program while it
// does `wait` (which returns once the key has arrived, and takes it).
void KeyLatency(const char* name, Typist& typist, KeyLog& log, const std::function<void()>& wait) {
  std::mt19937 random(7);
  std::vector<double> late;
  for (int i = 0; i < 40; ++i) {
    const size_t before = log.handed.size();
    const auto after_ms = std::uniform_int_distribution<int>(30, 130)(random);
    double sent = 0;
    std::thread typing([&] {
      usleep(static_cast<useconds_t>(after_ms) * 1000);
      sent = typist.Type(XK_a);
    });
    wait();
    typing.join();
    if (log.handed.size() > before) late.push_back(log.handed[before] - sent);
    while (pc::KeyPressed()) pc::ReadKey();
  }
  const Stats l = Summary(late.empty() ? std::vector<double>{0} : late);
  std::printf("  %-30s %2zu keys: median %.2f  max %.2f  min %.2f\n", name, late.size(), l.median, l.max, l.min);
}

void InProcess(const std::string& dir) {
  const std::string audio = dir + "/speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
  FileWatch watch(audio);
  struct Part {
    const char* name;
    size_t first, last;
  };
  std::vector<Part> parts;
  std::vector<Recorder::Change> changes;
  {
    host::SdlHost sdl("PELTRAVONIX timing", "sdl_timing");
    Recorder host(sdl);
    KeyLog keys;
    pc::RecordRun(kEditionName, [&keys](const std::string& line) { keys.Line(line); });
    pc::Boot(host);
    keys.power_on = host.NowMs();  // the run's power-on, a few microseconds before
    int16_t driver = 0, mode = 0;
    pc::InitGraph(driver, mode, "");
    if (pc::GraphResult() != 0) {
      std::printf("no display: run under xvfb-run\n");
      std::exit(1);
    }
    pc::Delay(500);  // the window settles

    std::printf("Delay overshoot past its deadline, beside a bare clock_nanosleep of the same length (ms):\n");
    for (int ms : {1, 2, 10, 70}) {
      const int n = ms <= 2 ? 1000 : ms == 10 ? 300 : 60;
      std::vector<double> over, bare;
      pc::WaitVerticalBlank();  // the program's time starts afresh here
      const double t0 = host.NowMs();
      for (int i = 1; i <= n; ++i) {
        pc::Delay(static_cast<uint16_t>(ms));
        over.push_back(host.NowMs() - (t0 + i * ms));
      }
      for (int i = 0; i < n; ++i) {
        const double b0 = host::sdl::ClockMs();
        const timespec length{0, static_cast<long>(ms) * 1'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &length, nullptr);
        bare.push_back(host::sdl::ClockMs() - b0 - ms);
      }
      const Stats s = Summary(over), b = Summary(bare);
      std::printf("  Delay(%2d) x%4d: median %.3f  max %.3f  min %.3f   bare: median %.3f  max %.3f  min %.3f\n", ms, n,
                  s.median, s.max, s.min, b.median, b.max, b.min);
    }
    {
      // As the computer's aim display: a beep's worth of change drawn
      // before each delay of 2 ms, so that pictures wait to be shown.
      std::vector<double> over;
      pc::WaitVerticalBlank();
      const double t0 = host.NowMs();
      for (int i = 1; i <= 1000; ++i) {
        pc::SetColor(static_cast<uint16_t>(1 + i % 14));
        pc::Line(300, 100, 340, static_cast<int16_t>(100 + i % 40));
        pc::Delay(2);
        over.push_back(host.NowMs() - (t0 + i * 2));
      }
      const Stats s = Summary(over);
      std::printf("  Delay( 2) x1000, a line drawn before each: median %.3f  max %.3f  min %.3f\n", s.median, s.max,
                  s.min);
    }

    // Retrace waits: each must return with its own picture on the screen.
    // A square in the middle of the picture changes colour at every step;
    // the display's middle pixel is read back right after each wait.
    Display* display = XOpenDisplay(nullptr);
    const int screen = DefaultScreen(display);
    const int mx = DisplayWidth(display, screen) / 2, my = DisplayHeight(display, screen) / 2;
    std::vector<double> returns;
    int shown = 0, shown_soon = 0;
    const int waits = 600;
    for (int i = 0; i < waits; ++i) {
      const uint16_t colour = i % 2 == 0 ? 14 : 9;
      pc::SetColor(colour);
      for (int16_t y = 220; y < 260; ++y) pc::Line(300, y, 339, y);
      pc::WaitVerticalBlank();
      returns.push_back(host.NowMs());
      const unsigned long wanted = colour == 14 ? 0xFFFF55u : 0x5555FFu;
      if (MiddlePixel(display, mx, my) == wanted) ++shown;
      usleep(4000);
      if (MiddlePixel(display, mx, my) == wanted) ++shown_soon;
    }
    // The per-frame path, publish and present, with the window at 1x to 4x
    // the picture (as far as the display holds it): a shell's step (a small
    // change) and the whole picture changed (its background colour), each
    // frame a retrace wait.
    std::printf(
        "Per-frame publish and present, processor time per frame (ms), and the wait's return after its"
        " refresh tick (ms):\n");
    const ::Window window = FindWindow(display, "PELTRAVONIX timing");
    XWindowAttributes before{};
    if (window != 0) XGetWindowAttributes(display, window, &before);
    for (int k = 1; k <= 4; ++k) {
      if (window == 0 || 640 * k > DisplayWidth(display, screen) || 480 * k > DisplayHeight(display, screen)) {
        std::printf("  %dx: the display is too small (run with -screen 0 2600x2000x24)\n", k);
        continue;
      }
      XResizeWindow(display, window, static_cast<unsigned>(640 * k), static_cast<unsigned>(480 * k));
      XSync(display, False);
      pc::Delay(500);
      for (bool whole : {false, true}) {
        const double c0 = CpuMs(), w0 = host::sdl::ClockMs();
        const int frames = 240;
        std::vector<double> after;
        for (int i = 0; i < frames; ++i) {
          if (whole) {
            // A new background colour: every pixel of value 0 shows another
            // colour, and the window draws the whole picture anew.
            pc::SetBkColor(static_cast<uint16_t>(1 + i % 2));
          } else {
            pc::SetColor(static_cast<uint16_t>(1 + i % 14));
            pc::Line(static_cast<int16_t>(20 + 2 * i), 300, static_cast<int16_t>(24 + 2 * i), 300);
          }
          pc::WaitVerticalBlank();
          const double now = host.NowMs();
          after.push_back(std::fmod(now, host::kFramePeriodMs));
        }
        const double cpu = (CpuMs() - c0) / frames, wall = (host::sdl::ClockMs() - w0) / frames;
        const Stats a = Summary(after);
        std::printf(
            "  %dx, %s: %.3f ms of processor per frame (%.1f ms a frame); return after the tick: median %.2f"
            "  max %.2f\n",
            k, whole ? "whole picture" : "a small change", cpu, wall, a.median, a.max);
      }
    }
    if (window != 0) {
      XResizeWindow(display, window, static_cast<unsigned>(before.width), static_cast<unsigned>(before.height));
      XSync(display, False);
      pc::Delay(500);
    }
    XCloseDisplay(display);
    std::vector<double> intervals;
    for (size_t i = 1; i < returns.size(); ++i) intervals.push_back(returns[i] - returns[i - 1]);
    const Stats r = Summary(intervals);
    std::printf("Retrace wait, %zu intervals (ms): mean %.4f  spread (sd) %.4f  min %.3f  max %.3f (a frame: %.4f)\n",
                intervals.size(), r.mean, r.spread, r.min, r.max, host::kFramePeriodMs);
    std::printf("  its own picture on the screen when the wait returned: %d of %d waits; 4 ms later: %d\n", shown,
                waits, shown_soon);

    // Keys, with the window focused.
    std::printf("A key typed at the X server until the program has it (ms):\n");
    Typist typist;
    if (window != 0 && typist.Ready()) {
      typist.Focus(window);
      pc::Delay(200);
      KeyLatency("waiting for a key (ReadKey)", typist, keys, [] { pc::ReadKey(); });
      KeyLatency("in delays of 100 ms", typist, keys, [&keys] {
        const size_t had = keys.handed.size();
        while (keys.handed.size() == had) pc::Delay(100);
      });
      KeyLatency("in retrace waits", typist, keys, [&keys] {
        const size_t had = keys.handed.size();
        while (keys.handed.size() == had) pc::WaitVerticalBlank();
      });
    } else {
      std::printf("  no X test extension (libXtst.so.6) or no window\n");
    }

    // Processor use over flight steps alone: a shell put, a flight step's
    // pause, the shell taken away, against the same pauses with no shell.
    std::vector<uint8_t> shell(pc::ImageSize(0, 0, 4, 4));
    pc::GetImage(300, 220, 304, 224, shell.data());
    const auto steps = [&](bool draw) {
      const double c0 = CpuMs(), w0 = host::sdl::ClockMs();
      for (int i = 0; i < 300; ++i) {
        const auto x = static_cast<int16_t>(20 + 2 * i), y = static_cast<int16_t>(400 - i);
        if (draw) pc::PutImage(x, y, shell.data(), pc::XorPut);
        PaceFlightStep();
        if (draw) pc::PutImage(x, y, shell.data(), pc::XorPut);
      }
      return 100 * (CpuMs() - c0) / (host::sdl::ClockMs() - w0);
    };
    const double flying = steps(true), pausing = steps(false);
    std::printf("Processor use over 300 flight steps: %.2f %% of a core; the same pauses without a shell %.2f %%\n",
                flying, pausing);

    // Sounds, recorded: the computer's aim display (a beep each 10 ms and
    // 2 ms step), the title tune, single beeps after silences, the exit
    // tune in text mode as on the way out.
    pc::Delay(300);
    size_t first = host.changes.size();
    for (int i = 0; i < 40; ++i) {
      Beep(static_cast<uint16_t>(900 - 5 * i));
      pc::Delay(i < 20 ? 10 : 2);
    }
    parts.push_back({"aim display (beeps 10 and 2 ms apart)", first, host.changes.size()});
    pc::Delay(300);
    first = host.changes.size();
    for (int i = 0; i < 3; ++i) {
      TitleTune();
      pc::Delay(300);
    }
    parts.push_back({"title tune, three times", first, host.changes.size()});
    first = host.changes.size();
    for (int i = 0; i < 6; ++i) {
      pc::Delay(i % 2 == 0 ? 400 : 1500);
      Beep(900);
    }
    parts.push_back({"single beeps after 0.4 s and 1.5 s", first, host.changes.size()});
    pc::Delay(300);
    pc::CloseGraph();
    first = host.changes.size();
    ExitTune();
    parts.push_back({"exit tune", first, host.changes.size()});
    pc::Delay(300);
    pc::PowerOff();
    changes = host.changes;
  }
  watch.Stop();
  watch.Fit();
  const std::vector<int16_t>& rec = watch.Samples();
  std::printf("Recorded sound: %zu samples at 48 kHz; the disk device plays at %.4f of the clock's pace\n", rec.size(),
              watch.Pace());
  const std::vector<int64_t> at = FindChanges(rec, changes);
  for (const Part& part : parts) ReportTones(part.name, at, watch, changes, part.first, part.last);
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

// The process's threads by name, e.g. "3: peltravonix-1.0 x2, SDLAudioP2".
std::string Threads(pid_t pid) {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string list = std::to_string(names.size()) + ":";
  for (size_t i = 0; i < names.size();) {
    size_t j = i;
    while (j < names.size() && names[j] == names[i]) ++j;
    list += (i == 0 ? " " : ", ") + names[i] + (j - i > 1 ? " x" + std::to_string(j - i) : "");
    i = j;
  }
  return list;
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
  std::printf("  first picture on the screen after the start, 5 runs (ms): median %.1f  max %.1f  min %.1f\n", f.median,
              f.max, f.min);

  double first = 0;
  const pid_t pid = StartGame(game, dir, display, &first);
  usleep(300'000);
  std::printf("  threads during the title tune: %s\n", Threads(pid).c_str());
  usleep(2'700'000);  // the title tune, into the animation
  std::printf("  title animation, 5 s: %.2f %% of a core\n", CpuPercent(pid, 5, 0, nullptr));
  Xdotool("search --name PELTRAVONIX windowfocus");
  Xdotool("key x");  // ends the title; the menu ignores it and waits
  usleep(1'000'000);
  std::printf("  menu, waiting for a key, 10 s: %.2f %% of a core\n", CpuPercent(pid, 10, 0, nullptr));
  std::printf("  resident at the menu:%s\n", ProcStatus(pid, "VmRSS").c_str());
  std::printf("  threads at the menu, silent for 10 s: %s\n", Threads(pid).c_str());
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
  // The game is started from the scratch folder: a relative path is taken
  // from where the benchmark was started.
  if (argc > 1) WholeGame(std::filesystem::absolute(argv[1]).string(), dir);
  return 0;
}
