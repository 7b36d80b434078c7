// UTF-16, as Windows takes names and console text: a table of texts both ways.
#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace {

// Checks the UTF-8 and UTF-16 conversions against fixed pairs in both directions, then each on
// malformed input.
struct Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf16, BothWays) {
  const Case cases[] = {
      {"plain", "wyniki.ini", u"wyniki.ini"},
      {"Polish", "DZIĘKUJĘ ZA GRĘ", u"DZIĘKUJĘ ZA GRĘ"},
      {"the shade", "▒▓", u"▒▓"},
      {"beyond the first plane", "\xF0\x9F\x8E\xAF", u"\U0001F3AF"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pc::ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(pc::FromUtf16(c.utf16), c.utf8);
  }
}

TEST(Utf16, WhatIsMalformedBecomesTheReplacementCharacter) {
  // The literal is split because b is a hex digit and would join the \xFF escape; \xC3 lacks its
  // second byte.
  EXPECT_EQ(pc::ToUtf16("a\xFF"
                        "b\xC3"),
            u"a\uFFFDb\uFFFD");
  // A high surrogate with no low one after it, then a low one with no high before it.
  EXPECT_EQ(pc::FromUtf16(std::u16string(u"a") + char16_t{0xD800} + u"b" + char16_t{0xDC00}), "a\uFFFDb\uFFFD");
}

}  // namespace
