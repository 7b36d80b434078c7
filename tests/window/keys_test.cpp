// The desktop's key events as the PC's keystrokes.
#include "host/sdl/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using host::sdl::KeyAction;
using host::sdl::KeyTranslator;
using pc::KeyStroke;

SDL_Keysym Key(SDL_Scancode scan, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = scan;
  k.sym = sym;
  k.mod = mod;
  return k;
}

struct Case {
  const char* name;
  SDL_Keysym key;
  const char* text;  // what the desktop's text input sends for it, or nullptr
  std::vector<KeyStroke> expected;
};

// One key pressed and released, as the desktop reports it.
std::vector<KeyStroke> Press(KeyTranslator& keys, const SDL_Keysym& key, const char* text) {
  std::vector<KeyStroke> got;
  const KeyAction action = keys.KeyDown(key, false);
  EXPECT_NE(action.kind, KeyAction::ToggleFullScreen);
  if (action.kind == KeyAction::Key) got.push_back(action.key);
  if (text != nullptr) {
    for (const KeyStroke& k : keys.Text(text)) got.push_back(k);
  }
  keys.KeyUp();
  return got;
}

TEST(Keys, EachKeyGivesThePcKeystroke) {
  const Case cases[] = {
      {"letter", Key(SDL_SCANCODE_S, 's'), "s", {{'s', 31}}},
      {"Caps Lock or Shift", Key(SDL_SCANCODE_S, 's', KMOD_CAPS), "S", {{'S', 31}}},
      {"digit", Key(SDL_SCANCODE_2, '2'), "2", {{'2', 3}}},
      {"Polish letter by AltGr", Key(SDL_SCANCODE_A, 'a', KMOD_RALT), "ą", {{0xA5, 0}}},
      {"Polish capital", Key(SDL_SCANCODE_L, 'l', KMOD_RALT | KMOD_SHIFT), "Ł", {{0x9D, 0}}},
      {"a character code page 852 lacks", Key(SDL_SCANCODE_E, 'e', KMOD_RALT), "€", {}},
      {"Space", Key(SDL_SCANCODE_SPACE, ' '), " ", {{32, 57}}},
      {"Enter", Key(SDL_SCANCODE_RETURN, SDLK_RETURN), nullptr, {{13, 28}}},
      {"keypad Enter", Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), nullptr, {{13, 28}}},
      {"Esc", Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), nullptr, {{27, 1}}},
      {"Backspace", Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), nullptr, {{8, 14}}},
      {"Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB), nullptr, {{9, 15}}},
      {"Shift+Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), nullptr, {{0, 15}}},
      {"Up", Key(SDL_SCANCODE_UP, SDLK_UP), nullptr, {{0, 72}}},
      {"Down", Key(SDL_SCANCODE_DOWN, SDLK_DOWN), nullptr, {{0, 80}}},
      {"Left", Key(SDL_SCANCODE_LEFT, SDLK_LEFT), nullptr, {{0, 75}}},
      {"Right", Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT), nullptr, {{0, 77}}},
      {"PgUp", Key(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), nullptr, {{0, 73}}},
      {"PgDn", Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), nullptr, {{0, 81}}},
      {"Home", Key(SDL_SCANCODE_HOME, SDLK_HOME), nullptr, {{0, 71}}},
      {"End", Key(SDL_SCANCODE_END, SDLK_END), nullptr, {{0, 79}}},
      {"Ins", Key(SDL_SCANCODE_INSERT, SDLK_INSERT), nullptr, {{0, 82}}},
      {"Del", Key(SDL_SCANCODE_DELETE, SDLK_DELETE), nullptr, {{0, 83}}},
      {"F1", Key(SDL_SCANCODE_F1, SDLK_F1), nullptr, {{0, 59}}},
      {"F6", Key(SDL_SCANCODE_F6, SDLK_F6), nullptr, {{0, 64}}},
      {"F12", Key(SDL_SCANCODE_F12, SDLK_F12), nullptr, {{0, 134}}},
      {"Shift+F1", Key(SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT), nullptr, {{0, 84}}},
      {"Ctrl+F1", Key(SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL), nullptr, {{0, 94}}},
      {"Alt+F4", Key(SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), nullptr, {{0, 107}}},
      {"Ctrl+Left", Key(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL), nullptr, {{0, 115}}},
      {"Ctrl+Right", Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RCTRL), nullptr, {{0, 116}}},
      {"Alt+Up", Key(SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT), nullptr, {{0, 152}}},
      {"Ctrl+letter", Key(SDL_SCANCODE_C, 'c', KMOD_LCTRL), nullptr, {{3, 46}}},
      {"Alt+letter, whose text is dropped", Key(SDL_SCANCODE_D, 'd', KMOD_LALT), "d", {{0, 32}}},
      {"Alt+digit", Key(SDL_SCANCODE_1, '1', KMOD_LALT), "1", {{0, 120}}},
      {"Alt+0", Key(SDL_SCANCODE_0, '0', KMOD_LALT), "0", {{0, 129}}},
      {"Alt+Space, whose text is dropped", Key(SDL_SCANCODE_SPACE, ' ', KMOD_LALT), " ", {{32, 57}}},
      {"keypad without Num Lock", Key(SDL_SCANCODE_KP_8, SDLK_KP_8), nullptr, {{0, 72}}},
      {"keypad with Num Lock", Key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), "8", {{'8', 9}}},
      {"a modifier alone", Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), nullptr, {}},
  };
  for (const Case& c : cases) {
    KeyTranslator keys;
    EXPECT_EQ(Press(keys, c.key, c.text), c.expected) << c.name;
  }
}

TEST(Keys, TextWithoutAKeyIsTyped) {
  KeyTranslator keys;
  EXPECT_EQ(keys.Text("żó"), (std::vector<KeyStroke>{{0xBE, 0}, {0xA2, 0}}));
}

TEST(Keys, AltEnterAndF11AreTheWindowsOwn) {
  KeyTranslator keys;
  EXPECT_EQ(keys.KeyDown(Key(SDL_SCANCODE_F11, SDLK_F11), false).kind, KeyAction::ToggleFullScreen);
  EXPECT_EQ(keys.KeyDown(Key(SDL_SCANCODE_F11, SDLK_F11), true).kind, KeyAction::None) << "a held F11 switches once";
  keys.KeyUp();
  EXPECT_EQ(keys.KeyDown(Key(SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT), false).kind, KeyAction::ToggleFullScreen);
  keys.KeyUp();
  EXPECT_EQ(keys.KeyDown(Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), false).kind, KeyAction::ToggleFullScreen);
  EXPECT_TRUE(keys.Text("\r").empty());
  keys.KeyUp();
  EXPECT_EQ(keys.KeyDown(Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), false).kind,
            KeyAction::ToggleFullScreen);
}

TEST(Keys, F7ToF10AreTheHostsOwnAndOnlyTheVolumeStepsRepeatWhenHeld) {
  struct HostKey {
    SDL_Scancode scan;
    SDL_Keycode sym;
    KeyAction::Kind kind;
    bool repeats;
  } cases[] = {{SDL_SCANCODE_F7, SDLK_F7, KeyAction::Mute, false},
               {SDL_SCANCODE_F8, SDLK_F8, KeyAction::Screenshot, false},
               {SDL_SCANCODE_F9, SDLK_F9, KeyAction::Quieter, true},
               {SDL_SCANCODE_F10, SDLK_F10, KeyAction::Louder, true}};
  for (const HostKey& c : cases) {
    KeyTranslator keys;
    EXPECT_EQ(keys.KeyDown(Key(c.scan, c.sym), false).kind, c.kind) << c.sym;
    EXPECT_EQ(keys.KeyDown(Key(c.scan, c.sym), true).kind, c.repeats ? c.kind : KeyAction::None) << c.sym;
    keys.KeyUp();
    EXPECT_EQ(keys.KeyDown(Key(c.scan, c.sym, KMOD_LSHIFT), false).kind, c.kind) << c.sym;
  }
}

TEST(Keys, HeldKeysRepeat) {
  KeyTranslator keys;
  for (int i = 0; i < 3; ++i) {
    const KeyAction a = keys.KeyDown(Key(SDL_SCANCODE_UP, SDLK_UP), i > 0);
    EXPECT_EQ(a.kind, KeyAction::Key);
    EXPECT_EQ(a.key, (KeyStroke{0, 72}));
  }
}

}  // namespace
