// The console's text screen as it reaches the terminal the program runs in.
#pragma once

#include <string>

#include "platform/host.h"

namespace host {

// The text screen as printed when standard output is not a terminal: the rows
// from the first down to the last that holds anything but blanks, trailing
// blanks removed, in UTF-8, each ended by a line feed.
std::string TextScreenLines(const TextScreen& screen);

}  // namespace host
