// Any bytes as keys typed into the whole program on the headless host, with a
// fixed seed and the host's time limit: each byte is one of the keys the game
// answers to (and some it ignores), or a pause before the next. Whatever is
// typed, the program ends with one of its own exit codes (0, 1, the host's
// 124 and 125, or a run-time error it reports), and the score file it found
// keeps its bytes at its start, with nothing behind them but stored scores.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "game/main.h"
#include "host/headless/headless.h"

namespace {

const char* const kFile = "wyniki.ini";
// Three games stored, the last without its line end: a new score must start
// a line of its own behind it.
const std::string_view kStored = "5\r\n12\r\n7";
// Machine time for one run (ms): enough for the title, a menu and a whole
// game with its pauses.
constexpr double kLimitMs = 120000;

const char* const kKeys[32] = {
    "s",      "k",      "x",     "1",       "2",       "3",     "a",     "n",       "t",        "q",       "y",
    "0",      "9",      "z",     "<space>", "<enter>", "<esc>", "<up>",  "<down>",  "<left>",   "<right>", "<pgup>",
    "<pgdn>", "<home>", "<end>", "<f1>",    "<tab>",   "<bs>",  "<del>", "<alt-x>", "<ctrl-c>", "<ins>",
};

char g_dir[] = "/tmp/peltravonix-keys-fuzz-XXXXXX";
int g_work_fd = -1;
int g_home_fd = -1;

void GoHome() {
  if (g_home_fd >= 0) (void)!::fchdir(g_home_fd);
}

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  GoHome();
  std::fprintf(stderr, "game keys fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string FileBytes() {
  std::string bytes;
  const int fd = ::open(kFile, O_RDONLY);
  if (fd < 0) Fail("reading the score file back", kFile);
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return bytes;
}

// Behind the stored bytes: nothing, or a line end and then whole lines of
// decimal digits, each ended by CR LF.
bool OnlyScoresBehind(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.substr(0, 2) != "\r\n") return false;
  rest.remove_prefix(2);
  if (rest.empty()) return false;
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    if (end == 0 || end == std::string_view::npos) return false;
    if (rest.substr(0, end).find_first_not_of("0123456789") != std::string_view::npos) return false;
    rest.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_home_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_home_fd < 0 || ::mkdtemp(g_dir) == nullptr) Fail("making a directory to work in", g_dir);
  g_work_fd = ::open(g_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_work_fd < 0) Fail("making a directory to work in", g_dir);
  std::atexit([] {
    ::unlinkat(g_work_fd, kFile, 0);
    ::rmdir(g_dir);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::HeadlessOptions options;
  options.seed = 1;
  options.limit_ms = kLimitMs;
  for (size_t i = 0; i < size; ++i) {
    // The top 32 values hold the next key back by 0.25 s to 8 s.
    options.keys += data[i] >= 224 ? "<wait:" + std::to_string((data[i] - 223) * 250) + ">" : kKeys[data[i] % 32];
    options.keys += ' ';
  }

  if (::fchdir(g_work_fd) != 0) Fail("entering the directory to work in", g_dir);
  {
    const int fd = ::open(kFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, kStored.data(), kStored.size()) != static_cast<ssize_t>(kStored.size()) ||
        ::close(fd) != 0)
      Fail("writing the score file", kFile);
  }
  const host::HeadlessRun run = host::RunHeadless(options, RunProgram);

  const std::string file = FileBytes();
  if (file.substr(0, kStored.size()) != kStored) Fail("the stored lines are not kept", file);
  if (!OnlyScoresBehind(std::string_view(file).substr(kStored.size())))
    Fail("not only scores behind the stored lines", file);

  // The run time's errors that a score file or the heap can give.
  static const std::set<int> kRunTimeErrors = {2, 5, 101, 102, 103, 104, 105, 203, 204};
  const int code = run.exit_code;
  if (kRunTimeErrors.count(code) != 0) {
    char report[32];
    std::snprintf(report, sizeof report, "Runtime error %03d at ", code);
    if (run.output.find(report) == std::string::npos) Fail("a run-time error exit without its report", run.output);
  } else if (code != 0 && code != 1 && code != host::kLimitReached && code != host::kNoKeysLeft) {
    Fail("an exit code the program does not give", std::to_string(code) + " after " + options.keys);
  }
  GoHome();
  return 0;
}
