// The recording's file: its lines written and read back.
#include "platform/recording_format.h"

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

namespace pc {
namespace {

constexpr const char* kLookNames[] = {"wait", "poll", "delay", "retrace"};
constexpr const char* kEventNames[] = {"key", "drop", "quit"};
// The most of a text from the file that a message quotes.
constexpr size_t kExcerptBytes = 64;

// The most looks a game can have made by a time. A delay moves the
// program's time on by a millisecond at least, and the clock is past it when
// the delay ends; a retrace wait ends at a display's refresh, of 1000 Hz at
// most; a wait for a key ends with a key or a request to leave, which the
// recording holds; and at most two polls of an empty keyboard come between
// two of the others. So the look under way at t ms since power-on, with n
// events recorded before it, is at most 3 * (2 * t + n + 1), and a little
// more is allowed for where each count begins.
bool Reachable(uint64_t look, double t_ms, size_t events) {
  return static_cast<double>(look) <= 3 * (2 * t_ms + static_cast<double>(events) + 2);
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

// Text from the file as a message quotes it: its first kExcerptBytes, and
// its length when it is longer. Every byte that is not printable ASCII (a
// control byte, the escape that starts a terminal's sequences, a byte of
// another encoding) and the backslash are written as \xHH, so nothing of the
// file reaches the terminal raw.
std::string Excerpt(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, kExcerptBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  if (text.size() > kExcerptBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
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

const char* LookName(LookKind kind) { return kLookNames[static_cast<int>(kind)]; }

std::string FormatLine() { return std::string(kRecordingStart) + std::to_string(kRecordingVersion) + "\n"; }

std::string EditionLine(std::string_view edition) { return "edition " + std::string(edition) + "\n"; }

std::string SeedLine(uint32_t seed) { return "seed " + std::to_string(seed) + "\n"; }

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
  // A line ends at LF; a CR before it belongs to the line end, as in a file
  // that passed through a system whose lines end in CR LF.
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // a line whose write was cut short
    const size_t cr = end > start && text[end - 1] == '\r' ? 1 : 0;
    lines.push_back(text.substr(start, end - start - cr));
    start = end + 1;
  }
  if (lines.empty() || !lines[0].starts_with(kRecordingStart)) {
    throw RecordingError(RecordingError::NotARecording, "not a PELTRAVONIX recording");
  }
  const std::string_view version = lines[0].substr(kRecordingStart.size());
  if (int v = 0; !ParseNumber(version, v) || v != kRecordingVersion) {
    throw RecordingError(RecordingError::OtherVersion, "a recording of version " + Excerpt(version) +
                                                           "; this program plays version " +
                                                           std::to_string(kRecordingVersion));
  }
  if (lines.size() < 2 || !lines[1].starts_with("edition ")) {
    throw RecordingError(RecordingError::Damaged, "line 2: no edition");
  }
  recording.edition = std::string(lines[1].substr(8));
  if (recording.edition != edition) {
    throw RecordingError(RecordingError::OtherEdition, "recorded by edition " + Excerpt(recording.edition) +
                                                           "; this is edition " + std::string(edition));
  }
  if (lines.size() < 3 || !lines[2].starts_with("seed ") || !ParseNumber(lines[2].substr(5), recording.seed)) {
    throw RecordingError(RecordingError::Damaged, "line 3: no seed");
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
    if (!good) {
      throw RecordingError(RecordingError::Damaged,
                           "line " + std::to_string(i + 1) + ": not an event: " + Excerpt(lines[i]));
    }
    if (event.look < last_look || event.t < last_t) {
      throw RecordingError(
          RecordingError::Damaged,
          "line " + std::to_string(i + 1) + ": out of order (an earlier look or time than the line before)");
    }
    if (!Reachable(event.look, event.t, recording.events.size())) {
      throw RecordingError(RecordingError::Damaged, "line " + std::to_string(i + 1) + ": look " +
                                                        std::to_string(event.look) + " at " + ShortestText(event.t) +
                                                        " ms: more looks than a game makes in that time");
    }
    last_look = event.look;
    last_t = event.t;
    recording.events.push_back(event);
  }
  return recording;
}

// What is no regular file (a pipe, a device, a folder, or a link to one) is
// refused before it is opened: opening a pipe for reading waits for a
// writer, and a device may never end.
Recording LoadRecording(const std::string& path, std::string_view edition) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw RecordingError(RecordingError::Unreadable, "cannot read " + path + ": not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError(RecordingError::Unreadable, "cannot read " + path + ": " + std::strerror(errno));
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw RecordingError(RecordingError::Unreadable, "cannot read " + path + ": " + std::strerror(errno));
  try {
    return ParseRecording(text, edition);
  } catch (const RecordingError& e) {
    throw RecordingError(e.kind, path + ": " + e.what());
  }
}

}  // namespace pc
