// Key scripts: what each written key gives the program, and scripts that are
// refused.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/headless.h"

namespace {

using host::ParseKeyScript;
using host::ScriptItem;

// Feeds written key scripts to ParseKeyScript and checks the list of items that comes back. One
// table holds scripts of a single key with the character and scan code expected, and another holds
// scripts that must be refused with a piece of the message. Plain tests between them cover whole
// scripts, where keys, waits and screenshots must keep their order. An item's kind decides which
// of its fields count: ch and scan for a key, wait_ms for a wait, name for a shot.
struct KeyCase {
  const char* script;
  int ch, scan;
};
// GoogleTest finds this by the argument's type and uses it to show the case as its script; without
// it the struct would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.script; }

// One test body serves the three tables below: named keys, keys with modifiers and plain
// characters.
class OneKey : public testing::TestWithParam<KeyCase> {};

TEST_P(OneKey, GivesItsKeystroke) {
  const KeyCase c = GetParam();
  const auto items = ParseKeyScript(c.script);
  // Must stop the test on failure, because items[0] does not exist in an empty list.
  ASSERT_EQ(items.size(), 1u) << c.script;
  EXPECT_EQ(items[0].kind, ScriptItem::Key);
  EXPECT_EQ(items[0].ch, c.ch) << c.script;
  EXPECT_EQ(items[0].scan, c.scan) << c.script;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NamedKeys, OneKey,
    testing::Values(
        KeyCase{"<space>", 32, 57}, KeyCase{"<enter>", 13, 28}, KeyCase{"<esc>", 27, 1}, KeyCase{"<tab>", 9, 15},
        KeyCase{"<bs>", 8, 14}, KeyCase{"<lt>", '<', 51}, KeyCase{"<up>", 0, 72}, KeyCase{"<down>", 0, 80},
        KeyCase{"<left>", 0, 75}, KeyCase{"<right>", 0, 77}, KeyCase{"<pgup>", 0, 73}, KeyCase{"<pgdn>", 0, 81},
        KeyCase{"<home>", 0, 71}, KeyCase{"<end>", 0, 79}, KeyCase{"<ins>", 0, 82}, KeyCase{"<del>", 0, 83},
        KeyCase{"<f1>", 0, 59}, KeyCase{"<f2>", 0, 60}, KeyCase{"<f3>", 0, 61}, KeyCase{"<f4>", 0, 62},
        KeyCase{"<f5>", 0, 63}, KeyCase{"<f6>", 0, 64}, KeyCase{"<f7>", 0, 65}, KeyCase{"<f8>", 0, 66},
        KeyCase{"<f9>", 0, 67}, KeyCase{"<f10>", 0, 68}, KeyCase{"<f11>", 0, 133}, KeyCase{"<f12>", 0, 134},
        KeyCase{"<ENTER>", 13, 28}));

// Names and modifiers may be written in either case. Shift changes the scan code of some keys
// only: F1 goes from 59 to 84, but Left stays at 75. With a character it gives what a US keyboard
// types, so <shift-1> is '!' with the scan code 2 of the '1' key.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, OneKey,
    testing::Values(
        // Alt+F4 and Ctrl+Left reach the program as 0 and the scan codes of "k" and "s".
        KeyCase{"<alt-f4>", 0, 107}, KeyCase{"<ctrl-left>", 0, 115}, KeyCase{"<alt-d>", 0, 32},
        KeyCase{"<Alt-D>", 0, 32}, KeyCase{"<alt-q>", 0, 16}, KeyCase{"<alt-m>", 0, 50}, KeyCase{"<alt-1>", 0, 120},
        KeyCase{"<alt-9>", 0, 128}, KeyCase{"<alt-0>", 0, 129}, KeyCase{"<ctrl-a>", 1, 30},
        KeyCase{"<ctrl-z>", 26, 44}, KeyCase{"<ctrl-home>", 0, 119}, KeyCase{"<ctrl-f10>", 0, 103},
        KeyCase{"<alt-up>", 0, 152}, KeyCase{"<alt-f12>", 0, 140}, KeyCase{"<shift-tab>", 0, 15},
        KeyCase{"<shift-f1>", 0, 84}, KeyCase{"<shift-f11>", 0, 135}, KeyCase{"<shift-left>", 0, 75},
        KeyCase{"<shift-a>", 'A', 30}, KeyCase{"<shift-1>", '!', 2}, KeyCase{"<shift-0>", ')', 11}));

// Characters outside brackets stand for themselves. That holds for '>' too, as it only has a
// meaning after an opening '<'; a '<' has to be written <lt>.
INSTANTIATE_TEST_SUITE_P(
    Characters, OneKey,
    testing::Values(KeyCase{"s", 's', 31}, KeyCase{"k", 'k', 37}, KeyCase{"S", 'S', 31}, KeyCase{"1", '1', 2},
                    KeyCase{"3", '3', 4}, KeyCase{">", '>', 52}, KeyCase{"~", '~', 41}, KeyCase{"/", '/', 53},
                    // Polish letters, written in UTF-8, arrive as their code page 852 byte.
                    KeyCase{"ą", 0xA5, 0}, KeyCase{"Ż", 0xBD, 0}));
// clang-format on

TEST(KeyScript, PolishLettersGiveTheirCodePage852Bytes) {
  // In the order of the script below, nine small letters and then nine capitals.
  const std::vector<int> expected = {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE,
                                     0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD};
  const auto items = ParseKeyScript("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
  // Each letter is two bytes of UTF-8 but must give one item, and the space between the groups
  // gives none: 18 items in all. The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].ch, expected[i]) << i;
}

// Seven items remain: s, 2, the space, the wait, the shot, Alt+F4 and k. Blanks and line ends only
// lay the script out, so a space meant for the program has to be written <space>.
TEST(KeyScript, WhiteSpaceIsIgnoredAndEverythingElseKeptInOrder) {
  const auto items = ParseKeyScript(" s\t2\r\n <space><wait:250> <shot:aim-1>\n<alt-f4>k ");
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].ch, 's');
  EXPECT_EQ(items[1].ch, '2');
  EXPECT_EQ(items[2].ch, ' ');
  EXPECT_EQ(items[3].kind, ScriptItem::Wait);
  EXPECT_EQ(items[3].wait_ms, 250);
  EXPECT_EQ(items[4].kind, ScriptItem::Shot);
  EXPECT_EQ(items[4].name, "aim-1");
  // Told by its scan code, since the character of an extended key is 0.
  EXPECT_EQ(items[5].scan, 107);
  EXPECT_EQ(items[6].ch, 'k');
  // A script of nothing but white space is valid and gives no items.
  EXPECT_TRUE(ParseKeyScript(" \n\t").empty());
}

struct BadCase {
  const char* script;
  // Only a piece is compared, so the rest of the wording can change without touching the table.
  const char* message;  // a piece of the message
};
// PrintToString escapes control characters and broken UTF-8, which some of these scripts contain,
// so they don't reach the test's output raw.
void PrintTo(const BadCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.script)); }

// Kept apart from OneKey because its cases carry a message in place of a keystroke.
class Malformed : public testing::TestWithParam<BadCase> {};

TEST_P(Malformed, IsRefusedWithAMessage) {
  const BadCase c = GetParam();
  try {
    ParseKeyScript(c.script);
    // Reached only if the parser threw nothing. An exception that is not an invalid_argument
    // passes the catch below and fails the test as well.
    ADD_FAILURE() << "accepted: " << c.script;
  } catch (const std::invalid_argument& e) {
    // Positions in the messages count characters from 1: in "ab<" the open bracket is character 3.
    // On a mismatch the whole message is shown.
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    KeyScript, Malformed,
    testing::Values(BadCase{"ab<", "character 3: '<' without its closing '>'"},
                    BadCase{"<enter", "'<' without"}, BadCase{"<a<b>>", "'<' without"},
                    BadCase{"<foo>", "unknown key <foo>"}, BadCase{"<>", "unknown key <>"},
                    BadCase{"<f13>", "unknown key <f13>"}, BadCase{"<meta-a>", "unknown modifier in <meta-a>"},
                    BadCase{"<ctrl-alt-del>", "unknown key <ctrl-alt-del>"}, BadCase{"<alt-lt>", "unknown key <alt-lt>"},
                    BadCase{"<alt-enter>", "<alt-enter> gives no keystroke"},
                    BadCase{"<ctrl-1>", "<ctrl-1> gives no keystroke"}, BadCase{"<alt-ab>", "unknown key <alt-ab>"},
                    BadCase{"<wait:>", "<wait:> needs a whole number"}, BadCase{"<wait:-5>", "<wait:-5>"},
                    BadCase{"<wait:1.5>", "<wait:1.5>"}, BadCase{"<wait:1e3>", "<wait:1e3>"},
                    BadCase{"<wait:9999999999>", "at most 9 digits"}, BadCase{"<shot:>", "<shot:> needs a file name"},
                    BadCase{"<shot:../up>", "<shot:../up>"}, BadCase{"<shot:a/b>", "<shot:a/b>"},
                    BadCase{"<shot:.hidden>", "not starting with '.'"}, BadCase{"a\x01", "character 2: control"},
                    BadCase{"ok\xff", "character 3: not valid UTF-8"}, BadCase{"\xc4", "not valid UTF-8"},
                    BadCase{"\xc0\xaf", "not valid UTF-8"}, BadCase{"€", "'€' is not a character of code page 852"},
                    BadCase{"a¶", "character 2: '¶' stands for control code 20"},
                    BadCase{"←", "stands for control code 27"}, BadCase{"⌂", "stands for control code 127"}));
// clang-format on

}  // namespace
