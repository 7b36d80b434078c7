// The PC keyboard: keystrokes as the BIOS gives them (character, scan code),
// the one table of extended codes, and the entry by which hosts put keys into
// the 15-key buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct KeyStroke {
  uint8_t ch;    // 0 for an extended key
  uint8_t scan;  // the scan code; the second character of an extended key
  bool operator==(const KeyStroke&) const = default;
};

enum class Modifier { None, Shift, Ctrl, Alt };

// clang-format off
enum class NamedKey {
  Space, Enter, Esc, Tab, Backspace,
  Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// Looks up "space", "enter", "esc", "tab", "bs", "up", "down", "left",
// "right", "pgup", "pgdn", "home", "end", "ins", "del", "f1" ... "f12".
std::optional<NamedKey> NamedKeyByName(std::string_view name);

// The keystroke of a named key with a modifier; nothing where the PC gives
// no keystroke for that combination.
std::optional<KeyStroke> NamedKeyStroke(NamedKey key, Modifier mod);
// Ctrl or Alt with a letter (a-z) or digit (0-9); None and Shift give the
// plain character.
std::optional<KeyStroke> CharKeyStroke(uint8_t ch, Modifier mod);
// A printable character typed (code page 852 byte), with the scan code of its
// key where it has one on the US layout.
KeyStroke TypedChar(uint8_t ch);

// Hosts: a key was pressed. Dropped when the buffer already holds 15.
void PressKey(KeyStroke key);
// Hosts: the player asked to leave (window closed, Ctrl+C, a termination
// signal). The next wait of the program, while graphics are open, unwinds
// with QuitSignal to the program's entry.
void RequestQuit();
// Hosts: the clock time at which the program last took a keystroke from the
// buffer (0 before the first).
double LastKeyTakenAt();

struct QuitSignal {};

}  // namespace pc
