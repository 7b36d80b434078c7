// The browser's key events as the PC's keystrokes.
//
// A key event brings the key's meaning (`key`: "ArrowUp", "F5", "ą", "A" ...)
// and the modifiers held. Named keys, and Ctrl or Alt with a letter or digit,
// are looked up in the platform's keyboard table; a key that types one
// character gives that character's code page 852 byte (the keyboard layout,
// Shift and Caps Lock have already chosen it, AltGr included). Alt+Enter and
// F11 switch full screen; F9, F10 and F7 (no modifier held) are the page's
// volume: quieter, louder, mute on and off; F8 (no modifier held) saves a
// screenshot. No screen of the game reads them.
// The browser's own shortcuts (reload, closing or switching tabs, zoom, the
// developer tools) are left to the browser and never reach the game.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace host::web {

// Modifier bits as the page passes them.
enum KeyModifiers : int {
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kMeta = 8,
  kAltGraph = 16,
};

struct KeyAction {
  enum Kind {
    Browser,           // the browser's: not the game's, and the page does not stop it
    Ignored,           // no keystroke on the PC, but the page keeps it from the browser
    Key,               // the keystroke `key`
    ToggleFullScreen,  // the page's own keys
    Quieter,
    Louder,
    ToggleMute,
    Screenshot,
  } kind = Ignored;
  pc::KeyStroke key{};
};

// `key`: the event's key value (UTF-8); `mods`: KeyModifiers bits.
KeyAction TranslateKey(std::string_view key, int mods);

}  // namespace host::web
