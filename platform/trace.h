// One platform call as the trace records it: the operation, its arguments
// and result by name in the order given, and the clock time at which it
// began. Hosts that keep a trace write it down in a form of their own.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// A whole number, a real, a flag or a text (UTF-8).
struct TraceValue {
  enum Kind { Integer, Real, Flag, Text } kind;
  int64_t integer = 0;
  double real = 0;
  bool flag = false;
  std::string text;

  template <std::integral T>
  requires(!std::same_as<T, bool>) TraceValue(T v) : kind(Integer), integer(static_cast<int64_t>(v)) {}
  TraceValue(bool v) : kind(Flag), flag(v) {}
  TraceValue(double v) : kind(Real), real(v) {}
  TraceValue(std::string v) : kind(Text), text(std::move(v)) {}
};

struct TraceRecord {
  double t_ms = 0;
  std::string op;
  std::vector<std::pair<std::string, TraceValue>> fields;
};

}  // namespace pc
