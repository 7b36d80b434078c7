// The text screen drawn in a terminal: what a terminal shows after the
// drawing's bytes, read back through a small terminal of the test's own.
#include "host/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp852.h"
#include "platform/utf8.h"

namespace {

using host::TextScreen;

// A terminal as far as the drawing uses one: UTF-8 text, CR, LF (scrolling
// at the bottom), cursor up, erase to the end of the line and colours. Each
// cell keeps the colour parameters it was written with.
class FakeTerminal {
 public:
  FakeTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), grid_(static_cast<size_t>(rows), Row(static_cast<size_t>(columns))) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_EQ(bytes.at(i + 1), '[');
        size_t j = i + 2;
        while (!std::isalpha(static_cast<unsigned char>(bytes.at(j)))) ++j;
        const std::string params = bytes.substr(i + 2, j - i - 2);
        Control(bytes[j], params);
        i = j + 1;
      } else if (b == '\r') {
        col_ = 0;
        ++i;
      } else if (b == '\n') {
        if (++row_ == rows_) {
          grid_.erase(grid_.begin());
          grid_.push_back(Row(static_cast<size_t>(columns_)));
          row_ = rows_ - 1;
        }
        ++i;
      } else {
        const std::optional<char32_t> cp = pc::NextCodePoint(bytes, i);
        ASSERT_TRUE(cp) << "malformed UTF-8 at byte " << i;
        if (col_ >= columns_) wrapped = true;
        if (col_ < columns_) At(row_, col_) = {*cp, sgr_};
        ++col_;
      }
    }
  }

  // The row's characters, in UTF-8, trailing blanks removed.
  std::string Text(int row) const {
    std::string s;
    for (const Cell& c : grid_[static_cast<size_t>(row)])
      s += pc::ToUtf8(std::string(1, static_cast<char>(Byte(c.cp))));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  const std::string& Colours(int row, int col) const {
    return grid_[static_cast<size_t>(row)][static_cast<size_t>(col)].sgr;
  }

  int row_ = 0, col_ = 0;
  int most_up = 0;       // the largest cursor movement up asked for
  bool wrapped = false;  // a character was written past the last column

 private:
  struct Cell {
    char32_t cp = ' ';
    std::string sgr = "0";
  };
  using Row = std::vector<Cell>;

  Cell& At(int row, int col) { return grid_[static_cast<size_t>(row)][static_cast<size_t>(col)]; }

  static int Byte(char32_t cp) {
    const int b = pc::Cp852Byte(cp);
    return b < 0 ? '?' : b;
  }

  void Control(char final, const std::string& params) {
    if (final == 'A') {
      const int n = params.empty() ? 1 : std::stoi(params);
      most_up = std::max(most_up, n);
      row_ = std::max(0, row_ - n);
    } else if (final == 'K') {
      for (int c = col_; c < columns_; ++c) At(row_, c) = Cell{' ', sgr_};
    } else if (final == 'm') {
      sgr_ = params;
    } else {
      ADD_FAILURE() << "unexpected control " << final;
    }
  }

  int columns_, rows_;
  std::vector<Row> grid_;
  std::string sgr_ = "0";
};

void Put(TextScreen& screen, int row, size_t col, const std::string& utf8, uint8_t attr) {
  const std::string text = pc::ToCp852(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    screen.cells[row][col + i] = {static_cast<uint8_t>(text[i]), attr};
  }
}

TEST(Terminal, DrawsTheScreenBelowWhatWasThereAndLeavesTheCursorUnderIt) {
  FakeTerminal term(80, 40);
  term.Feed("$ peltravonix-1.01\r\n");
  TextScreen screen;
  Put(screen, 0, 0, "▒▒▒▒", 0x0F);
  Put(screen, 1, 2, "DZIĘKUJĘ ZA GRĘ", 0x70);
  Put(screen, 2, 0, "błąd nr. 1:brak karty graficznej", 0x07);
  Put(screen, 3, 5, "*", 0x8E);
  screen.cells[4][7] = {0x00, 0x0F};  // shows nothing: the row stays out

  host::TerminalScreen drawing(80, 40);
  term.Feed(drawing.Update(screen));

  EXPECT_EQ(term.Text(0), "$ peltravonix-1.01");
  EXPECT_EQ(term.Text(1), "▒▒▒▒");
  EXPECT_EQ(term.Text(2), "  DZIĘKUJĘ ZA GRĘ");
  EXPECT_EQ(term.Text(3), "błąd nr. 1:brak karty graficznej");
  EXPECT_EQ(term.Text(4), "     *");
  EXPECT_EQ(term.Text(5), "");
  EXPECT_EQ(term.row_, 5) << "the cursor is on the line below the last row holding anything";
  EXPECT_EQ(term.Colours(5, 0), "0;40") << "the cursor's row is cleared black, as the PC clears it";
  EXPECT_EQ(term.Colours(5, 79), "0;40");
  EXPECT_EQ(term.col_, 0);
  EXPECT_EQ(term.Colours(1, 0), "0;97;40") << "white on black";
  EXPECT_EQ(term.Colours(2, 2), "0;30;47") << "black on light grey";
  EXPECT_EQ(term.Colours(3, 0), "0") << "light grey on black is the terminal's own colours";
  EXPECT_EQ(term.Colours(4, 5), "0;5;93;40") << "blinking yellow";
  EXPECT_FALSE(term.wrapped);
}

TEST(Terminal, RewritesOnlyTheRowsThatChanged) {
  FakeTerminal term(80, 40);
  TextScreen screen;
  Put(screen, 0, 0, "pierwszy wiersz", 0x07);
  Put(screen, 1, 0, "drugi", 0x07);
  Put(screen, 2, 0, "trzeci", 0x07);
  host::TerminalScreen drawing(80, 40);
  term.Feed(drawing.Update(screen));
  EXPECT_EQ(drawing.Update(screen), "") << "nothing changed";

  Put(screen, 1, 0, "DRUGI", 0x0F);
  const std::string bytes = drawing.Update(screen);
  EXPECT_EQ(bytes.find("pierwszy"), std::string::npos);
  term.Feed(bytes);
  EXPECT_EQ(term.Text(0), "pierwszy wiersz");
  EXPECT_EQ(term.Text(1), "DRUGI");
  EXPECT_EQ(term.Text(2), "trzeci");
  EXPECT_EQ(term.row_, 3);

  // Growing downwards, and a row emptied again keeps its line.
  Put(screen, 6, 0, "siódmy", 0x07);
  Put(screen, 0, 0, "               ", 0x07);
  term.Feed(drawing.Update(screen));
  EXPECT_EQ(term.Text(0), "");
  EXPECT_EQ(term.Text(6), "siódmy");
  EXPECT_EQ(term.row_, 7);
}

TEST(Terminal, ABlankScreenDrawsNothing) {
  host::TerminalScreen drawing(80, 25);
  EXPECT_EQ(drawing.Update(TextScreen{}), "");
}

TEST(Terminal, WhatTheTerminalEchoedBelowTheDrawingIsWipedOut) {
  FakeTerminal term(80, 40);
  TextScreen screen;
  Put(screen, 0, 0, "MENU", 0x07);
  host::TerminalScreen drawing(80, 40);
  term.Feed(drawing.Update(screen));
  term.Feed("^C");  // the terminal's own echo of Ctrl+C
  Put(screen, 0, 0, "KONIEC", 0x07);
  term.Feed(drawing.Update(screen));
  EXPECT_EQ(term.Text(0), "KONIEC");
  EXPECT_EQ(term.Text(1), "");
  EXPECT_EQ(term.row_, 1);
  EXPECT_EQ(term.col_, 0);
}

TEST(Terminal, ANarrowTerminalGetsItsWidthWithoutWrapping) {
  FakeTerminal term(40, 30);
  TextScreen screen;
  for (int c = 0; c < 80; ++c) screen.cells[0][c] = {static_cast<uint8_t>('a' + c % 26), 0x07};
  Put(screen, 1, 0, "drugi", 0x07);
  host::TerminalScreen drawing(40, 30);
  term.Feed(drawing.Update(screen));
  EXPECT_FALSE(term.wrapped);
  EXPECT_EQ(term.Text(0), "abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
  EXPECT_EQ(term.Text(1), "drugi");
  EXPECT_EQ(term.row_, 2);
}

TEST(Terminal, RowsScrolledOutOfAShortTerminalAreLeftAlone) {
  FakeTerminal term(80, 10);
  TextScreen screen;
  for (int r = 0; r < 24; ++r) Put(screen, r, 0, "wiersz " + std::to_string(r + 1), 0x07);
  host::TerminalScreen drawing(80, 10);
  term.Feed(drawing.Update(screen));
  Put(screen, 0, 0, "ZMIENIONY 1", 0x07);
  Put(screen, 22, 0, "ZMIENIONY 23", 0x07);
  term.Feed(drawing.Update(screen));
  EXPECT_LE(term.most_up, 9) << "the cursor is never sent above the top of the terminal";
  // The terminal shows rows 16 to 24 of the screen, then the cursor's line.
  EXPECT_EQ(term.Text(0), "wiersz 16");
  EXPECT_EQ(term.Text(7), "ZMIENIONY 23");
  EXPECT_EQ(term.Text(8), "wiersz 24");
  EXPECT_EQ(term.row_, 9);
}

}  // namespace
