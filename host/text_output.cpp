#include "host/text_output.h"

#include "platform/cp852.h"
#include "platform/fonts.h"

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

std::string StdoutLineText(const std::string& stdout_line) {
  const size_t end = stdout_line.find_last_not_of("\r\n");
  return pc::ToUtf8(stdout_line.substr(0, end == std::string::npos ? 0 : end + 1));
}

void TextScreenPixels(const TextScreen& screen, uint8_t* pixels) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const TextCell& cell = screen.cells[row][col];
      const uint8_t fg = cell.attr & 0x0F;
      const uint8_t bg = (cell.attr >> 4) & 0x07;
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = pc::kFont8x16[cell.ch][y];
        uint8_t* line = pixels + static_cast<size_t>(row * 16 + y) * kScreenWidth + col * 8;
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace host
