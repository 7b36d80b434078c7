// UTF-8, the encoding of every text that enters or leaves the program: the
// source's literals, key scripts, desktop key events, font tables, the
// terminal, traces and file names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The character at s[i], moving i past it. A malformed one (a stray or
// missing continuation byte, a sequence cut short, an overlong form, a
// surrogate, beyond U+10FFFF) gives nothing and moves i one byte on.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i);
// Appends one code point to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// UTF-16, as Windows names files and writes to its console: a malformed
// character of the UTF-8 becomes U+FFFD, and so does a lone surrogate of the
// UTF-16.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

}  // namespace pc
