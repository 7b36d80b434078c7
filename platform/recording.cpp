// Recording a run as its seed and keys at their looks, and playing it back.
#include "platform/recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <utility>

#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {

constexpr std::string_view kMagic = "PELTRAVONIX recording ";
constexpr const char* kLookNames[] = {"wait", "poll", "delay", "retrace"};
constexpr const char* kEventNames[] = {"key", "drop", "quit"};
constexpr KeyStroke kEsc{27, 1};

// What the next run is to do, set before power-on.
std::function<void(const std::string&)> g_next_writer;
std::string g_next_edition;
std::optional<Recording> g_next_playback;
std::function<void(uint64_t)> g_next_at_key_wait;

// The run under way.
std::function<void(const std::string&)> g_writer;
std::optional<Recording> g_playback;
std::function<void(uint64_t)> g_at_key_wait;
size_t g_next_event = 0;
std::optional<std::string> g_mismatch;
double g_power_on = 0;
uint64_t g_look = 0;
LookKind g_look_kind = LookKind::KeyWait;

double SincePowerOn() { return detail::CurrentHost().NowMs() - g_power_on; }

void Write(const RecordedEvent& event) {
  if (g_writer) g_writer(RecordingLine(event));
}

void Mismatch(const std::string& what) {
  if (!g_mismatch) g_mismatch = "look " + std::to_string(g_look) + ": " + what;
}

// The recorded events of the current look enter, in their order.
void EnterDueEvents() {
  const std::vector<RecordedEvent>& events = g_playback->events;
  for (; g_next_event < events.size() && events[g_next_event].look == g_look; ++g_next_event) {
    const RecordedEvent& event = events[g_next_event];
    if (event.look_kind != g_look_kind) {
      Mismatch(std::string("the program is at a ") + kLookNames[static_cast<int>(g_look_kind)] + ", recorded at a " +
               kLookNames[static_cast<int>(event.look_kind)]);
    }
    if (event.kind == RecordedEvent::Quit) {
      RequestQuit();
      continue;
    }
    const bool kept = detail::PushKey(event.key);
    if (kept != (event.kind == RecordedEvent::Key)) {
      Mismatch(kept ? "a key recorded as dropped was kept" : "a key recorded as kept was dropped");
    }
  }
}

// Where the standard library has no floating-point to_chars and from_chars
// (emscripten's, for the web build), times go through printf and strtod.
#if defined(__cpp_lib_to_chars)
constexpr bool kFloatCharconv = true;
#else
constexpr bool kFloatCharconv = false;
#endif

template <typename Number>
bool ParseNumber(std::string_view text, Number& n) {
  if constexpr (std::is_floating_point_v<Number> && !kFloatCharconv) {
    // As from_chars reads it: no blanks or plus sign in front, no hexadecimal.
    const std::string s(text);
    if (s.empty() || s[0] == '+' || std::isspace(static_cast<unsigned char>(s[0])) ||
        s.find_first_of("xX") != std::string::npos) {
      return false;
    }
    char* end = nullptr;
    errno = 0;
    n = std::strtod(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size();
  } else {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size();
  }
}

// The fewest digits that read back as the same number.
std::string ShortestText(double v) {
  char t[32];
#if defined(__cpp_lib_to_chars)
  const auto written = std::to_chars(t, t + sizeof t, v);
  return std::string(t, written.ptr);
#else
  for (int precision = 1;; ++precision) {
    std::snprintf(t, sizeof t, "%.*g", precision, v);
    if (precision >= 17 || std::strtod(t, nullptr) == v) return t;
  }
#endif
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t space = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

}  // namespace

// The time is written in the fewest digits that read back as the same number.
std::string RecordingLine(const RecordedEvent& event) {
  std::string text(kEventNames[event.kind]);
  for (const std::string& word : {std::to_string(event.look),
                                  std::string(kLookNames[static_cast<int>(event.look_kind)]), ShortestText(event.t)}) {
    text += ' ';
    text += word;
  }
  if (event.kind != RecordedEvent::Quit) {
    for (const int value : {int{event.key.ch}, int{event.key.scan}}) {
      text += ' ';
      text += std::to_string(value);
    }
  }
  text += '\n';
  return text;
}

Recording ParseRecording(std::string_view text, std::string_view edition) {
  Recording recording;
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // a line whose write was cut short
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || !lines[0].starts_with(kMagic)) throw RecordingError("not a PELTRAVONIX recording");
  const std::string_view version = lines[0].substr(kMagic.size());
  if (int v = 0; !ParseNumber(version, v) || v != kRecordingVersion) {
    throw RecordingError("a recording of version " + std::string(version) + "; this program plays version " +
                         std::to_string(kRecordingVersion));
  }
  if (lines.size() < 2 || !lines[1].starts_with("edition ")) throw RecordingError("line 2: no edition");
  recording.edition = std::string(lines[1].substr(8));
  if (recording.edition != edition) {
    throw RecordingError("recorded by edition " + recording.edition + "; this is edition " + std::string(edition));
  }
  if (lines.size() < 3 || !lines[2].starts_with("seed ") || !ParseNumber(lines[2].substr(5), recording.seed)) {
    throw RecordingError("line 3: no seed");
  }
  uint64_t last_look = 1;
  double last_t = 0;
  for (size_t i = 3; i < lines.size(); ++i) {
    const std::vector<std::string_view> words = Words(lines[i]);
    RecordedEvent event{};
    bool good = false;
    for (int k = 0; k < 3; ++k) {
      if (words[0] == kEventNames[k]) event.kind = static_cast<RecordedEvent::Kind>(k), good = true;
    }
    good = good && words.size() == (event.kind == RecordedEvent::Quit ? 4u : 6u);
    bool kind_known = false;
    for (int k = 0; good && k < 4; ++k) {
      if (words[2] == kLookNames[k]) event.look_kind = static_cast<LookKind>(k), kind_known = true;
    }
    good = good && kind_known && ParseNumber(words[1], event.look) && event.look > 0 &&
           ParseNumber(words[3], event.t) && std::isfinite(event.t);
    if (good && event.kind != RecordedEvent::Quit) {
      good = ParseNumber(words[4], event.key.ch) && ParseNumber(words[5], event.key.scan);
    }
    if (!good) throw RecordingError("line " + std::to_string(i + 1) + ": not an event: " + std::string(lines[i]));
    if (event.look < last_look || event.t < last_t) {
      throw RecordingError("line " + std::to_string(i + 1) +
                           ": out of order (an earlier look or time than the line before)");
    }
    last_look = event.look;
    last_t = event.t;
    recording.events.push_back(event);
  }
  return recording;
}

Recording LoadRecording(const std::string& path, std::string_view edition) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError("cannot read " + path + ": " + std::strerror(errno));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw RecordingError("cannot read " + path + ": not a file");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw RecordingError("cannot read " + path + ": " + std::strerror(errno));
  try {
    return ParseRecording(text, edition);
  } catch (const RecordingError& e) {
    throw RecordingError(path + ": " + e.what());
  }
}

void RecordRun(std::string_view edition, std::function<void(const std::string&)> write) {
  g_next_edition = edition;
  g_next_writer = std::move(write);
}

void PlayBackRun(Recording recording, std::function<void(uint64_t look)> at_key_wait) {
  g_next_playback = std::move(recording);
  g_next_at_key_wait = std::move(at_key_wait);
}

std::optional<std::string> PlaybackMismatch() { return g_mismatch; }

namespace detail {

void StartRun() {
  g_writer = std::exchange(g_next_writer, {});
  g_playback = std::exchange(g_next_playback, std::nullopt);
  g_at_key_wait = std::exchange(g_next_at_key_wait, {});
  g_next_event = 0;
  g_mismatch.reset();
  g_power_on = CurrentHost().NowMs();
  g_look = 0;
  g_look_kind = LookKind::KeyWait;
  if (g_writer) {
    g_writer(std::string(kMagic) + std::to_string(kRecordingVersion) + "\n");
    g_writer("edition " + g_next_edition + "\n");
  }
}

void EndRun() {
  if (g_playback && g_next_event < g_playback->events.size()) {
    Mismatch("the program ended before look " + std::to_string(g_playback->events[g_next_event].look) +
             " of the recording");
  }
  g_writer = {};
  g_playback.reset();
  g_at_key_wait = {};
}

uint32_t SeedTaken(uint32_t clock_seed) {
  if (g_playback) return g_playback->seed;
  if (g_writer) g_writer("seed " + std::to_string(clock_seed) + "\n");
  return clock_seed;
}

void BeginLook(LookKind kind) {
  ++g_look;
  g_look_kind = kind;
  if (!g_playback || kind != LookKind::KeyWait) return;
  const std::vector<RecordedEvent>& events = g_playback->events;
  if (g_next_event >= events.size() || events[g_next_event].look != g_look) return;
  if (g_at_key_wait) g_at_key_wait(g_look);
  const double due = g_power_on + events[g_next_event].t;
  if (CurrentHost().NowMs() < due) CurrentHost().SleepUntilMs(due);
  EnterDueEvents();
}

void EndLook() {
  if (g_playback) EnterDueEvents();
}

void KeyFromHost(KeyStroke key) {
  if (g_playback) {
    if (key == kEsc) RequestQuit();
    return;
  }
  const bool kept = PushKey(key);
  Write({kept ? RecordedEvent::Key : RecordedEvent::Drop, g_look, g_look_kind, SincePowerOn(), key});
}

void QuitFromHost() { Write({RecordedEvent::Quit, g_look, g_look_kind, SincePowerOn(), {}}); }

}  // namespace detail
}  // namespace pc
