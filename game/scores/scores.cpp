// The score file "wyniki.ini": one line appended per finished game, and the
// table of the best scores, read afresh from the whole file every time.
#include "game/scores/scores.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "game/common/globals.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "platform/textfile.h"

using namespace pc;

namespace {

const std::string kScoreFileName = "wyniki.ini";
const std::string kTitle = ToCp852("Wyniki");
const std::string kRow = ToCp852(" wynik : ");

constexpr int kTableSize = 100;

// The digits of `text` from `pos` to its end in `base`, into `value`; false
// when there is none, another character follows, or the number exceeds
// `limit`.
bool ReadDigits(std::string_view text, size_t pos, uint32_t base, uint64_t limit, uint64_t& value) {
  if (pos >= text.size()) return false;
  value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  return true;
}

// Reads the file's lines into the table. Lines beyond the table's 100 are
// not lost: once the table is full, each further line replaces the lowest
// value held when its own is higher, so the table ends with the 100 highest
// values of the whole file. `lowest` is a min-heap of the held values.
void ReadScoreLines() {
  int i = 1;
  std::array<int16_t, kTableSize> lowest;
  std::string line;
  while (!Eof(ScoreFile)) {
    if (i <= kTableSize) {
      ReadLn(ScoreFile, ScoreLines[i]);
      ++i;
      continue;
    }
    if (i == kTableSize + 1) {
      for (size_t k = 0; k < lowest.size(); ++k) lowest[k] = ScoreTextValue(ScoreLines[k + 1]);
      std::make_heap(lowest.begin(), lowest.end(), std::greater<>());
      ++i;
    }
    ReadLn(ScoreFile, line);
    const int16_t value = ScoreTextValue(line);
    if (value > lowest.front()) {
      std::pop_heap(lowest.begin(), lowest.end(), std::greater<>());
      lowest.back() = value;
      std::push_heap(lowest.begin(), lowest.end(), std::greater<>());
    }
  }
  if (i > kTableSize + 1)
    for (size_t k = 0; k < lowest.size(); ++k) ScoreLines[k + 1] = Str(lowest[k]);
}

// Ascending, by exchange passes of neighbours until a pass exchanges nothing.
void SortScoreValues() {
  bool exchanged;
  do {
    exchanged = false;
    for (int i = 1; i < kTableSize; ++i) {
      if (ScoreValues[i + 1] < ScoreValues[i]) {
        std::swap(ScoreValues[i], ScoreValues[i + 1]);
        exchanged = true;
      }
    }
  } while (exchanged);
}

}  // namespace

int16_t ScoreTextValue(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  uint64_t value;
  if (pos < text.size() && text[pos] == '$') {
    if (!ReadDigits(text, pos + 1, 16, 0xFFFFFFFFu, value)) return 0;
  } else {
    // A signed 32-bit number: one more below zero than above.
    if (!ReadDigits(text, pos, 10, negative ? 0x80000000u : 0x7FFFFFFFu, value)) return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
}

void AppendScore() {
  Assign(ScoreFile, kScoreFileName);
  Append(ScoreFile);
  // The line stays in the file's buffer until ShowHighScores reopens it.
  Write(ScoreFile, Str(Score));
  WriteLn(ScoreFile);
}

void ShowHighScores() {
  // Drawn in the colours the last screen left: white on red after a game.
  ClearDevice();
  TableRow = 1;
  SetTextStyle(0, 0, 3);
  OutTextXY(213, 2, kTitle);
  SetTextStyle(0, 0, 2);
  // Reopening writes out the line AppendScore left in the buffer.
  Reset(ScoreFile);
  // Entries behind the file's lines keep what the previous table left there.
  ReadScoreLines();
  for (int i = 1; i <= kTableSize; ++i) ScoreValues[i] = ScoreTextValue(ScoreLines[i]);
  SortScoreValues();
  for (int i = kTableSize; i >= 1; --i) {
    ScoreLines[TableRow] = Str(ScoreValues[i]);
    TableRow = static_cast<int16_t>(TableRow + 1);
  }
  // All 100 rows are drawn; from row 11 on they lie below the screen.
  for (int n = 1; n <= kTableSize; ++n) OutTextXY(220, static_cast<int16_t>(45 * n), Str(n) + kRow + ScoreLines[n]);
  Close(ScoreFile);
  LastKey = ReadKey();
  // The second key is left waiting: it is the menu's first choice.
  while (!KeyPressed()) {
  }
}
