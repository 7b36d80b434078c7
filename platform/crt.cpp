// The console: the 80x25 text screen with its window, cursor and attribute,
// character output over the graphics picture, the keyboard reads, the
// speaker and the waits.
#include "platform/crt.h"

#include <string>

#include "platform/cp852.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {

bool DirectVideo = true;

namespace {

host::TextScreen g_screen;
// The window in screen columns and rows, from 1, edges included.
int g_left = 1, g_top = 1, g_right = host::kTextColumns, g_bottom = host::kTextRows;
uint8_t g_attr = 0x07;
std::optional<uint8_t> g_pending_scan;
// Looks at an empty keyboard in a row, with no other platform operation
// between them, and the operation count right after the last of them.
int g_empty_looks = 0;
uint64_t g_calls_after_empty_look = 0;

// The timer's input clock; a tone's pitch is this divided by a whole divisor.
constexpr uint32_t kTimerHz = 1193181;

host::Host& Host() { return detail::CurrentHost(); }

// The program's own time: where its waits have brought it. Each Delay ends
// at its deadline counted from the one before, so the work done between
// delays (drawing, publishing the picture, a sleep that woke a little late)
// takes nothing from the next one, and a tone lasts exactly its delays;
// speaker changes are stamped with it. A program that has fallen further
// behind than this, or has waited for a key or a vertical blank, goes on
// from the clock's time.
double g_timeline = 0;
constexpr double kBehindMs = 10;

double ProgramTime() {
  const double now = Host().NowMs();
  if (now - g_timeline > kBehindMs) g_timeline = now;
  return g_timeline;
}

// Console output goes into the picture while graphics are shown through the
// BIOS path, and into the text screen otherwise.
bool OverGraphics() { return GraphicsOpen() && !DirectVideo; }

void PutCell(int col, int row, uint8_t ch) {
  if (OverGraphics()) {
    detail::PaintCell(col - 1, row - 1, ch, g_attr & 0x0F);
  } else {
    g_screen.cells[row - 1][col - 1] = host::TextCell{ch, g_attr};
  }
}

void BlankRow(int row) {
  for (int col = g_left; col <= g_right; ++col) g_screen.cells[row - 1][col - 1] = host::TextCell{' ', g_attr};
}

// The window moves up one row; its new bottom row is blank.
void ScrollWindow() {
  if (OverGraphics()) {
    detail::ScrollPicture(g_top - 1, g_bottom - 1, g_left - 1, g_right - 1);
    return;
  }
  for (int row = g_top; row < g_bottom; ++row) {
    for (int col = g_left; col <= g_right; ++col) g_screen.cells[row - 1][col - 1] = g_screen.cells[row][col - 1];
  }
  BlankRow(g_bottom);
}

void LineFeed() {
  if (g_screen.cursor_row >= g_bottom) {
    ScrollWindow();
  } else {
    ++g_screen.cursor_row;
  }
}

void Output(uint8_t ch) {
  if (ch == 13) {
    g_screen.cursor_col = g_left;
  } else if (ch == 10) {
    LineFeed();
  } else {
    PutCell(g_screen.cursor_col, g_screen.cursor_row, ch);
    if (g_screen.cursor_col >= g_right) {
      g_screen.cursor_col = g_left;
      LineFeed();
    } else {
      ++g_screen.cursor_col;
    }
  }
}

// Console output is traced with the screen position where it begins and
// the text colour.
TraceRecord OutputCall(const char* op) {
  return {0, op, {{"col", g_screen.cursor_col}, {"row", g_screen.cursor_row}, {"color", g_attr & 0x0F}}};
}

void WriteText(std::string_view s) {
  if (detail::Tracing()) {
    TraceRecord call = OutputCall("Write");
    call.fields.emplace_back("text", ToUtf8(s));
    detail::Trace(std::move(call));
  }
  for (char c : s) Output(static_cast<uint8_t>(c));
}

// A wait, which is a look at the keyboard: the host shows the screen, waits
// (keys arrive meanwhile), and the quit request is looked at.
// A wait for a key or a vertical blank ends when something outside says
// so: the program's time goes on from there.
template <typename Wait>
void Pause(LookKind kind, Wait wait) {
  detail::Publish();
  detail::BeginLook(kind);
  wait();
  if (kind == LookKind::KeyWait || kind == LookKind::Retrace) g_timeline = Host().NowMs();
  detail::EndLook();
  detail::CheckQuit();
}

}  // namespace

void ClrScr() {
  if (detail::Tracing()) detail::Trace("ClrScr", {});
  for (int row = g_top; row <= g_bottom; ++row) {
    if (OverGraphics()) {
      for (int col = g_left; col <= g_right; ++col) PutCell(col, row, ' ');
    } else {
      BlankRow(row);
    }
  }
  g_screen.cursor_col = g_left;
  g_screen.cursor_row = g_top;
}

// A window that does not fit the screen is ignored, as the console library does.
void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (detail::Tracing()) detail::Trace("Window", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > host::kTextColumns || y2 > host::kTextRows) return;
  g_left = x1;
  g_top = y1;
  g_right = x2;
  g_bottom = y2;
  g_screen.cursor_col = g_left;
  g_screen.cursor_row = g_top;
}

// A position outside the window is ignored.
void GotoXY(uint8_t x, uint8_t y) {
  if (detail::Tracing()) detail::Trace("GotoXY", {{"x", x}, {"y", y}});
  if (x < 1 || y < 1 || g_left + x - 1 > g_right || g_top + y - 1 > g_bottom) return;
  g_screen.cursor_col = g_left + x - 1;
  g_screen.cursor_row = g_top + y - 1;
}

uint8_t WhereX() {
  const auto x = static_cast<uint8_t>(g_screen.cursor_col - g_left + 1);
  if (detail::Tracing()) detail::Trace("WhereX", {{"result", x}});
  return x;
}

uint8_t WhereY() {
  const auto y = static_cast<uint8_t>(g_screen.cursor_row - g_top + 1);
  if (detail::Tracing()) detail::Trace("WhereY", {{"result", y}});
  return y;
}

// Colours above 15 set the blink bit.
void TextColor(uint8_t c) {
  if (detail::Tracing()) detail::Trace("TextColor", {{"c", c}});
  g_attr = static_cast<uint8_t>((g_attr & 0x70) | (c & 0x0F) | (c > 15 ? 0x80 : 0));
}

void TextBackground(uint8_t c) {
  if (detail::Tracing()) detail::Trace("TextBackground", {{"c", c}});
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | ((c & 0x07) << 4));
}

void Write(std::string_view s) { WriteText(s); }

void WriteChar(uint8_t ch) {
  const char c = static_cast<char>(ch);
  WriteText(std::string_view(&c, 1));
}

void WriteInt(long n) { WriteText(std::to_string(n)); }

void WriteLn() {
  if (detail::Tracing()) detail::Trace(OutputCall("WriteLn"));
  Output(13);
  Output(10);
}

uint8_t ReadKey() {
  const double start = Host().NowMs();
  uint8_t ch;
  if (g_pending_scan) {
    ch = *g_pending_scan;
    g_pending_scan.reset();
  } else {
    if (!detail::KeyWaiting()) {
      Pause(LookKind::KeyWait, [] {
        Host().PollKeys();
        detail::CheckQuit();
        while (!detail::KeyWaiting()) {
          Host().WaitForKeys();
          detail::CheckQuit();
        }
      });
    }
    const KeyStroke key = *detail::TakeKey();
    ch = key.ch;
    if (ch == 0) g_pending_scan = key.scan;
  }
  if (detail::Tracing()) detail::TraceAt(start, "ReadKey", {{"result", ch}});
  return ch;
}

// A program that does nothing but look at an empty keyboard (the score
// table waiting for its second key) can only be waiting for a key: from its
// third look in a row the host waits for one instead of being polled. The
// title's animation looks twice in a row at most, and waits between passes.
bool KeyPressed() {
  const double start = Host().NowMs();
  bool waiting = g_pending_scan.has_value() || detail::KeyWaiting();
  if (!waiting) {
    g_empty_looks = detail::Calls() == g_calls_after_empty_look ? g_empty_looks + 1 : 1;
    if (g_empty_looks >= 3) {
      // A recording played back may have put its keys in already.
      Pause(LookKind::KeyWait, [] {
        if (!detail::KeyWaiting()) Host().WaitForKeys();
      });
    } else {
      Pause(LookKind::Poll, [] { Host().PollKeys(); });
    }
    waiting = detail::KeyWaiting();
  }
  if (detail::Tracing()) detail::TraceAt(start, "KeyPressed", {{"result", waiting}});
  if (!waiting) g_calls_after_empty_look = detail::Calls();
  return waiting;
}

// Frequencies of 18 Hz or less would overflow the timer's 16-bit divisor;
// the speaker is left as it was.
void Sound(uint16_t hz) {
  if (detail::Tracing()) detail::Trace("Sound", {{"hz", hz}});
  if (hz <= 18) return;
  const uint32_t divisor = kTimerHz / hz;
  Host().Speaker(ProgramTime(), static_cast<double>(kTimerHz) / divisor);
}

void NoSound() {
  if (detail::Tracing()) detail::Trace("NoSound", {});
  Host().Speaker(ProgramTime(), 0);
}

void Delay(uint16_t ms) {
  if (detail::Tracing()) detail::Trace("Delay", {{"ms", ms}});
  if (ms == 0) return;
  const double deadline = ProgramTime() + ms;
  g_timeline = deadline;
  Pause(LookKind::Delay, [deadline] { Host().SleepUntilMs(deadline); });
}

void WaitVerticalBlank() {
  if (detail::Tracing()) detail::Trace("WaitRetrace", {});
  Pause(LookKind::Retrace, [] { Host().WaitVerticalBlank(); });
}

const host::TextScreen& CurrentTextScreen() { return g_screen; }

namespace detail {

void ResetCrt() {
  DirectVideo = true;
  g_screen = host::TextScreen{};
  g_left = 1;
  g_top = 1;
  g_right = host::kTextColumns;
  g_bottom = host::kTextRows;
  g_attr = 0x07;
  g_pending_scan.reset();
  g_empty_looks = 0;
  g_calls_after_empty_look = 0;
  g_timeline = 0;
}

void TextModeSet() {
  for (auto& row : g_screen.cells) {
    for (auto& cell : row) cell = host::TextCell{};
  }
  g_screen.cursor_col = 1;
  g_screen.cursor_row = 1;
}

}  // namespace detail
}  // namespace pc
