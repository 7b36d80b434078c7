// What the fuzzers that run the whole program on the headless host share: a
// folder of their own to run it in, with a score file of three stored games,
// and the rules every run keeps, whatever its input: the program ends with
// one of its own exit codes (0, 1, the host's 124 and 125, or a run-time
// error it reports), and the score file keeps its bytes at its start, with
// nothing behind them but stored scores.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "game/main.h"
#include "host/headless/headless.h"

namespace whole_program {

inline const char* const kFile = "wyniki.ini";
// Three games stored, the last without its line end: a new score must start
// a line of its own behind it.
inline const std::string_view kStored = "5\r\n12\r\n7";

inline char g_dir[] = "/tmp/peltravonix-fuzz-run-XXXXXX";
inline const char* g_fuzzer = "";
inline int g_work_fd = -1;
inline int g_home_fd = -1;

// Back to the folder the fuzzer was started in, where its corpus and
// artifact paths point.
inline void GoHome() {
  if (g_home_fd >= 0) (void)!::fchdir(g_home_fd);
}

[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
  GoHome();
  std::fprintf(stderr, "%s fuzz: %s: \"%.*s\"\n", g_fuzzer, what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Makes the folder to run in, removed when the fuzzer ends.
inline void Initialize(const char* fuzzer) {
  g_fuzzer = fuzzer;
  g_home_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_home_fd < 0 || ::mkdtemp(g_dir) == nullptr) Fail("making a directory to work in", g_dir);
  g_work_fd = ::open(g_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_work_fd < 0) Fail("making a directory to work in", g_dir);
  std::atexit([] {
    ::unlinkat(g_work_fd, kFile, 0);
    ::rmdir(g_dir);
  });
}

inline std::string FileBytes() {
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
inline bool OnlyScoresBehind(std::string_view rest) {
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

// Runs the program in the fuzzer's folder with the stored score file, and
// holds the run to the rules; `input` names the input in a failure.
inline void RunAndCheck(const host::HeadlessOptions& options, const std::string& input) {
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
    Fail("an exit code the program does not give", std::to_string(code) + " after " + input);
  }
  GoHome();
}

}  // namespace whole_program
