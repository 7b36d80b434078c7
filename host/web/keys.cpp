#include "host/web/keys.h"

#include "platform/cp852.h"
#include "platform/utf8.h"

namespace host::web {
namespace {

struct NamedKeyValue {
  std::string_view value;
  pc::NamedKey key;
};

// The key values of the named keys; the keypad gives the same values as the
// cursor block when Num Lock is off, and digits when it is on.
// clang-format off
constexpr NamedKeyValue kNamedKeyValues[] = {
    {" ", pc::NamedKey::Space},         {"Enter", pc::NamedKey::Enter},
    {"Escape", pc::NamedKey::Esc},      {"Tab", pc::NamedKey::Tab},
    {"Backspace", pc::NamedKey::Backspace},
    {"ArrowUp", pc::NamedKey::Up},      {"ArrowDown", pc::NamedKey::Down},
    {"ArrowLeft", pc::NamedKey::Left},  {"ArrowRight", pc::NamedKey::Right},
    {"PageUp", pc::NamedKey::PgUp},     {"PageDown", pc::NamedKey::PgDn},
    {"Home", pc::NamedKey::Home},       {"End", pc::NamedKey::End},
    {"Insert", pc::NamedKey::Ins},      {"Delete", pc::NamedKey::Del},
    {"F1", pc::NamedKey::F1},           {"F2", pc::NamedKey::F2},
    {"F3", pc::NamedKey::F3},           {"F4", pc::NamedKey::F4},
    {"F5", pc::NamedKey::F5},           {"F6", pc::NamedKey::F6},
    {"F7", pc::NamedKey::F7},           {"F8", pc::NamedKey::F8},
    {"F9", pc::NamedKey::F9},           {"F10", pc::NamedKey::F10},
    {"F11", pc::NamedKey::F11},         {"F12", pc::NamedKey::F12},
};
// clang-format on

std::optional<pc::NamedKey> NamedKeyOf(std::string_view key) {
  for (const NamedKeyValue& k : kNamedKeyValues) {
    if (k.value == key) return k.key;
  }
  return std::nullopt;
}

// The one code point of `key`, or nothing when it holds more or none.
std::optional<char32_t> SingleCodePoint(std::string_view key) {
  size_t i = 0;
  const std::optional<char32_t> cp = pc::NextCodePoint(key, i);
  if (!cp || i != key.size()) return std::nullopt;
  return cp;
}

// Reload (F5, Ctrl+R), closing, opening and switching tabs and windows (Ctrl
// with a letter or digit, Ctrl+Tab, Ctrl+PgUp/PgDn, Ctrl+F4, Alt+F4), zoom
// (Ctrl with + - 0), the developer tools (F12) and anything with the system
// key stay the browser's.
bool BrowserShortcut(const std::optional<pc::NamedKey>& named, int mods) {
  if (mods & kMeta) return true;
  if (named == pc::NamedKey::F5 || named == pc::NamedKey::F12) return true;
  if ((mods & kAlt) && named == pc::NamedKey::F4) return true;
  if ((mods & kCtrl) && !(mods & kAltGraph)) {
    if (!named) return true;
    return named == pc::NamedKey::Tab || named == pc::NamedKey::PgUp || named == pc::NamedKey::PgDn ||
           named == pc::NamedKey::F4;
  }
  return false;
}

}  // namespace

KeyAction TranslateKey(std::string_view key, int mods) {
  const std::optional<pc::NamedKey> named = NamedKeyOf(key);
  if (named == pc::NamedKey::F11 || (named == pc::NamedKey::Enter && (mods & kAlt))) {
    return KeyAction{KeyAction::ToggleFullScreen};
  }
  if (mods == 0 && named == pc::NamedKey::F9) return KeyAction{KeyAction::Quieter};
  if (mods == 0 && named == pc::NamedKey::F10) return KeyAction{KeyAction::Louder};
  if (mods == 0 && named == pc::NamedKey::F7) return KeyAction{KeyAction::ToggleMute};
  if (mods == 0 && named == pc::NamedKey::F8) return KeyAction{KeyAction::Screenshot};
  if (BrowserShortcut(named, mods)) return KeyAction{KeyAction::Browser};
  // AltGr types characters; only a plain Alt makes the Alt keystrokes.
  const bool alt = (mods & kAlt) && !(mods & kAltGraph);
  const bool ctrl = (mods & kCtrl) && !(mods & kAltGraph);
  const pc::Modifier mod = alt               ? pc::Modifier::Alt
                           : ctrl            ? pc::Modifier::Ctrl
                           : (mods & kShift) ? pc::Modifier::Shift
                                             : pc::Modifier::None;
  std::optional<pc::KeyStroke> stroke;
  if (named) {
    stroke = pc::NamedKeyStroke(*named, mod);
  } else if (const std::optional<char32_t> cp = SingleCodePoint(key)) {
    const char32_t lower = *cp >= 'A' && *cp <= 'Z' ? *cp + ('a' - 'A') : *cp;
    const bool letter_or_digit = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
    if (alt && letter_or_digit) {
      stroke = pc::CharKeyStroke(static_cast<uint8_t>(lower), mod);
    } else if (!alt) {
      const int byte = pc::Cp852Byte(*cp);
      if (byte >= 32 && byte != 127) stroke = pc::TypedChar(static_cast<uint8_t>(byte));
    }
  }
  if (!stroke) return KeyAction{KeyAction::Ignored};
  return KeyAction{KeyAction::Key, *stroke};
}

}  // namespace host::web
