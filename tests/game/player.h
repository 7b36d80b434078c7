// A player at the keyboard for whole-program tests.
//
// The player hands the program one key each time it looks at an empty
// keyboard buffer, as a person typing ahead would. Where the plan says "hit"
// or "miss", the keys are worked out when the program asks for them: from the
// cannons and the wind of the round just placed, with the shell flown as the
// game flies it (tests/support/shots.h), the player's barrel and power are
// turned to an aim that destroys the computer's cannon, or to one that surely
// misses it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/common/globals.h"
#include "game/main.h"
#include "host/headless/headless.h"
#include "platform/keyboard.h"
#include "tests/support/shots.h"

namespace player {

struct AimTaken {
  int round, exchange;  // RoundNo and ExchangeNo when the program asked
  int player_x, enemy_x, wind;
  int angle, power;  // the aim fired
  bool hit;          // the shot destroys the computer's cannon
  int score;         // Score before the shot
};

struct Snap {
  host::Picture picture;
  size_t trace_at;  // trace calls made before it
  double t;         // machine time
};

// What the program is given, in order. Keys are plain characters or
// keystrokes; an aim expands to the keys that set it, then Space.
class Plan {
 public:
  Plan& Keys(const std::string& chars) {
    for (const char c : chars) steps_.push_back({Step::Key, pc::TypedChar(static_cast<uint8_t>(c)), false, ""});
    return *this;
  }
  Plan& Key(pc::KeyStroke k) {
    steps_.push_back({Step::Key, k, false, ""});
    return *this;
  }
  Plan& Hit() {
    steps_.push_back({Step::Aim, {}, true, ""});
    return *this;
  }
  Plan& Miss() {
    steps_.push_back({Step::Aim, {}, false, ""});
    return *this;
  }
  // The picture on the screen when the program next looks for a key.
  Plan& Snapshot(const std::string& name) {
    steps_.push_back({Step::Snap, {}, false, name});
    return *this;
  }

  struct Step {
    enum Kind { Key, Aim, Snap } kind;
    pc::KeyStroke key;
    bool hit;
    std::string name;
  };
  const std::vector<Step>& Steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

inline constexpr pc::KeyStroke kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77}, kPgUp{0, 73}, kPgDn{0, 81},
    kSpace{' ', 57};

// The aims to try for a hit, fewest keys first: from 40 degrees and 500.
inline const std::vector<std::pair<int, int>>& AimsByKeys() {
  static const std::vector<std::pair<int, int>> aims = [] {
    std::vector<std::pair<int, int>> v;
    for (int a = 0; a <= 90; ++a)
      for (int p = 0; p <= 1000; ++p) v.push_back({a, p});
    auto cost = [](const std::pair<int, int>& aim) {
      const int dp = std::abs(aim.second - 500);
      return std::abs(aim.first - 40) + dp / 30 + dp % 30;
    };
    std::stable_sort(v.begin(), v.end(), [&](auto& l, auto& r) { return cost(l) < cost(r); });
    return v;
  }();
  return aims;
}

inline std::vector<pc::KeyStroke> AimKeys(int angle, int power) {
  std::vector<pc::KeyStroke> keys;
  for (int a = 40; a < angle; ++a) keys.push_back(kUp);
  for (int a = 40; a > angle; --a) keys.push_back(kDown);
  const int dp = power - 500;
  for (int i = 0; i < std::abs(dp) / 30; ++i) keys.push_back(dp > 0 ? kPgUp : kPgDn);
  for (int i = 0; i < std::abs(dp) % 30; ++i) keys.push_back(dp > 0 ? kRight : kLeft);
  keys.push_back(kSpace);
  return keys;
}

class Player : public host::HeadlessHost {
 public:
  Player(const host::HeadlessOptions& options, const Plan& plan) : host::HeadlessHost(options), steps_(plan.Steps()) {}

  void PollKeys() override {
    if (!Feed()) host::HeadlessHost::PollKeys();
  }
  void WaitForKeys() override {
    if (!Feed()) host::HeadlessHost::WaitForKeys();
  }

  std::vector<AimTaken> aims;
  std::map<std::string, Snap> snaps;
  size_t steps_left() const { return steps_.size() - next_ + pending_.size(); }

 private:
  bool Feed() {
    while (pending_.empty() && next_ < steps_.size()) {
      const Plan::Step& step = steps_[next_++];
      if (step.kind == Plan::Step::Key) {
        pending_.push_back(step.key);
      } else if (step.kind == Plan::Step::Snap) {
        snaps[step.name] = {Displayed(), TraceCalls().size(), NowMs()};
      } else {
        Aim(step.hit);
      }
    }
    if (pending_.empty()) return false;
    pc::PressKey(pending_.front());
    pending_.erase(pending_.begin());
    return true;
  }

  void Aim(bool hit) {
    AimTaken aim{RoundNo, ExchangeNo, PlayerX, EnemyX, Wind, 40, 500, false, Score};
    if (hit) {
      for (auto [a, p] : AimsByKeys()) {
        const shots::ShotEnd shot = shots::PlayerShot(static_cast<int16_t>(a), static_cast<int16_t>(p));
        if (shot.hit && shot.clear) {
          aim.angle = a;
          aim.power = p;
          aim.hit = true;
          break;
        }
      }
      if (!aim.hit) throw std::runtime_error("no aim hits the computer's cannon");
    } else if (const shots::ShotEnd shot = shots::PlayerShot(40, 500); shot.hit || !shot.clear) {
      // Power 0: the shell drops in front of the player's own cannon.
      aim.power = 0;
    }
    aims.push_back(aim);
    for (pc::KeyStroke k : AimKeys(aim.angle, aim.power)) pending_.push_back(k);
  }

  std::vector<Plan::Step> steps_;
  size_t next_ = 0;
  std::vector<pc::KeyStroke> pending_;
};

struct Game {
  int exit_code;
  std::vector<AimTaken> aims;
  std::map<std::string, Snap> snaps;
  std::vector<host::SpeakerChange> speaker;
  std::vector<nlohmann::json> trace;
  std::string output;
  host::Picture last_picture;
  double end_ms;
  size_t steps_left;  // plan steps the program never asked for
};

// The whole program from power-on with `plan` at the keyboard; the run ends
// at its own end, or with 125 when the program waits past the plan's end.
inline Game PlayGameWith(const Plan& plan, uint32_t seed = 1, bool keep_trace = true) {
  host::HeadlessOptions options;
  options.seed = seed;
  options.keep_trace = keep_trace;
  Player p(options, plan);
  Game game;
  game.exit_code = RunProgram(p);
  game.aims = p.aims;
  game.snaps = p.snaps;
  game.speaker = p.SpeakerChanges();
  game.trace = p.TraceCalls();
  game.output = p.Output();
  game.last_picture = p.Displayed();
  game.end_ms = p.NowMs();
  game.steps_left = p.steps_left();
  return game;
}

// The first seed from `hint` on whose game `good` holds.
inline uint32_t FindSeed(const Plan& plan, const std::function<bool(const Game&)>& good, uint32_t hint,
                         int tries = 400) {
  for (int i = 0; i < tries; ++i) {
    const uint32_t seed = hint + static_cast<uint32_t>(i);
    if (good(PlayGameWith(plan, seed, false))) return seed;
  }
  ADD_FAILURE() << "no seed from " << hint << " gives the game looked for";
  return hint;
}

// A tone as heard: pitch (0 for silence) and length.
struct Tone {
  double hz, ms, t;
};
inline std::vector<Tone> Tones(const std::vector<host::SpeakerChange>& changes, double from = 0, double to = 1e300) {
  std::vector<Tone> tones;
  for (size_t i = 0; i + 1 < changes.size(); ++i) {
    if (changes[i].t < from || changes[i].t >= to) continue;
    // To the microsecond: the clock's sums leave traces in the last bits.
    const double ms = std::round((changes[i + 1].t - changes[i].t) * 1000) / 1000;
    if (changes[i].hz != 0 || ms > 0) tones.push_back({changes[i].hz, ms, changes[i].t});
  }
  return tones;
}
// What the speaker sounds for a requested frequency.
inline double Pitch(double hz) { return 1193181.0 / static_cast<int>(1193181 / hz); }

// The texts drawn with OutTextXY in trace[from, to), as (x, y, text).
struct DrawnText {
  int x, y;
  std::string text;
  bool operator==(const DrawnText&) const = default;
};
inline std::vector<DrawnText> TextsDrawn(const std::vector<nlohmann::json>& trace, size_t from = 0,
                                         size_t to = SIZE_MAX) {
  std::vector<DrawnText> texts;
  for (size_t i = from; i < std::min(to, trace.size()); ++i)
    if (trace[i]["op"] == "OutTextXY")
      texts.push_back({trace[i]["x"].get<int>(), trace[i]["y"].get<int>(), trace[i]["text"].get<std::string>()});
  return texts;
}
inline std::ostream& operator<<(std::ostream& os, const DrawnText& t) {
  return os << "(" << t.x << "," << t.y << ") \"" << t.text << "\"";
}

}  // namespace player
