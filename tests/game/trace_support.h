// Reading the platform trace of a run: finding calls and writing the
// speaker's steps as short text the tests compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace trace_support {

using Calls = std::vector<nlohmann::json>;
inline constexpr size_t kNone = static_cast<size_t>(-1);

inline bool Is(const nlohmann::json& call, const char* op) { return call.value("op", "") == op; }

// The index of the first call of `op` at or after `from`, or kNone.
inline size_t Find(const Calls& calls, const char* op, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i)
    if (Is(calls[i], op)) return i;
  return kNone;
}

// The index of the last call of `op` before `before`, or kNone.
inline size_t FindLast(const Calls& calls, const char* op, size_t before) {
  for (size_t i = before; i-- > 0;)
    if (Is(calls[i], op)) return i;
  return kNone;
}

inline std::vector<size_t> All(const Calls& calls, const char* op, size_t from = 0, size_t to = kNone) {
  std::vector<size_t> found;
  for (size_t i = from; i < calls.size() && i < to; ++i)
    if (Is(calls[i], op)) found.push_back(i);
  return found;
}

// The first graphic text drawn with OutTextXY that reads `text` (UTF-8).
inline size_t FindText(const Calls& calls, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i)
    if (Is(calls[i], "OutTextXY") && calls[i].value("text", "") == text) return i;
  return kNone;
}

inline size_t CountText(const Calls& calls, const std::string& text) {
  size_t n = 0;
  for (size_t i = FindText(calls, text); i != kNone; i = FindText(calls, text, i + 1)) ++n;
  return n;
}

// The speaker calls in [from, to) as "S800 D100 N ...": Sound, Delay, NoSound.
inline std::string Steps(const Calls& calls, size_t from = 0, size_t to = kNone) {
  std::string out;
  for (size_t i = from; i < calls.size() && i < to; ++i) {
    const auto& c = calls[i];
    std::string step;
    if (Is(c, "Sound"))
      step = "S" + std::to_string(c["hz"].get<int>());
    else if (Is(c, "Delay"))
      step = "D" + std::to_string(c["ms"].get<int>());
    else if (Is(c, "NoSound"))
      step = "N";
    else
      continue;
    if (!out.empty()) out += ' ';
    out += step;
  }
  return out;
}

// "tone f for d": Sound(f) then Delay(d).
inline std::string Tone(int hz, int ms) { return "S" + std::to_string(hz) + " D" + std::to_string(ms); }

// The pitch the speaker really sounds for Sound(f): the timer divides its
// clock by a whole number.
inline double SpeakerHz(uint16_t f) { return 1193181.0 / (1193181u / f); }

}  // namespace trace_support
