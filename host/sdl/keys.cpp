#include "host/sdl/keys.h"

#include <optional>
#include <string_view>

#include "platform/cp852.h"
#include "platform/utf8.h"

namespace host::sdl {
namespace {

std::optional<pc::NamedKey> NamedKeyOf(SDL_Scancode scan, bool num_lock) {
  using pc::NamedKey;
  switch (scan) {
    case SDL_SCANCODE_SPACE: return NamedKey::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return NamedKey::Enter;
    case SDL_SCANCODE_ESCAPE: return NamedKey::Esc;
    case SDL_SCANCODE_TAB: return NamedKey::Tab;
    case SDL_SCANCODE_BACKSPACE: return NamedKey::Backspace;
    case SDL_SCANCODE_UP: return NamedKey::Up;
    case SDL_SCANCODE_DOWN: return NamedKey::Down;
    case SDL_SCANCODE_LEFT: return NamedKey::Left;
    case SDL_SCANCODE_RIGHT: return NamedKey::Right;
    case SDL_SCANCODE_PAGEUP: return NamedKey::PgUp;
    case SDL_SCANCODE_PAGEDOWN: return NamedKey::PgDn;
    case SDL_SCANCODE_HOME: return NamedKey::Home;
    case SDL_SCANCODE_END: return NamedKey::End;
    case SDL_SCANCODE_INSERT: return NamedKey::Ins;
    case SDL_SCANCODE_DELETE: return NamedKey::Del;
    default: break;
  }
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (scan - SDL_SCANCODE_F1));
  }
  // Without Num Lock the keypad is the cursor block; with it, it types digits.
  if (!num_lock) {
    switch (scan) {
      case SDL_SCANCODE_KP_8: return NamedKey::Up;
      case SDL_SCANCODE_KP_2: return NamedKey::Down;
      case SDL_SCANCODE_KP_4: return NamedKey::Left;
      case SDL_SCANCODE_KP_6: return NamedKey::Right;
      case SDL_SCANCODE_KP_9: return NamedKey::PgUp;
      case SDL_SCANCODE_KP_3: return NamedKey::PgDn;
      case SDL_SCANCODE_KP_7: return NamedKey::Home;
      case SDL_SCANCODE_KP_1: return NamedKey::End;
      case SDL_SCANCODE_KP_0: return NamedKey::Ins;
      case SDL_SCANCODE_KP_PERIOD: return NamedKey::Del;
      default: break;
    }
  }
  return std::nullopt;
}

}  // namespace

KeyAction KeyTranslator::KeyDown(const SDL_Keysym& key, bool repeat) {
  text_taken_ = true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT))) {
    return repeat ? KeyAction{} : KeyAction{KeyAction::ToggleFullScreen};
  }
  switch (key.scancode) {
    case SDL_SCANCODE_F7: return repeat ? KeyAction{} : KeyAction{KeyAction::Mute};
    case SDL_SCANCODE_F8: return repeat ? KeyAction{} : KeyAction{KeyAction::Screenshot};
    // Held, they go on as a key does.
    case SDL_SCANCODE_F9: return KeyAction{KeyAction::Quieter};
    case SDL_SCANCODE_F10: return KeyAction{KeyAction::Louder};
    default: break;
  }
  const pc::Modifier mod = (key.mod & KMOD_LALT)    ? pc::Modifier::Alt
                           : (key.mod & KMOD_CTRL)  ? pc::Modifier::Ctrl
                           : (key.mod & KMOD_SHIFT) ? pc::Modifier::Shift
                                                    : pc::Modifier::None;
  std::optional<pc::KeyStroke> stroke;
  if (const auto named = NamedKeyOf(key.scancode, (key.mod & KMOD_NUM) != 0)) {
    stroke = pc::NamedKeyStroke(*named, mod);
  } else if ((mod == pc::Modifier::Alt || mod == pc::Modifier::Ctrl) &&
             ((key.sym >= 'a' && key.sym <= 'z') || (key.sym >= '0' && key.sym <= '9'))) {
    stroke = pc::CharKeyStroke(static_cast<uint8_t>(key.sym), mod);
  } else {
    text_taken_ = false;  // its character comes as text
    return {};
  }
  if (!stroke) return {};
  return KeyAction{KeyAction::Key, *stroke};
}

void KeyTranslator::KeyUp() { text_taken_ = false; }

std::vector<pc::KeyStroke> KeyTranslator::Text(const char* utf8) {
  std::vector<pc::KeyStroke> keys;
  if (text_taken_) {
    text_taken_ = false;
    return keys;
  }
  // Malformed bytes are skipped.
  const std::string_view text(utf8);
  for (size_t i = 0; i < text.size();) {
    const std::optional<char32_t> cp = pc::NextCodePoint(text, i);
    const int byte = cp ? pc::Cp852Byte(*cp) : -1;
    if (byte >= 32 && byte != 127) keys.push_back(pc::TypedChar(static_cast<uint8_t>(byte)));
  }
  return keys;
}

}  // namespace host::sdl
