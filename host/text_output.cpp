#include "host/text_output.h"

#include "platform/cp852.h"

namespace host {

std::string TextScreenLines(const TextScreen& screen) {
  std::string rows[kTextRows];
  int last = -1;
  for (int r = 0; r < kTextRows; ++r) {
    std::string row;
    for (const TextCell& cell : screen.cells[r]) row += static_cast<char>(cell.ch);
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) last = r;
    rows[r] = std::move(row);
  }
  std::string out;
  for (int r = 0; r <= last; ++r) out += pc::ToUtf8(rows[r]) + "\n";
  return out;
}

}  // namespace host
