// The console: the 80x25 text screen with its window, cursor and attribute,
// and character output, into the text screen or over the graphics picture.
#include "platform/crt.h"

#include <string>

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
template <typename... Fields>
void OutputOperation(const char* op, const Fields&... fields) {
  detail::Operation(op, "col", g_screen.cursor_col, "row", g_screen.cursor_row, "color", g_attr & 0x0F, fields...);
}

void WriteText(std::string_view s) {
  OutputOperation("Write", "text", s);
  for (char c : s) Output(static_cast<uint8_t>(c));
}

}  // namespace

void ClrScr() {
  detail::Operation("ClrScr");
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
  detail::Operation("Window", "x1", x1, "y1", y1, "x2", x2, "y2", y2);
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
  detail::Operation("GotoXY", "x", x, "y", y);
  if (x < 1 || y < 1 || g_left + x - 1 > g_right || g_top + y - 1 > g_bottom) return;
  g_screen.cursor_col = g_left + x - 1;
  g_screen.cursor_row = g_top + y - 1;
}

uint8_t WhereX() {
  const auto x = static_cast<uint8_t>(g_screen.cursor_col - g_left + 1);
  detail::Operation("WhereX", "result", x);
  return x;
}

uint8_t WhereY() {
  const auto y = static_cast<uint8_t>(g_screen.cursor_row - g_top + 1);
  detail::Operation("WhereY", "result", y);
  return y;
}

// Colours above 15 set the blink bit.
void TextColor(uint8_t c) {
  detail::Operation("TextColor", "c", c);
  g_attr = static_cast<uint8_t>((g_attr & 0x70) | (c & 0x0F) | (c > 15 ? 0x80 : 0));
}

void TextBackground(uint8_t c) {
  detail::Operation("TextBackground", "c", c);
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | ((c & 0x07) << 4));
}

void Write(std::string_view s) { WriteText(s); }

void WriteChar(uint8_t ch) {
  const char c = static_cast<char>(ch);
  WriteText(std::string_view(&c, 1));
}

void WriteInt(long n) { WriteText(std::to_string(n)); }

void WriteLn() {
  OutputOperation("WriteLn");
  Output(13);
  Output(10);
}

const host::TextScreen& CurrentTextScreen() { return g_screen; }

namespace detail {

void ResetConsole() {
  DirectVideo = true;
  g_screen = host::TextScreen{};
  g_left = 1;
  g_top = 1;
  g_right = host::kTextColumns;
  g_bottom = host::kTextRows;
  g_attr = 0x07;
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
