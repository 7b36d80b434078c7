// The keyboard: the BIOS buffer's 15 keys, extended keys as 0 and then the
// scan code, the keystroke table, the waits and the quit request.
#include <gtest/gtest.h>

#include <vector>

#include "fake_host.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace {

using namespace pc;

// Drives the keyboard layer against a fake host that holds the clock, counts waits and publishes,
// and keeps a trace. Keys come in by two ways: PressKey puts a keystroke straight into the buffer,
// while those in host_.keys are handed over when the program waits. ReadKey and KeyPressed are
// then checked for what they return and for whether they had to wait. A quit request is followed
// through the same calls, as it surfaces from a delay or a wait for a key. The KeyTable tests need
// no host, since they check plain lookups from names and characters to keystrokes.
class Keyboard : public fake::PoweredOn {};

// A keystroke is a character and a scan code. Only character 0 makes ReadKey hand over the scan
// code as well, so two keystrokes take three reads here and the 31 of 's' is never seen.
TEST_F(Keyboard, ExtendedKeyGivesZeroThenItsScanCode) {
  PressKey({0, 72});
  PressKey({'s', 31});
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code is waiting
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 's');
  EXPECT_EQ(host_.waits_for_keys, 0);
}

TEST_F(Keyboard, ScanCodeWaitingWithTheBufferEmpty) {
  PressKey({0, 107});  // Alt+F4: its scan code is the letter k
  EXPECT_EQ(ReadKey(), 0);
  // Counted after the first read, so that only what KeyPressed itself does can change the number.
  const int publishes = host_.publishes;
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(host_.publishes, publishes);  // answered without looking at the host
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(Keyboard, BufferHoldsFifteenAndDropsTheRest) {
  // Presses 'a' to 'q'. The first 15, up to 'o', are kept; 'p' and 'q' find the buffer full and
  // are lost without displacing older keys.
  for (int i = 0; i < 17; ++i) PressKey({static_cast<uint8_t>('a' + i), 0});
  std::vector<uint8_t> read;
  for (int i = 0; i < 15; ++i) read.push_back(ReadKey());
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(read[i], 'a' + i);
  EXPECT_FALSE(KeyPressed());
  // Nothing more is waiting: the next read waits for the host's next key.
  host_.keys = {{'z', 44}};
  EXPECT_EQ(ReadKey(), 'z');
  // The 15 buffered reads cost no wait; the one for 'z' is the first.
  EXPECT_EQ(host_.waits_for_keys, 1);
}

TEST_F(Keyboard, ReadKeyWaitsPublishesAndNotesWhenItTookTheKey) {
  host_.now = 250;
  host_.keys = {{'x', 45}};
  // Before any key has been taken the time reads 0.
  EXPECT_EQ(LastKeyTakenAt(), 0);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(host_.publishes, 1);
  EXPECT_EQ(LastKeyTakenAt(), 250);
  // With no key left to give, the wait ends in an exception, so a test that reads too often stops
  // instead of hanging.
  EXPECT_THROW(ReadKey(), Halted);  // the host has no more keys
}

// Looking at an empty keyboard and nothing else: the third look in a row
// waits for a key; anything done between two looks starts the count again,
// whether the host keeps a trace or not.
class EmptyLooks : public fake::PoweredOn, public testing::WithParamInterface<bool> {};

// Taking 'x' with ReadKey ends the first row of looks. After that come three pairs of looks,
// parted by Delay and Random; no pair reaches a third look, so the wait count stays at 1.
TEST_P(EmptyLooks, OnlyLookingAtAnEmptyKeyboardWaitsForAKey) {
  host_.tracing = GetParam();
  host_.keys = {{'x', 45}, {'y', 21}};
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(host_.waits_for_keys, 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(host_.waits_for_keys, 1);
  EXPECT_EQ(ReadKey(), 'x');

  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  Delay(10);
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  Random(5);
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(host_.waits_for_keys, 1);
  // The third look in a row since Random: it waits, receives 'y' and so returns true.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(host_.waits_for_keys, 2);
}

// Bool() runs the test with tracing off and on.
INSTANTIATE_TEST_SUITE_P(TraceKeptOrNot, EmptyLooks, testing::Bool());

TEST_F(Keyboard, ReadKeyTrace) {
  host_.now = 12.5;
  PressKey({0, 59});
  ReadKey();
  ReadKey();
  // One extended key leaves two records, one for each read, and PressKey leaves none. The
  // assertion stops the test before the indexing below could go past the end.
  ASSERT_EQ(host_.trace.size(), 2u);
  EXPECT_EQ(host_.trace[0], (nlohmann::json{{"t", 12.5}, {"op", "ReadKey"}, {"result", 0}}));
  EXPECT_EQ(host_.trace[1]["result"], 59);
}

struct NamedCase {
  NamedKey key;
  Modifier mod;
  // Empty when the combination gives no keystroke at all, as Alt with Esc does.
  std::optional<KeyStroke> stroke;
};

TEST(KeyTable, NamedKeys) {
  const NamedCase cases[] = {
      {NamedKey::Enter, Modifier::None, KeyStroke{13, 28}},
      {NamedKey::Esc, Modifier::None, KeyStroke{27, 1}},
      {NamedKey::Backspace, Modifier::None, KeyStroke{8, 14}},
      {NamedKey::Tab, Modifier::None, KeyStroke{9, 15}},
      {NamedKey::Tab, Modifier::Shift, KeyStroke{0, 15}},
      {NamedKey::Space, Modifier::None, KeyStroke{32, 57}},
      {NamedKey::Up, Modifier::None, KeyStroke{0, 72}},
      {NamedKey::Up, Modifier::Shift, KeyStroke{0, 72}},
      {NamedKey::Left, Modifier::Ctrl, KeyStroke{0, 115}},  // the letter s
      {NamedKey::Right, Modifier::Ctrl, KeyStroke{0, 116}},
      {NamedKey::Down, Modifier::Ctrl, KeyStroke{0, 145}},
      {NamedKey::Home, Modifier::Ctrl, KeyStroke{0, 119}},
      {NamedKey::PgUp, Modifier::Ctrl, KeyStroke{0, 132}},
      {NamedKey::Del, Modifier::Alt, KeyStroke{0, 163}},
      {NamedKey::End, Modifier::Alt, KeyStroke{0, 159}},
      {NamedKey::F1, Modifier::None, KeyStroke{0, 59}},
      {NamedKey::F10, Modifier::None, KeyStroke{0, 68}},
      {NamedKey::F1, Modifier::Shift, KeyStroke{0, 84}},
      {NamedKey::F10, Modifier::Ctrl, KeyStroke{0, 103}},
      {NamedKey::F4, Modifier::Alt, KeyStroke{0, 107}},  // the letter k
      {NamedKey::F11, Modifier::None, KeyStroke{0, 133}},
      {NamedKey::F12, Modifier::Alt, KeyStroke{0, 140}},
      {NamedKey::Esc, Modifier::Alt, std::nullopt},
  };
  for (const NamedCase& c : cases) {
    // The modifiers and keys are scoped enums, which a stream won't print, so a failure shows them
    // as numbers.
    EXPECT_EQ(NamedKeyStroke(c.key, c.mod), c.stroke)
        << static_cast<int>(c.key) << " with modifier " << static_cast<int>(c.mod);
  }
}

TEST(KeyTable, Names) {
  EXPECT_EQ(NamedKeyByName("bs"), NamedKey::Backspace);
  EXPECT_EQ(NamedKeyByName("pgdn"), NamedKey::PgDn);
  EXPECT_EQ(NamedKeyByName("f12"), NamedKey::F12);
  // An unknown name gives an empty result, not an error; the caller has to check for it.
  EXPECT_EQ(NamedKeyByName("f13"), std::nullopt);
  EXPECT_EQ(NamedKeyByName(""), std::nullopt);
}

// With Alt, a letter gives 0 and its own key's scan code, while digits run from 120 for '1' to 129
// for '0'. With Ctrl, a letter gives its place in the alphabet, 3 for 'c' and 26 for 'Z',
// whichever case it is written in.
TEST(KeyTable, LettersAndDigitsWithModifiers) {
  EXPECT_EQ(CharKeyStroke('d', Modifier::Alt), (KeyStroke{0, 32}));
  EXPECT_EQ(CharKeyStroke('q', Modifier::Alt), (KeyStroke{0, 16}));
  EXPECT_EQ(CharKeyStroke('m', Modifier::Alt), (KeyStroke{0, 50}));
  EXPECT_EQ(CharKeyStroke('1', Modifier::Alt), (KeyStroke{0, 120}));
  EXPECT_EQ(CharKeyStroke('0', Modifier::Alt), (KeyStroke{0, 129}));
  EXPECT_EQ(CharKeyStroke('c', Modifier::Ctrl), (KeyStroke{3, 46}));
  EXPECT_EQ(CharKeyStroke('Z', Modifier::Ctrl), (KeyStroke{26, 44}));
  EXPECT_EQ(CharKeyStroke('s', Modifier::None), (KeyStroke{'s', 31}));
  EXPECT_EQ(CharKeyStroke('S', Modifier::Shift), (KeyStroke{'S', 31}));
  EXPECT_EQ(CharKeyStroke('-', Modifier::Alt), std::nullopt);
}

// The scan code names the key and not the character, so '1' and '!' share 2, and 'k' and 'K' share
// 37.
TEST(KeyTable, TypedCharacters) {
  EXPECT_EQ(TypedChar('k'), (KeyStroke{'k', 37}));
  EXPECT_EQ(TypedChar('K'), (KeyStroke{'K', 37}));
  EXPECT_EQ(TypedChar('1'), (KeyStroke{'1', 2}));
  EXPECT_EQ(TypedChar('!'), (KeyStroke{'!', 2}));
  EXPECT_EQ(TypedChar(' '), (KeyStroke{' ', 57}));
  EXPECT_EQ(TypedChar('/'), (KeyStroke{'/', 53}));
  EXPECT_EQ(TypedChar('~'), (KeyStroke{'~', 41}));
  EXPECT_EQ(TypedChar(0xA5), (KeyStroke{0xA5, 0}));  // a Polish letter: no US key
}

TEST_F(Keyboard, QuitUnwindsOnceWhileGraphicsAreOpen) {
  int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_TRUE(GraphicsOpen());
  RequestQuit();
  // Throwing uses the request up: the same call just below goes through, so code that cleans up
  // after the quit can still wait.
  EXPECT_THROW(Delay(10), QuitSignal);
  EXPECT_NO_THROW(Delay(10));
  EXPECT_NO_THROW(WaitVerticalBlank());
}

TEST_F(Keyboard, QuitIgnoredInTextMode) {
  RequestQuit();
  EXPECT_NO_THROW(Delay(10));
  EXPECT_NO_THROW(KeyPressed());
}

TEST_F(Keyboard, QuitEndsAWaitForKeys) {
  int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "");
  RequestQuit();
  // The host has no keys here, which would otherwise end the read with Halted. QuitSignal shows
  // that the request is noticed first.
  EXPECT_THROW(ReadKey(), QuitSignal);
}

// Speaker and waits: the pitch is that of the timer's whole divisor.
TEST_F(Keyboard, SoundDelayAndRetrace) {
  host_.now = 100;
  Sound(18);  // too low: left as it was
  Sound(1000);
  Delay(20);
  Sound(65527);
  NoSound();
  WaitVerticalBlank();
  // Four calls set or stop the sound but only three reach the speaker: Sound(18) would need a
  // divisor of 66287, too big for the timer's 16 bits. It is still traced below.
  ASSERT_EQ(host_.speaker.size(), 3u);
  EXPECT_EQ(host_.speaker[0].first, 100);
  // 1193181 / 1000 is cut to 1193, so the pitch is about 1000.15 Hz.
  EXPECT_DOUBLE_EQ(host_.speaker[0].second, 1193181.0 / 1193);
  EXPECT_EQ(host_.speaker[1].first, 120);
  // 1193181 / 65527 is cut to 18, which gives about 66288 Hz.
  EXPECT_DOUBLE_EQ(host_.speaker[1].second, 1193181.0 / 18);
  EXPECT_EQ(host_.speaker[2], (std::pair<double, double>{120, 0}));
  EXPECT_GT(host_.now, 120);
  EXPECT_EQ(host_.trace[0], (nlohmann::json{{"t", 100}, {"op", "Sound"}, {"hz", 18}}));
  // A delay is traced with the time it began, 100, not the 120 at which it ended.
  EXPECT_EQ(host_.trace[2], (nlohmann::json{{"t", 100}, {"op", "Delay"}, {"ms", 20}}));
  EXPECT_EQ(host_.trace.back()["op"], "WaitRetrace");
}

}  // namespace
