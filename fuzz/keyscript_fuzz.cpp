// Any bytes as a key script: the parser refuses it with a clear message
// (std::invalid_argument naming a place in the script) or accepts it, never
// anything else. What it accepts is written back in a form of its own - each
// key as a character or a bracketed name, each wait and shot as written - and
// that text must parse to the very same items. A shot's name must be safe as
// a file name in the shots folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/headless/headless.h"
#include "platform/cp852.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "key script fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

using Stroke = std::pair<uint8_t, uint8_t>;

// A written form of every keystroke a script can give: the characters of
// code page 852 (the glyphs of its control bytes too), then the bracketed names with and without modifiers.
std::map<Stroke, std::string> WrittenForms() {
  std::map<Stroke, std::string> forms;
  const auto add = [&forms](const std::string& text) {
    try {
      const std::vector<host::ScriptItem> items = host::ParseKeyScript(text);
      if (items.size() == 1 && items[0].kind == host::ScriptItem::Key)
        forms.emplace(Stroke{items[0].ch, items[0].scan}, text);
    } catch (const std::invalid_argument&) {
    }
  };
  for (int b = 1; b <= 0xFF; ++b) add(pc::ToUtf8(std::string(1, static_cast<char>(b))));
  std::vector<std::string> names = {"space", "enter", "esc",  "tab",  "bs",   "lt",  "up",  "down",
                                    "left",  "right", "pgup", "pgdn", "home", "end", "ins", "del"};
  for (int n = 1; n <= 12; ++n) names.push_back("f" + std::to_string(n));
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (const char* mod : {"", "shift-", "ctrl-", "alt-"})
    for (const std::string& name : names) add("<" + std::string(mod) + name + ">");
  return forms;
}

const std::map<Stroke, std::string>& Forms() {
  static const std::map<Stroke, std::string> forms = WrittenForms();
  return forms;
}

std::string Written(const std::vector<host::ScriptItem>& items, std::string_view script) {
  std::string text;
  for (const host::ScriptItem& item : items) {
    switch (item.kind) {
      case host::ScriptItem::Key: {
        const auto form = Forms().find(Stroke{item.ch, item.scan});
        if (form == Forms().end()) Fail("a key that no script can write", script);
        text += form->second;
        break;
      }
      case host::ScriptItem::Wait:
        if (item.wait_ms < 0 || item.wait_ms > 999999999 ||
            item.wait_ms != static_cast<double>(static_cast<int64_t>(item.wait_ms)))
          Fail("a wait that is not a whole number of milliseconds up to 9 digits", script);
        text += "<wait:" + std::to_string(static_cast<int64_t>(item.wait_ms)) + ">";
        break;
      case host::ScriptItem::Shot:
        if (item.name.empty() || item.name[0] == '.' || item.name.find('/') != std::string::npos ||
            item.name.find('\0') != std::string::npos || item.name.size() + 9 > 255)
          Fail("a shot name unsafe as a file name", item.name);
        text += "<shot:" + item.name + ">";
        break;
    }
    text += ' ';
  }
  return text;
}

bool Same(const host::ScriptItem& a, const host::ScriptItem& b) {
  return a.kind == b.kind && a.ch == b.ch && a.scan == b.scan && a.wait_ms == b.wait_ms && a.name == b.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<host::ScriptItem> items;
  try {
    items = host::ParseKeyScript(script);
  } catch (const std::invalid_argument& refused) {
    const std::string message = refused.what();
    const std::string prefix = "key script, at character ";
    if (message.rfind(prefix, 0) != 0) Fail("a refusal that names no place", message);
    const unsigned long at = std::strtoul(message.c_str() + prefix.size(), nullptr, 10);
    if (at < 1 || at > size) Fail("a refusal that names a place outside the script", message);
    return 0;
  }
  const std::string written = Written(items, script);
  std::vector<host::ScriptItem> again;
  try {
    again = host::ParseKeyScript(written);
  } catch (const std::invalid_argument& refused) {
    Fail("the written form of an accepted script is refused", written + " | " + refused.what());
  }
  if (again.size() != items.size()) Fail("the written form gives another number of items", written);
  for (size_t i = 0; i < items.size(); ++i)
    if (!Same(items[i], again[i])) Fail("the written form gives another item", written);
  return 0;
}
