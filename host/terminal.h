// The console's text screen drawn in the terminal the program was started
// from, as the screen changes.
//
// The drawing takes the rows from the top of the text screen down to the last
// one that ever held anything, starting on the terminal line where the
// program's output begins; later changes move the cursor back up and rewrite
// only the rows that changed. Between drawings, and at the end, the cursor
// stands at the start of the line below the drawing, so the shell's prompt
// comes out under the last screen. Colours are the terminal's 16 (attribute
// 0x07, light grey on black, is the terminal's own colours), characters UTF-8.
#pragma once

#include <string>

#include "platform/host.h"

namespace host {

class TerminalScreen {
 public:
  // `columns`, `rows`: the terminal's size (0 where unknown); at most 80
  // columns are drawn, and rows scrolled out of sight are left alone.
  explicit TerminalScreen(int columns = 0, int rows = 0);

  // The bytes that bring the terminal from what was drawn before to `screen`;
  // empty when nothing visible changed.
  std::string Update(const TextScreen& screen);

 private:
  int columns_;
  int rows_;
  int drawn_rows_ = 0;  // terminal lines the drawing takes, above the cursor
  TextScreen drawn_;
};

// What stands apart on each system (terminal_posix.cpp, terminal_windows.cpp):

// Called first, before anything is written. Standard output and standard
// error carry the program's bytes unchanged (on Windows, out of the C run
// time's text mode, which would turn each LF into CR LF). On Windows a
// console that the system made for the program alone (started from the
// desktop, not from a console) is let go, so that only the window shows;
// the standard streams that went to it then go nowhere.
void SetUpStandardStreams();

// Standard output is a terminal that understands cursor movement and colours:
// its columns and rows (each 0 where the terminal doesn't say). False when
// output goes to a file or a pipe, or TERM is "dumb"; on Windows, when it is
// no console, or a console that takes no terminal sequences.
bool StdoutTerminal(int& columns, int& rows);

// Writes all of `bytes` (UTF-8) to standard output, as the run time writes
// the text screen at the end: 0, or the run time's error number for a write
// that failed (101 when the disk is full or a file size limit is reached),
// `why` then saying why in the system's words.
int WriteStdout(const std::string& bytes, std::string& why);

// The run time's report of a failed write of the text screen (`error` and
// `why` from WriteStdout), with a line in plain words: for standard error,
// which is all that is left.
std::string StdoutFailureReport(const std::string& program, int error, const std::string& why);

}  // namespace host
