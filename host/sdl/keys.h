// The desktop's key events as the PC's keystrokes.
//
// Keys that type a character come through the desktop's text input, so the
// keyboard layout, Shift and Caps Lock decide the character (a Polish layout's
// ą gives its code page 852 byte). The other keys, and Ctrl or the left Alt
// with a letter or digit, are looked up by the key itself in the keyboard
// table; the text a desktop still sends for such a key is dropped. The right
// Alt is left to the layout (AltGr types ą, ę, ł ...). Alt+Enter and F11 are
// the window's: they switch full screen. F8 (the screenshot), F7 (mute),
// F9 and F10 (quieter, louder) are the host's too: no screen of the game
// reads them.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/keyboard.h"

namespace host::sdl {

struct KeyAction {
  enum Kind { None, Key, ToggleFullScreen, Screenshot, Mute, Quieter, Louder } kind = None;
  pc::KeyStroke key{};
};

class KeyTranslator {
 public:
  KeyAction KeyDown(const SDL_Keysym& key, bool repeat);
  void KeyUp();
  std::vector<pc::KeyStroke> Text(const char* utf8);

 private:
  bool text_taken_ = false;  // the key now down already gave its keystroke
};

}  // namespace host::sdl
