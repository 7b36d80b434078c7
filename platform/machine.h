// Powering the emulated PC on and off around one run of the program, and the
// inner seams between the platform's modules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/trace.h"

namespace host {
class Host;
struct PictureChange;
struct TextScreen;
}  // namespace host

namespace pc {

// The run-time entry: powers the machine on attached to `h`, runs `program`
// (the program's start-up and main block), lets Halt and the run-time errors
// unwind to here, powers off and returns the exit code.
int Run(host::Host& h, const std::function<void()>& program);

// Every platform state to its power-on value, attached to `h`.
void Boot(host::Host& h);
// The program has ended: the host gets the final text screen.
void PowerOff();

namespace detail {

host::Host& CurrentHost();
// Publish what stands on the screen, then let the host see the keys. Called
// at every wait.
void Publish();
// What the drawing changed in the picture since the last call.
host::PictureChange TakePictureChange();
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
// After a wait: unwind with QuitSignal if the player asked to leave while
// graphics are open.
void CheckQuit();

// Module resets, called by Boot.
void ResetGraph();
void ResetCrt();
void ResetSystem();

// The console over graphics: paint one 8x16 cell (0-based column and row).
void PaintCell(int col, int row, uint8_t ch, uint8_t color);
// Scroll pixel rows [top, bottom] of the picture up by 16, the new rows 0.
void ScrollPicture(int top_row, int bottom_row, int left_col, int right_col);
// The console's current text screen.
const host::TextScreen& Text();
// Graphics closed: back in text mode, the text screen cleared to blanks
// (attribute 0x07) and the cursor at the top-left, as a video mode change does.
void TextModeSet();
// The run-time error line, when it was written while graphics were open.
void SetStdoutLine(const std::string& line);

}  // namespace detail
}  // namespace pc
