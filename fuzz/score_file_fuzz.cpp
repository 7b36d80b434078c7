// Any bytes as the score file "wyniki.ini": the run time's reader must give
// the lines its reading rules give, each line must count what the conversion
// rule says, the table must end with the 100 highest values (the empty
// entries of a short file counting 0), all in memory bounded by the table,
// and a score appended must follow the appending rule. The expectations are
// worked out here on their own, from the rules.
//
// Then the same append again with one of its writes or truncations failing,
// the input's last byte choosing which one and how (an error, or a write
// that takes only part of its bytes as on a full disk): the program must stop
// with the run-time error for it and the file must hold exactly the bytes it
// had. The failure comes through the linker: the fuzzer is linked with
// --wrap=write and --wrap=ftruncate, so the run time's calls land in
// __wrap_write and __wrap_ftruncate below.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/globals.h"
#include "game/scores/scores.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "platform/textfile.h"

extern "C" ssize_t __real_write(int fd, const void* p, size_t n);
extern "C" int __real_ftruncate(int fd, off_t length);

namespace {

// The failure to inject: the call (counting writes and truncations from the
// moment it is armed) that fails, and how.
enum class How { NoSpace, IoError, TooBig, Short };
struct Injection {
  bool armed = false;
  int calls = 0;     // calls seen since armed
  int fail_at = -1;  // the call that fails
  How how = How::NoSpace;
  bool fired = false;
} g_inject;

// True when this call is the one that fails; errno is set for it.
bool Fails() {
  if (!g_inject.armed || g_inject.calls++ != g_inject.fail_at) return false;
  g_inject.fired = true;
  errno = g_inject.how == How::NoSpace ? ENOSPC : g_inject.how == How::IoError ? EIO : EFBIG;
  return true;
}

}  // namespace

// A short write is a disk that fills: the write for the rest that follows
// it fails.
extern "C" ssize_t __wrap_write(int fd, const void* p, size_t n) {
  if (!Fails()) return __real_write(fd, p, n);
  if (g_inject.how != How::Short || n < 2) return -1;
  g_inject.how = How::NoSpace;
  g_inject.fail_at = g_inject.calls;
  return __real_write(fd, p, n / 2);
}

extern "C" int __wrap_ftruncate(int fd, off_t length) { return Fails() ? -1 : __real_ftruncate(fd, length); }

namespace {

// A machine with no display: the clock stands still and a key is there
// whenever the program looks for one.
class NullHost : public host::Host {
 public:
  uint32_t ClockSeed() override { return 1; }
  double NowMs() override { return 0; }
  bool OpenDisplay() override { return false; }
  void CloseDisplay() override {}
  void ShowPicture(const uint8_t*, uint8_t, const host::PictureChange&) override {}
  void ShowText(const host::TextScreen&) override {}
  void SleepUntilMs(double) override {}
  void WaitVerticalBlank() override {}
  void PollKeys() override { pc::PressKey({'a', 30}); }
  void WaitForKeys() override { pc::PressKey({'a', 30}); }
  void StallUntilMs(double, const std::string&) override {}
  void Speaker(double, double) override {}
  void End(const host::TextScreen&, const std::string&) override {}
};

const char* const kFile = "wyniki.ini";
char g_dir[] = "/tmp/peltravonix-fuzz-XXXXXX";
// The folder the game works in for each input, and the one the fuzzer was
// started in, where its relative corpus and artifact paths point: the game
// runs in the first only while an input is tried.
int g_work_fd = -1;
int g_home_fd = -1;

void GoHome() {
  if (g_home_fd >= 0) (void)!::fchdir(g_home_fd);
}

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  GoHome();
  std::fprintf(stderr, "score file fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// A line ends at CR, and an LF right behind that CR belongs to the line end;
// a Ctrl-Z ends the text; a line keeps its first 255 characters.
std::vector<std::string> ExpectedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1a') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1a') {
      if (line.size() < 255) line += bytes[i];
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

bool AllOf(std::string_view s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

// Blanks, a sign, decimal digits or "$" and hexadecimal digits to the end;
// a decimal number within the signed 32 bits, a hexadecimal one within 32
// bits; its low 16 bits as a signed number. Otherwise 0.
int16_t ExpectedValue(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  int64_t sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s[0] == '-' ? -1 : 1;
    s.remove_prefix(1);
  }
  const bool hex = !s.empty() && s[0] == '$';
  if (hex) s.remove_prefix(1);
  if (!AllOf(s, hex ? "0123456789ABCDEFabcdef" : "0123456789")) return 0;
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size() - 1));
  if (s.size() > (hex ? 8u : 10u)) return 0;
  const int64_t magnitude = std::strtoll(std::string(s).c_str(), nullptr, hex ? 16 : 10);
  if (!hex && (sign > 0 ? magnitude > 2147483647LL : magnitude > 2147483648LL)) return 0;
  const uint64_t bits = static_cast<uint64_t>(sign * magnitude);
  return static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
}

// A Ctrl-Z in the last 128 bytes cuts the file there; the new line follows
// on a line of its own (CR LF first unless the text before ends with CR or
// CR LF).
std::string ExpectedAppended(std::string_view bytes, int16_t score) {
  const size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const size_t z = bytes.find('\x1a', from);
  std::string out(bytes.substr(0, z == std::string_view::npos ? bytes.size() : z));
  if (!out.empty() && out.back() != '\r' && !(out.size() >= 2 && out.substr(out.size() - 2) == "\r\n")) out += "\r\n";
  return out + std::to_string(score) + "\r\n";
}

void WriteFile(std::string_view bytes) {
  const int fd = ::open(kFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0)
    Fail("writing the file");
}

std::string FileBytes() {
  std::string bytes;
  const int fd = ::open(kFile, O_RDONLY);
  if (fd < 0) Fail("reading the file back");
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The game binds the score file by its name in the current directory.
  g_home_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_home_fd < 0 || ::mkdtemp(g_dir) == nullptr) Fail("making a directory to work in");
  g_work_fd = ::open(g_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_work_fd < 0) Fail("making a directory to work in");
  std::atexit([] {
    ::unlinkat(g_work_fd, kFile, 0);
    ::rmdir(g_dir);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (::fchdir(g_work_fd) != 0) Fail("entering the directory to work in");
  WriteFile(bytes);
  NullHost host;
  int16_t score = 0;
  const int code = pc::Run(host, [bytes, &score] {
    ResetGlobals();

    // The reader.
    const std::vector<std::string> expected = ExpectedLines(bytes);
    std::vector<std::string> read;
    pc::TextFile f;
    pc::Assign(f, kFile);
    pc::Reset(f);
    while (!pc::Eof(f)) {
      std::string line;
      pc::ReadLn(f, line);
      if (line.size() > 255) Fail("a line longer than 255", line);
      if (read.size() >= expected.size()) Fail("more lines than the file has", line);
      read.push_back(std::move(line));
    }
    pc::Close(f);
    if (read != expected) Fail("lines differ from the reading rules", bytes);

    // The conversion, of every line and of the whole input as one text.
    std::vector<int16_t> values;
    for (const std::string& line : read) {
      values.push_back(ScoreTextValue(line));
      if (values.back() != ExpectedValue(line)) Fail("value differs from the conversion rule", line);
    }
    if (ScoreTextValue(bytes) != ExpectedValue(bytes)) Fail("value differs from the conversion rule", bytes);

    // The table: the 100 highest values, a short file's missing lines 0.
    while (values.size() < 100) values.push_back(0);
    std::sort(values.begin(), values.end(), std::greater<>());
    pc::Assign(ScoreFile, kFile);
    ShowHighScores();
    for (int i = 1; i <= 100; ++i)
      if (ScoreLines[i] != pc::Str(values[static_cast<size_t>(i - 1)])) Fail("table entry wrong", ScoreLines[i]);
    if (TableRow != 101) Fail("TableRow not 101");

    // A game's score appended, written out as the file is closed.
    Score = values.front();
    score = Score;
    AppendScore();
    pc::Close(ScoreFile);
    if (FileBytes() != ExpectedAppended(bytes, Score)) Fail("appended file differs from the appending rule", bytes);
  });
  if (code != 0) Fail("the program stopped with a run-time error");

  // The append once more, one of its writes or truncations failing.
  WriteFile(bytes);
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  g_inject = Injection{};
  g_inject.fail_at = choice % 3;
  g_inject.how = static_cast<How>((choice / 3) % 4);
  // The run time's plain-words line about the failure goes nowhere.
  const int saved_stderr = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 2);
  ::close(null);
  const int failed = pc::Run(host, [score] {
    ResetGlobals();
    Score = score;
    g_inject.armed = true;
    AppendScore();
    pc::Close(ScoreFile);
  });
  g_inject.armed = false;
  ::dup2(saved_stderr, 2);
  ::close(saved_stderr);
  if (!g_inject.fired) {
    if (failed != 0) Fail("the program stopped with a run-time error");
    if (FileBytes() != ExpectedAppended(bytes, score)) Fail("appended file differs from the appending rule", bytes);
  } else {
    const int expected = g_inject.how == How::IoError ? EIO : 101;
    if (failed != expected) Fail("a failed write did not stop with its run-time error", std::to_string(failed));
    if (FileBytes() != bytes) Fail("the file is not as it was after a failed write", bytes);
  }
  GoHome();
  return 0;
}
