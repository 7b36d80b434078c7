// The console's text screen as it reaches the terminal the program runs in.
#pragma once

#include <string>

#include "platform/host.h"

namespace host {

// The text screen as printed when standard output is not a terminal: the rows
// from the first down to the last that holds anything but blanks, trailing
// blanks removed, in UTF-8, each ended by a line feed.
std::string TextScreenLines(const TextScreen& screen);
// A line the program wrote to standard output while graphics were shown (the
// run-time error report), in UTF-8, its line end removed.
std::string StdoutLineText(const std::string& stdout_line);

// The text screen as the VGA shows it: 8x16 cells, each glyph of the console
// font in its foreground colour on its background colour (the blink bit left
// out). Writes kTextRows * 16 rows of kScreenWidth palette indices.
inline constexpr int kTextPictureHeight = kTextRows * 16;
void TextScreenPixels(const TextScreen& screen, uint8_t* pixels);

}  // namespace host
