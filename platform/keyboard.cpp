// The keyboard: the BIOS's 15-key buffer and the one table of keystrokes
// (character, scan code) that every host turns its key events into.
#include "platform/keyboard.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {

// The PC's buffer has 16 slots of which one always stays free.
constexpr size_t kBufferKeys = 15;

std::array<KeyStroke, kBufferKeys> g_keys;
size_t g_first = 0;
size_t g_count = 0;
bool g_quit_requested = false;
bool g_quit_delivered = false;
double g_last_taken = 0;

struct NamedKeyCodes {
  NamedKey key;
  const char* name;
  // Character and scan code without modifier, with Shift, Ctrl and Alt; a
  // character of -1 where that combination gives no keystroke.
  int codes[4][2];
};

constexpr int kNone = -1;

// Extended keys give character 0; the cursor block gives the same codes with
// and without Shift.
// clang-format off
constexpr NamedKeyCodes kNamedKeys[] = {
    {NamedKey::Space, "space", {{32, 57}, {32, 57}, {32, 57}, {32, 57}}},
    {NamedKey::Enter, "enter", {{13, 28}, {13, 28}, {10, 28}, {kNone, 0}}},
    {NamedKey::Esc, "esc", {{27, 1}, {27, 1}, {27, 1}, {kNone, 0}}},
    {NamedKey::Tab, "tab", {{9, 15}, {0, 15}, {kNone, 0}, {kNone, 0}}},
    {NamedKey::Backspace, "bs", {{8, 14}, {8, 14}, {127, 14}, {kNone, 0}}},
    {NamedKey::Up, "up", {{0, 72}, {0, 72}, {0, 141}, {0, 152}}},
    {NamedKey::Down, "down", {{0, 80}, {0, 80}, {0, 145}, {0, 160}}},
    {NamedKey::Left, "left", {{0, 75}, {0, 75}, {0, 115}, {0, 155}}},
    {NamedKey::Right, "right", {{0, 77}, {0, 77}, {0, 116}, {0, 157}}},
    {NamedKey::PgUp, "pgup", {{0, 73}, {0, 73}, {0, 132}, {0, 153}}},
    {NamedKey::PgDn, "pgdn", {{0, 81}, {0, 81}, {0, 118}, {0, 161}}},
    {NamedKey::Home, "home", {{0, 71}, {0, 71}, {0, 119}, {0, 151}}},
    {NamedKey::End, "end", {{0, 79}, {0, 79}, {0, 117}, {0, 159}}},
    {NamedKey::Ins, "ins", {{0, 82}, {0, 82}, {0, 146}, {0, 162}}},
    {NamedKey::Del, "del", {{0, 83}, {0, 83}, {0, 147}, {0, 163}}},
    {NamedKey::F1, "f1", {{0, 59}, {0, 84}, {0, 94}, {0, 104}}},
    {NamedKey::F2, "f2", {{0, 60}, {0, 85}, {0, 95}, {0, 105}}},
    {NamedKey::F3, "f3", {{0, 61}, {0, 86}, {0, 96}, {0, 106}}},
    {NamedKey::F4, "f4", {{0, 62}, {0, 87}, {0, 97}, {0, 107}}},
    {NamedKey::F5, "f5", {{0, 63}, {0, 88}, {0, 98}, {0, 108}}},
    {NamedKey::F6, "f6", {{0, 64}, {0, 89}, {0, 99}, {0, 109}}},
    {NamedKey::F7, "f7", {{0, 65}, {0, 90}, {0, 100}, {0, 110}}},
    {NamedKey::F8, "f8", {{0, 66}, {0, 91}, {0, 101}, {0, 111}}},
    {NamedKey::F9, "f9", {{0, 67}, {0, 92}, {0, 102}, {0, 112}}},
    {NamedKey::F10, "f10", {{0, 68}, {0, 93}, {0, 103}, {0, 113}}},
    {NamedKey::F11, "f11", {{0, 133}, {0, 135}, {0, 137}, {0, 139}}},
    {NamedKey::F12, "f12", {{0, 134}, {0, 136}, {0, 138}, {0, 140}}},
};
// clang-format on

// Scan codes of the US layout for the printable ASCII characters 32..126;
// the shifted and unshifted character of a key share its code.
// clang-format off
constexpr uint8_t kAsciiScan[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // space ! " # $ % & ' ( ) * + , - . /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0-9 : ; < = > ?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ A-O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P-Z [ \ ] ^ _
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // ` a-o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p-z { | } ~
};
// clang-format on

}  // namespace

std::optional<NamedKey> NamedKeyByName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedKeyCodes& k : kNamedKeys) {
    if (lower == k.name) return k.key;
  }
  return std::nullopt;
}

std::optional<KeyStroke> NamedKeyStroke(NamedKey key, Modifier mod) {
  for (const NamedKeyCodes& k : kNamedKeys) {
    if (k.key != key) continue;
    const int* code = k.codes[static_cast<int>(mod)];
    if (code[0] == kNone) return std::nullopt;
    return KeyStroke{static_cast<uint8_t>(code[0]), static_cast<uint8_t>(code[1])};
  }
  return std::nullopt;
}

std::optional<KeyStroke> CharKeyStroke(uint8_t ch, Modifier mod) {
  if (mod == Modifier::None || mod == Modifier::Shift) return TypedChar(ch);
  const uint8_t lower = static_cast<uint8_t>(std::tolower(ch));
  const bool letter = lower >= 'a' && lower <= 'z';
  const bool digit = ch >= '0' && ch <= '9';
  const uint8_t scan = letter ? kAsciiScan[lower - 32] : 0;
  if (mod == Modifier::Ctrl) {
    if (!letter) return std::nullopt;
    return KeyStroke{static_cast<uint8_t>(lower - 'a' + 1), scan};
  }
  if (letter) return KeyStroke{0, scan};
  // Alt with the top row's digits: 1 to 9 give 120 to 128, 0 gives 129.
  if (digit) return KeyStroke{0, static_cast<uint8_t>(ch == '0' ? 129 : 119 + (ch - '0'))};
  return std::nullopt;
}

KeyStroke TypedChar(uint8_t ch) {
  if (ch >= 32 && ch <= 126) return KeyStroke{ch, kAsciiScan[ch - 32]};
  return KeyStroke{ch, 0};
}

void PressKey(KeyStroke key) { detail::KeyFromHost(key); }

void RequestQuit() {
  g_quit_requested = true;
  detail::QuitFromHost();
}

double LastKeyTakenAt() { return g_last_taken; }

namespace detail {

bool PushKey(KeyStroke key) {
  if (g_count == kBufferKeys) return false;
  g_keys[(g_first + g_count) % kBufferKeys] = key;
  ++g_count;
  return true;
}

std::optional<KeyStroke> TakeKey() {
  if (g_count == 0) return std::nullopt;
  const KeyStroke key = g_keys[g_first];
  g_first = (g_first + 1) % kBufferKeys;
  --g_count;
  g_last_taken = CurrentHost().NowMs();
  return key;
}

bool KeyWaiting() { return g_count > 0; }

void ResetKeyboard() {
  g_first = 0;
  g_count = 0;
  g_quit_requested = false;
  g_quit_delivered = false;
  g_last_taken = 0;
}

bool QuitPending() { return g_quit_requested && !g_quit_delivered; }

void QuitDelivered() { g_quit_delivered = true; }

}  // namespace detail
}  // namespace pc
