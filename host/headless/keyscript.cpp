// The key script: what the player types, written as text.

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/headless/headless.h"
#include "platform/cp852.h"
#include "platform/keyboard.h"
#include "platform/utf8.h"

namespace host {

namespace {

// `at` is an offset into the script counted from 0, while the message counts from 1, so a problem
// at the very start reads "character 1". It never returns, which lets callers go on as if their
// check had passed.
[[noreturn]] void Refuse(size_t at, const std::string& what) {
  throw std::invalid_argument("key script, at character " + std::to_string(at + 1) + ": " + what);
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// UTF-8 letters can be where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ScriptItem Item(ScriptItem::Kind kind) {
  ScriptItem item;
  item.kind = kind;
  return item;
}

// The character Shift gives with a digit on the US layout.
char ShiftedDigit(char digit) { return ")!@#$%^&*("[digit - '0']; }

// A key named in angle brackets: a name, or a modifier, a dash and a letter,
// digit or name.
ScriptItem NamedItem(const std::string& text, size_t at) {
  // Keeps the spelling of the script for the messages; matching below works on the lower-case
  // copy.
  const std::string bracketed = "<" + text + ">";
  ScriptItem item = Item(ScriptItem::Key);
  const auto key = [&](pc::KeyStroke stroke) {
    item.ch = stroke.ch;
    item.scan = stroke.scan;
    return item;
  };

  const std::string name = Lower(text);
  // A bare '<' always opens a bracket, so the character itself needs this name. '>' needs none:
  // outside brackets it is read as an ordinary character.
  if (name == "lt") return key(pc::TypedChar('<'));
  // The whole text is tried as a key name before any dash is looked for. A known name without an
  // unmodified keystroke falls through and, having no dash, is refused as unknown.
  if (auto named = pc::NamedKeyByName(name)) {
    if (auto stroke = pc::NamedKeyStroke(*named, pc::Modifier::None)) return key(*stroke);
  }

  // The first dash splits the text: "ctrl-pgup" gives modifier "ctrl" and key "pgup".
  const size_t dash = name.find('-');
  if (dash == std::string::npos) Refuse(at, "unknown key " + bracketed);
  const std::string modifier = name.substr(0, dash);
  const std::string what = name.substr(dash + 1);
  pc::Modifier mod;
  if (modifier == "shift") {
    mod = pc::Modifier::Shift;
  } else if (modifier == "ctrl") {
    mod = pc::Modifier::Ctrl;
  } else if (modifier == "alt") {
    mod = pc::Modifier::Alt;
  } else {
    Refuse(at, "unknown modifier in " + bracketed + " (shift, ctrl or alt)");
  }

  std::optional<pc::KeyStroke> stroke;
  if (what.size() == 1 && std::isalnum(static_cast<unsigned char>(what[0]))) {
    const char c = what[0];
    // Shift on a letter or digit is turned into the character it types: <shift-a> becomes 'A' and
    // <shift-1> becomes '!', entry 1 of the digit table. `c` is already lower case here, so
    // <shift-A> gives the same key.
    if (mod == pc::Modifier::Shift) {
      stroke = pc::TypedChar(static_cast<uint8_t>(
          std::isdigit(static_cast<unsigned char>(c)) ? ShiftedDigit(c) : std::toupper(static_cast<unsigned char>(c))));
    } else {
      stroke = pc::CharKeyStroke(static_cast<uint8_t>(c), mod);
    }
  } else if (auto named = pc::NamedKeyByName(what)) {
    stroke = pc::NamedKeyStroke(*named, mod);
  } else {
    Refuse(at, "unknown key " + bracketed + " (a letter, a digit or a key name after the modifier)");
  }
  // Both lookups above can come back empty for a known key whose combination with the modifier has
  // no keystroke.
  if (!stroke) Refuse(at, bracketed + " gives no keystroke on the PC");
  return key(*stroke);
}

ScriptItem WaitItem(const std::string& ms, size_t at) {
  // Digits only, so signs, fractions and exponents are refused before std::stod could accept them.
  // The length limit keeps the value at 999999999 or less, which a double holds exactly; 0 is
  // allowed.
  if (ms.empty() || ms.size() > 9 || ms.find_first_not_of("0123456789") != std::string::npos) {
    Refuse(at, "<wait:" + ms + "> needs a whole number of milliseconds (at most 9 digits)");
  }
  ScriptItem item = Item(ScriptItem::Wait);
  item.wait_ms = std::stod(ms);
  return item;
}

ScriptItem ShotItem(const std::string& name, size_t at) {
  // With no slash among the allowed characters, the name can't lead into another folder, and the
  // rule on the first character also excludes "." and "..".
  const bool allowed = !name.empty() && name[0] != '.' &&
                       name.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                           "0123456789-_.") == std::string::npos;
  if (!allowed) {
    Refuse(at, "<shot:" + name + "> needs a file name of letters, digits, '-', '_' and '.', not starting with '.'");
  }
  // The shot is written as NAME.png.part and renamed to NAME.png; both must
  // fit a file name of the file system (255 bytes).
  constexpr size_t kLongestName = 255 - std::string_view(".png.part").size();
  // The suffix takes 9 bytes, so 246 characters pass and 247 are refused. Only ASCII is left by
  // now, so characters and bytes count the same.
  if (name.size() > kLongestName) {
    Refuse(at, "<shot:...> needs a file name of at most " + std::to_string(kLongestName) + " characters, not " +
                   std::to_string(name.size()));
  }
  ScriptItem item = Item(ScriptItem::Shot);
  item.name = name;
  return item;
}

}  // namespace

// Items come out in script order, one for each key or bracket; waits in a row stay separate items
// here. An empty or blank script gives an empty list, and the first malformed item throws, so no
// partial list is returned.
std::vector<ScriptItem> ParseKeyScript(const std::string& script) {
  std::vector<ScriptItem> items;
  size_t i = 0;
  while (i < script.size()) {
    // Remembers where the item starts, since `i` moves past it before most errors are found.
    const size_t at = i;
    const unsigned char c = static_cast<unsigned char>(script[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '<') {
      const size_t close = script.find('>', i + 1);
      const size_t next_open = script.find('<', i + 1);
      // npos is the largest size_t, so a missing later '<' never counts as coming before `close`.
      // In "<esc<up>" the second '<' comes before the '>', so the first bracket is refused rather
      // than read as the key "esc<up".
      if (close == std::string::npos || next_open < close) {
        Refuse(at, "'<' without its closing '>' (the character < itself is written <lt>)");
      }
      const std::string text = script.substr(i + 1, close - i - 1);
      i = close + 1;
      const std::string lower = Lower(text);
      // The prefix is matched in any case, but the argument is cut from the original text:
      // <SHOT:Title> saves under "Title", not "title". Both prefixes are five characters long.
      if (lower.starts_with("wait:")) {
        items.push_back(WaitItem(text.substr(5), at));
      } else if (lower.starts_with("shot:")) {
        items.push_back(ShotItem(text.substr(5), at));
      } else {
        items.push_back(NamedItem(text, at));
      }
      continue;
    }
    // NextCodePoint moves `i` past the bytes it reads, so the loop has no step of its own here and
    // `i - at` is the length of the character quoted in the messages.
    const std::optional<char32_t> decoded = pc::NextCodePoint(script, i);
    if (!decoded) Refuse(at, "not valid UTF-8");
    const char32_t cp = *decoded;
    if (cp < 0x20 || cp == 0x7F) Refuse(at, "control character " + std::to_string(cp) + " (use a named key)");
    const int byte = pc::Cp852Byte(cp);
    if (byte < 0) Refuse(at, "'" + script.substr(at, i - at) + "' is not a character of code page 852");
    // The PC's pictures of the control codes (a pilcrow, arrows, a note...)
    // are no keys: typed as characters they would be those control codes.
    if (byte < 0x20 || byte == 0x7F) {
      Refuse(at, "'" + script.substr(at, i - at) + "' stands for control code " + std::to_string(byte) +
                     " (use a named key)");
    }
    const pc::KeyStroke stroke = pc::TypedChar(static_cast<uint8_t>(byte));
    ScriptItem item = Item(ScriptItem::Key);
    item.ch = stroke.ch;
    item.scan = stroke.scan;
    items.push_back(item);
  }
  return items;
}

}  // namespace host
