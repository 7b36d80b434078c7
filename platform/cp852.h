// Code page 852, the character set of every text the game shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode code point of each code page 852 byte.
extern const char32_t kCp852ToUnicode[256];

// UTF-8 source text to code page 852 bytes; a character with no byte in the
// code page becomes '?'.
std::string ToCp852(std::string_view utf8);
// Code page 852 bytes to UTF-8, for anything that leaves the program.
std::string ToUtf8(std::string_view cp852);
// The code page 852 byte of one code point, or -1.
int Cp852Byte(char32_t cp);

}  // namespace pc
