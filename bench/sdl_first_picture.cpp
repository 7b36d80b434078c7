// The game's first picture on the desktop against the smallest SDL program
// that opens the same window and draws one picture (sdl_minimal, built
// beside this tool):
//
//   build/bench/sdl_first_picture build/host/sdl/peltravonix-1.01 [STARTS]   (STARTS: 20 each)
//
// Each start is cold: a new process on an X server of its own (Xvfb,
// 1920x1080, started for it and stopped after it), the two programs taking
// turns, after one start of each that is not counted (the disk's caches
// warm). Measured from the moment the process is spawned: when its window is
// mapped (the X server's MapNotify on the root window) and when the light
// blue of the title (the minimal program's fill) stands in the middle of the
// screen, read back from the server every quarter of a millisecond. Prints
// the medians, their ratios, and the picture's time after the mapping.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "sdl_first_picture: %s\n", why.c_str());
  std::exit(1);
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER") vars.push_back(var);
  }
  std::vector<char*> envp;
  for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, keep_fd);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) Fail("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An X server of its own: its process and display name.
struct Server {
  pid_t pid;
  std::string display;
};

Server StartServer() {
  int fds[2];
  if (pipe(fds) != 0) Fail("no pipe");
  const pid_t pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                           "-nolisten", "tcp", "-noreset"},
                          {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c = 0;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) Fail("Xvfb did not start");
  return {pid, ":" + number};
}

unsigned long PixelAt(Display* display, Window root, int x, int y) {
  XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
  if (image != nullptr) XDestroyImage(image);
  return pixel;
}

struct Start {
  double mapped, picture;
};

// One cold start of `program`: when its window was mapped and when its
// picture stood on the screen, in ms after the spawn.
Start ColdStart(const std::string& program) {
  const Server server = StartServer();
  Display* display = XOpenDisplay(server.display.c_str());
  if (display == nullptr) Fail("cannot open " + server.display);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
  const int y = DisplayHeight(display, DefaultScreen(display)) / 2 - 8;
  const double spawned = NowMs();
  const pid_t pid = Spawn({program}, {"DISPLAY=" + server.display});
  Start start{-1, -1};
  while (start.picture < 0 && NowMs() - spawned < 10'000) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && start.mapped < 0) start.mapped = NowMs() - spawned;
    }
    if (PixelAt(display, root, x, y) == 0x5555FF) start.picture = NowMs() - spawned;
    usleep(250);
  }
  if (start.mapped < 0) start.mapped = start.picture;  // mapped and drawn between two looks
  End(pid);
  XCloseDisplay(display);
  End(server.pid);
  if (start.picture < 0) Fail(program + " showed no light blue within 10 s");
  return start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Runs {
  std::vector<double> mapped, picture, after_map;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s GAME [STARTS]\n", argv[0]);
    return 64;
  }
  const std::string game = std::filesystem::absolute(argv[1]).string();
  const std::string minimal = (std::filesystem::absolute(argv[0]).parent_path() / "sdl_minimal").string();
  const int starts = argc > 2 ? std::atoi(argv[2]) : 20;
  // Both started in a scratch folder, as the game may make files where it runs.
  char scratch[] = "/tmp/sdl_first_picture.XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) Fail("no scratch folder");
  ColdStart(game);
  ColdStart(minimal);
  Runs runs[2];
  const std::string* programs[2] = {&game, &minimal};
  for (int i = 0; i < starts; ++i) {
    for (int j = 0; j < 2; ++j) {
      const int which = i % 2 == 0 ? j : 1 - j;
      const Start s = ColdStart(*programs[which]);
      runs[which].mapped.push_back(s.mapped);
      runs[which].picture.push_back(s.picture);
      runs[which].after_map.push_back(s.picture - s.mapped);
    }
  }
  std::printf("Cold starts, %d of each in turns, medians (ms after the spawn):\n", starts);
  std::printf("  %-8s %8s %8s %14s\n", "", "mapped", "picture", "after mapping");
  const char* names[2] = {"game", "minimal"};
  for (int w = 0; w < 2; ++w) {
    std::printf("  %-8s %8.1f %8.1f %14.1f\n", names[w], Median(runs[w].mapped), Median(runs[w].picture),
                Median(runs[w].after_map));
  }
  std::printf("  %-8s %8.2f %8.2f %14.2f\n", "ratio", Median(runs[0].mapped) / Median(runs[1].mapped),
              Median(runs[0].picture) / Median(runs[1].picture), Median(runs[0].after_map) / Median(runs[1].after_map));
  std::filesystem::remove_all(scratch);
  return 0;
}
