// The platform's internals: what its modules share with each other. Nothing
// outside platform/ includes this header (the layer check in tests/layers
// holds to it); hosts, tools and tests use the public headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/recording.h"
#include "platform/trace.h"

namespace host {
class Host;
struct PictureChange;
}  // namespace host

namespace pc::detail {

// ---- the machine (machine.cpp) ----

host::Host& CurrentHost();
// Publish what stands on the screen, then let the host see the keys. Called
// at every wait.
void Publish();
// After a wait: unwind with QuitSignal if the player asked to leave while
// graphics are open.
void CheckQuit();
// The run-time error line, when it was written while graphics were open.
void SetStdoutLine(const std::string& line);
// Every platform operation asks first whether the host keeps a trace, which
// also counts the operation (Calls). Trace records the call at the clock's
// time; a call that reports a result after waiting is recorded with the
// time it began.
bool Tracing();
void Trace(TraceRecord call);
void Trace(const char* op, TraceFields fields);
void TraceAt(double start_ms, const char* op, TraceFields fields);
// Platform operations so far: the keyboard tells from it whether the program
// did anything between two looks at an empty keyboard.
uint64_t Calls();

// Module resets, called by Boot.
void ResetGraph();
void ResetConsole();
void ResetWaits();
void ResetKeyboard();
void ResetSystem();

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

}  // namespace pc::detail
