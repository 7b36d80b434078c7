#include "host/terminal.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp852.h"
#include "platform/utf8.h"

namespace host {
namespace {

// The PC's colour numbers in the terminal's order (black, red, green,
// yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kPlainAttr = 0x07;

bool BlankChar(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// A blank on a black background shows nothing, whatever its text colour.
bool Visible(const TextCell& cell) { return !BlankChar(cell.ch) || (cell.attr & 0x70) != 0; }

bool SameCell(const TextCell& a, const TextCell& b) { return a.ch == b.ch && a.attr == b.attr; }

std::string Sgr(uint8_t attr) {
  if (attr == kPlainAttr) return "\x1b[0m";
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  s += std::to_string((fg < 8 ? 30 : 90) + kAnsiColour[fg & 7]);
  s += ';';
  s += std::to_string(40 + kAnsiColour[bg]);
  s += 'm';
  return s;
}

// Control codes would move the terminal's cursor: they show as blanks.
char32_t Printable(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) ? U' ' : cp; }

}  // namespace

TerminalScreen::TerminalScreen(int columns, int rows)
    : columns_(columns > 0 ? std::min(columns, kTextColumns) : kTextColumns), rows_(rows) {}

std::string TerminalScreen::Update(const TextScreen& screen) {
  int rows = drawn_rows_;
  for (int r = kTextRows - 1; r >= rows; --r) {
    if (std::any_of(screen.cells[r], screen.cells[r] + columns_, Visible)) {
      rows = r + 1;
      break;
    }
  }
  auto row_changed = [&](int r) {
    return r >= drawn_rows_ || !std::equal(screen.cells[r], screen.cells[r] + columns_, drawn_.cells[r], SameCell);
  };
  int first = 0;
  while (first < rows && !row_changed(first)) ++first;
  // Lines that have scrolled off the top of the terminal can't be reached.
  if (rows_ > 1) first = std::max(first, drawn_rows_ - (rows_ - 1));
  if (first >= rows) return "";

  std::string out;
  if (drawn_rows_ - first > 0) out += "\x1b[" + std::to_string(drawn_rows_ - first) + "A";
  out += '\r';
  for (int r = first; r < rows; ++r) {
    if (row_changed(r)) {
      int end = columns_;
      while (end > 0 && !Visible(screen.cells[r][end - 1])) --end;
      int attr = -1;
      for (int c = 0; c < end; ++c) {
        const TextCell& cell = screen.cells[r][c];
        if (cell.attr != attr) {
          out += Sgr(cell.attr);
          attr = cell.attr;
        }
        pc::AppendUtf8(out, Printable(pc::kCp852ToUnicode[cell.ch]));
      }
      out += "\x1b[0m\x1b[K";
    }
    out += "\r\n";
  }
  // The cursor's row is a cleared row of the text screen (the farewell's
  // row 25): black, as the PC clears it, whatever the terminal's own
  // background; whatever the terminal itself echoed there (a ^C) goes.
  out += "\x1b[0;40m\x1b[K\x1b[0m";
  drawn_ = screen;
  drawn_rows_ = rows;
  return out;
}

std::string StdoutFailureReport(const std::string& program, int error, const std::string& why) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:0018.\n", error);
  return line + program + ": the text screen could not be written to standard output: " + why + "\n";
}

}  // namespace host
