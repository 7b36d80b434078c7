// The platform's internals: what its modules share with each other. Nothing
// outside platform/ includes this header (the layer check in tests/layers
// holds to it); hosts, tools and tests use the public headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/cp852.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/recording.h"
#include "platform/trace.h"

namespace pc::detail {

// ---- the machine (machine.cpp) ----

// The host the machine is attached to, from power-on to power-off.
extern host::Host* g_host;
inline host::Host& CurrentHost() { return *g_host; }
// Publish what stands on the screen, then let the host see the keys. Called
// at every wait.
void Publish();
// After a wait: unwind with QuitSignal if the player asked to leave while
// graphics are open.
void CheckQuit();
// The run-time error line, when it was written while graphics were open.
void SetStdoutLine(const std::string& line);
// Module resets, called by Boot.
void ResetGraph();
void ResetConsole();
void ResetWaits();
void ResetKeyboard();
void ResetSystem();

// ---- the operations ----
//
// Every operation the program calls on the platform goes through Operation
// once, or through OperationFrom when it reports its result after waiting
// (a key read, a look at the keyboard): it is counted, and recorded in the
// host's trace when the host keeps one, at the clock's time or at the time
// it began. Its fields follow as name, value, name, value ...: whole numbers,
// flags, reals, and texts in code page 852, which the trace gets in UTF-8.
// Nothing is converted, built or allocated unless a trace is kept.
template <typename... Fields>
void Operation(const char* op, const Fields&... fields);
template <typename... Fields>
void OperationFrom(double start_ms, const char* op, const Fields&... fields);

// Operations the program has made since power-on. The keyboard tells from
// it whether the program did anything between two looks at an empty
// keyboard (KeyPressed).
extern uint64_t g_operation_count;
inline uint64_t OperationCount() { return g_operation_count; }

// ---- the picture (graph.cpp) ----

// What the drawing changed in the picture since the last call.
host::PictureChange TakePictureChange();
// The console over graphics: paint one 8x16 cell (0-based column and row).
void PaintCell(int col, int row, uint8_t ch, uint8_t color);
// Scroll pixel rows [top, bottom] of the picture up by 16, the new rows 0.
void ScrollPicture(int top_row, int bottom_row, int left_col, int right_col);

// ---- the console (console.cpp) ----

// Graphics closed: back in text mode, the text screen cleared to blanks
// (attribute 0x07) and the cursor at the top-left, as a video mode change does.
void TextModeSet();

// ---- the keyboard buffer (keyboard.cpp), as the console's key reading sees it ----

bool PushKey(KeyStroke key);         // false: the buffer is full, the key is lost
std::optional<KeyStroke> TakeKey();  // nothing when the buffer is empty
bool KeyWaiting();
// The player asked to leave and has not been told yet.
bool QuitPending();
void QuitDelivered();

// ---- the recording or playback of the run (recording.cpp) ----

// Power-on and power-off.
void StartRun();
void EndRun();
// Randomize: the seed to take, given the host's.
uint32_t SeedTaken(uint32_t clock_seed);
// Around the host's part of every wait: BeginLook after the screen is
// published, EndLook when the host is done.
void BeginLook(LookKind kind);
void EndLook();
// A key or a quit request from the host.
void KeyFromHost(KeyStroke key);
void QuitFromHost();

// ---- the run-time services (system.cpp) ----

// The run-time error report; `address` identifies the failing operation.
[[noreturn]] void RunErrorAt(int code, uint16_t address);

// ---- how Operation is made ----

// The counting and the question whether a trace is kept stand here rather
// than behind a call of their own: every operation makes them.
inline void CountOperation() { ++g_operation_count; }
inline bool Tracing() { return g_host != nullptr && g_host->Tracing(); }

// A name or value as Record takes it, by value: a whole number as 64 bits,
// a text as a view of its bytes.
inline std::string_view Passed(std::string_view cp852) { return cp852; }
template <typename T>
requires std::is_arithmetic_v<T>
auto Passed(T value) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return static_cast<int64_t>(value);
  } else {
    return value;
  }
}

inline TraceValue Value(std::string_view cp852) { return TraceValue(ToUtf8(cp852)); }
template <typename T>
requires std::is_arithmetic_v<T> TraceValue Value(T value) { return TraceValue(value); }

inline void AddFields(TraceRecord& /*call*/) {}
template <typename V, typename... Rest>
void AddFields(TraceRecord& call, std::string_view name, V value, Rest... rest) {
  call.fields.emplace_back(std::string(name), Value(value));
  AddFields(call, rest...);
}

// Out of the way of the operation itself, which calls it only when a trace
// is kept.
template <typename... Fields>
[[gnu::cold, gnu::noinline]] void Record(double start_ms, const char* op, Fields... fields) {
  static_assert(sizeof...(Fields) % 2 == 0, "an operation's fields come as name, value, name, value ...");
  TraceRecord call{start_ms, op, {}};
  call.fields.reserve(sizeof...(Fields) / 2);
  AddFields(call, fields...);
  CurrentHost().Trace(call);
}

template <typename... Fields>
void Operation(const char* op, const Fields&... fields) {
  CountOperation();
  if (Tracing()) Record(CurrentHost().NowMs(), op, Passed(fields)...);
}

template <typename... Fields>
void OperationFrom(double start_ms, const char* op, const Fields&... fields) {
  CountOperation();
  if (Tracing()) Record(start_ms, op, Passed(fields)...);
}

}  // namespace pc::detail
