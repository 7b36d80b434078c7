// What the duel's tests share: a machine standing as it does when a game
// begins, a compact form of the trace, the status row read back from the
// picture's cells, and a small model of the picture for checking what a
// flight leaves on it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/combat/ballistics.h"
#include "game/common/globals.h"
#include "game/screens/battlefield.h"
#include "game/screens/sprites.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/fonts.h"
#include "platform/graph.h"
#include "tests/game/testing.h"

namespace duel {

using Pixels = std::vector<uint8_t>;

// The machine with the sprites built and console text drawn over the
// graphics in white, as the main block leaves it before the menu.
class Machine : public testing_support::Machine {
 public:
  explicit Machine(const host::HeadlessOptions& options = Traced()) : testing_support::Machine(options) {
    BuildSprites();
    pc::TextColor(15);
    pc::DirectVideo = false;
  }
  size_t Mark() { return Host().TraceCalls().size(); }
  std::vector<nlohmann::json> CallsSince(size_t mark) {
    const auto& calls = Host().TraceCalls();
    return {calls.begin() + static_cast<long>(mark), calls.end()};
  }
};

// The round's state as the game sets it, and the battlefield drawn with the
// barrel at `angle`, from the white drawing colour the exchange starts with.
inline void DrawField(int16_t scene, int16_t player_x, int16_t enemy_x, int16_t wind, int16_t angle = 40) {
  SceneKind = scene;
  PlayerX = player_x;
  EnemyX = enemy_x;
  Wind = wind;
  Angle = angle;
  pc::SetColor(15);
  DrawBattlefield();
}

inline Pixels Snapshot() { return Pixels(pc::Pixels(), pc::Pixels() + host::kScreenWidth * host::kScreenHeight); }

inline uint8_t& At(Pixels& p, int x, int y) { return p[static_cast<size_t>(y * host::kScreenWidth + x)]; }
inline uint8_t At(const Pixels& p, int x, int y) { return p[static_cast<size_t>(y * host::kScreenWidth + x)]; }

// The first pixel where two pictures differ, as "(x, y): a vs b", or "".
inline std::string FirstDifference(const Pixels& a, const Pixels& b, int from_row = 0) {
  for (int y = from_row; y < host::kScreenHeight; ++y) {
    for (int x = 0; x < host::kScreenWidth; ++x) {
      if (At(a, x, y) != At(b, x, y)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(At(a, x, y)) + " vs " +
               std::to_string(At(b, x, y));
      }
    }
  }
  return "";
}

// One trace call in a few words: "PutImage 115,455 5x5 1", "Delay 70",
// "Sound 900", "NoSound", "WaitRetrace", "Random 100", "SetWriteMode 0".
inline std::string Brief(const nlohmann::json& call) {
  const std::string op = call.at("op");
  auto num = [&](const char* key) { return std::to_string(call.at(key).get<long>()); };
  if (op == "PutImage") {
    return op + " " + num("x") + "," + num("y") + " " + num("w") + "x" + num("h") + " " + num("mode");
  }
  if (op == "Delay") return op + " " + num("ms");
  if (op == "Sound") return op + " " + num("hz");
  if (op == "Random") return op + " " + num("n");
  if (op == "SetWriteMode") return op + " " + num("mode");
  if (op == "SetColor") return op + " " + num("c");
  if (op == "Line") return op + " " + num("x1") + "," + num("y1") + "," + num("x2") + "," + num("y2");
  return op;
}

inline std::vector<std::string> Briefs(const std::vector<nlohmann::json>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(Brief(call));
  return out;
}

// The calls whose brief starts with one of `prefixes`.
inline std::vector<std::string> Only(const std::vector<std::string>& briefs, const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const auto& b : briefs) {
    for (const auto& p : prefixes) {
      if (b.compare(0, p.size(), p) == 0) {
        out.push_back(b);
        break;
      }
    }
  }
  return out;
}

// Expected briefs may end in "*": any value there. Returns a description of
// the first mismatch, or "".
inline std::string Mismatch(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  const size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& w = want[i];
    const bool wild = !w.empty() && w.back() == '*';
    const bool same = wild ? got[i].compare(0, w.size() - 1, w, 0, w.size() - 1) == 0 : got[i] == w;
    if (!same) return "call " + std::to_string(i) + ": got \"" + got[i] + "\", want \"" + w + "\"";
  }
  if (got.size() != want.size()) {
    return "got " + std::to_string(got.size()) + " calls, want " + std::to_string(want.size()) +
           (got.size() > n ? "; first extra \"" + got[n] + "\"" : "; first missing \"" + want[n] + "\"");
  }
  return "";
}

inline std::vector<std::string> Sounds(const std::vector<std::string>& briefs) { return Only(briefs, {"Sound "}); }

// ---- the console over the graphics ----

// The code page 852 byte a cell of `pixels` shows and its text colour: '#'
// for a cell no character was written into (all grey top strip), '?' for one
// that no glyph explains. Colour 0 for a blank cell.
struct Cell {
  uint8_t ch;
  uint8_t color;
};

inline Cell ReadCell(const Pixels& pixels, int col, int row) {
  const int x0 = (col - 1) * 8;
  const int y0 = (row - 1) * 16;
  bool all_strip = true;
  uint8_t color = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = At(pixels, x0 + x, y0 + y);
      if (v != 7) all_strip = false;
      if (v != 0) color = v;
    }
  }
  if (all_strip) return {'#', 7};
  auto fits = [&](int ch) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool ink = (pc::kFont8x16[ch][y] >> (7 - x)) & 1;
        if (At(pixels, x0 + x, y0 + y) != (ink ? color : 0)) return false;
      }
    }
    return true;
  };
  if (fits(' ')) return {' ', 0};
  for (int ch = 33; ch < 256; ++ch) {
    if (fits(ch)) return {static_cast<uint8_t>(ch), color};
  }
  return {'?', color};
}

// Columns `from` to `to` of a console row as UTF-8 text ('#' where the strip
// shows through).
inline std::string RowText(const Pixels& pixels, int from, int to, int row = 1) {
  std::string cp852;
  for (int col = from; col <= to; ++col) cp852 += static_cast<char>(ReadCell(pixels, col, row).ch);
  return pc::ToUtf8(cp852);
}

// The text colour of each of those columns as a hex digit ('.' for a blank
// cell, '#' for the strip).
inline std::string RowColors(const Pixels& pixels, int from, int to, int row = 1) {
  std::string out;
  for (int col = from; col <= to; ++col) {
    const Cell c = ReadCell(pixels, col, row);
    out += c.ch == '#' ? '#' : c.ch == ' ' ? '.' : "0123456789abcdef"[c.color];
  }
  return out;
}

// ---- the flight ----

struct Pos {
  int x, y;
  bool operator==(const Pos&) const = default;
};

// The rounded positions of the first `steps` steps of the current aim, by the
// ballistic model.
inline std::vector<Pos> ModelPath(bool player_shell, int steps) {
  std::vector<Pos> path;
  ComputeAimTrig();
  for (int t = 1; t <= steps; ++t) {
    FlightTime = t;
    if (player_shell) {
      PlayerShellPosition();
    } else {
      EnemyShellPosition();
    }
    path.push_back({static_cast<int>(std::round(ShellX)), static_cast<int>(std::round(ShellY))});
  }
  return path;
}

inline std::string Put(int x, int y, int w, int h, int mode) {
  return "PutImage " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) +
         " " + std::to_string(mode);
}

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

inline const std::vector<std::string>& BlastSoundCalls() {
  static const std::vector<std::string> calls = {"Random 100", "Random 20", "Sound *", "Delay *", "NoSound"};
  return calls;
}

inline const std::vector<std::string>& HitSoundCalls() {
  static const std::vector<std::string> calls = {"Sound 900", "Delay 70",  "NoSound",   "Sound 900",
                                                 "Delay 50",  "NoSound",   "Sound 800", "Delay 68",
                                                 "NoSound",   "Sound 740", "Delay 20",  "NoSound"};
  return calls;
}

// ---- a model of the picture under PutImage ----

// Puts a block of w x h pixels, each value(bx, by), by the clipping rule: not
// at all when it would cross the right edge or its corner lies left of or
// above the screen; cut below row 479.
template <typename Value>
void ModelPut(Pixels& p, int x, int y, int w, int h, int mode, Value value) {
  if (x < 0 || y < 0 || x + w - 1 > host::kScreenWidth - 1) return;
  for (int by = 0; by < h && y + by < host::kScreenHeight; ++by) {
    for (int bx = 0; bx < w; ++bx) {
      uint8_t& px = At(p, x + bx, y + by);
      px = mode == 0 ? value(bx, by) : static_cast<uint8_t>(px ^ value(bx, by));
    }
  }
}

// A ground burst's net effect: its 10x10 square left all value 0.
inline void ModelHole(Pixels& p, int x, int y) {
  ModelPut(p, x, y - 5, 10, 10, 0, [](int, int) { return uint8_t{0}; });
}

// A cannon put by exclusive-or over itself.
inline void ModelCannonXor(Pixels& p, int x, uint8_t color) {
  ModelPut(p, x, 464, 15, 10, 1, [color](int, int) { return color; });
}

}  // namespace duel
