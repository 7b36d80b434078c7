// Text files as the run time reads and writes them.
//
// Reading: a line ends at CR, an LF right after it belongs to the line end,
// any other LF is an ordinary character; Ctrl-Z ends the text; a line gives at
// most its first 255 characters; a last line without a line end counts.
// Appending: a Ctrl-Z in the last 128 bytes cuts the file there.
// A failed operation ends the program with the run-time error report (2 no
// such file, 5 access denied, 101 disk full, otherwise the system's number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pc {

struct TextFileData;

struct TextFile {
  TextFile();
  ~TextFile();
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  std::unique_ptr<TextFileData> data;
};

void Assign(TextFile& f, const std::string& name);
// Opens for writing at the end by the appending rule. Output is buffered and
// reaches the file when the file is closed or reopened; if writing it fails,
// the file keeps exactly the bytes it had.
void Append(TextFile& f);
// Opens for reading from the start; closes the file first if it is open.
void Reset(TextFile& f);
bool Eof(TextFile& f);
// Reads the next line (at most 255 characters) and skips the rest of it.
void ReadLn(TextFile& f, std::string& line);
void Write(TextFile& f, std::string_view s);
void WriteLn(TextFile& f);  // CR LF
void Close(TextFile& f);

}  // namespace pc
