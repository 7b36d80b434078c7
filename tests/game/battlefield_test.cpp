// The battlefield scene by day and by night, pixel by pixel, and the error a
// scene kind other than day or night raises.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/common/globals.h"
#include "game/screens/battlefield.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "tests/game/duel_support.h"

namespace {

using duel::Pos;

constexpr int kPlayerX = 130;
constexpr int kEnemyX = 401;

// The scene as it must come out, outside the box around the sun or moon: the
// stars, the ground line, both cannons, the strip line, the strip filled from
// (20, 4) around any star in it, and the player's barrel at 45 degrees.
duel::Pixels ModelScene(const std::vector<Pos>& stars) {
  duel::Pixels p(host::kScreenWidth * host::kScreenHeight, 0);
  for (const Pos& s : stars) duel::At(p, s.x, s.y) = 15;
  for (int x = 0; x < host::kScreenWidth; ++x) duel::At(p, x, 475) = 2;
  for (int y = 464; y <= 473; ++y) {
    for (int i = 0; i < 15; ++i) {
      duel::At(p, kPlayerX + i, y) = 2;
      duel::At(p, kEnemyX + i, y) = 4;
    }
  }
  for (int x = 0; x < host::kScreenWidth; ++x) duel::At(p, x, 16) = 15;
  if (duel::At(p, 20, 4) != 15) {
    std::deque<Pos> todo{{20, 4}};
    duel::At(p, 20, 4) = 7;
    while (!todo.empty()) {
      const Pos q = todo.front();
      todo.pop_front();
      for (const Pos n : {Pos{q.x + 1, q.y}, Pos{q.x - 1, q.y}, Pos{q.x, q.y + 1}, Pos{q.x, q.y - 1}}) {
        if (n.x < 0 || n.y < 0 || n.x >= host::kScreenWidth || n.y >= host::kScreenHeight) continue;
        uint8_t& v = duel::At(p, n.x, n.y);
        if (v == 15 || v == 7) continue;
        v = 7;
        todo.push_back(n);
      }
    }
  }
  for (int i = 0; i <= 11; ++i) duel::At(p, kPlayerX + i, 464 - i) ^= 2;
  return p;
}

// The stars in the order the trace shows them drawn, each from a draw of x
// and then one of y.
std::vector<Pos> StarsDrawn(const std::vector<nlohmann::json>& calls) {
  std::vector<Pos> stars;
  for (size_t i = 0; i + 2 < calls.size(); ++i) {
    if (calls[i]["op"] != "Random") continue;
    EXPECT_EQ(calls[i]["n"], 640);
    EXPECT_EQ(calls[i + 1]["op"], "Random");
    EXPECT_EQ(calls[i + 1]["n"], 475);
    EXPECT_EQ(calls[i + 2]["op"], "PutPixel");
    const Pos star{calls[i]["result"].get<int>(), calls[i + 1]["result"].get<int>()};
    EXPECT_EQ(calls[i + 2]["x"], star.x);
    EXPECT_EQ(calls[i + 2]["y"], star.y);
    EXPECT_EQ(calls[i + 2]["c"], 15);
    stars.push_back(star);
    i += 2;
  }
  return stars;
}

struct Scene {
  int16_t kind;
  uint8_t sky, orb;
};

class Battlefield : public testing::TestWithParam<Scene> {};

TEST_P(Battlefield, IsDrawnWhole) {
  const Scene s = GetParam();
  duel::Machine m;
  const size_t mark = m.Mark();
  duel::DrawField(s.kind, kPlayerX, kEnemyX, 0, 45);
  const std::vector<Pos> stars = StarsDrawn(m.CallsSince(mark));
  const duel::Pixels p = duel::Snapshot();

  EXPECT_EQ(pc::CurrentDrawingState().background, s.sky);
  if (s.kind == 1) {
    EXPECT_TRUE(stars.empty());
  } else {
    ASSERT_EQ(stars.size(), 150u);
    EXPECT_EQ(Counter, 150);
  }
  for (const Pos& star : stars) {
    EXPECT_GE(star.x, 0);
    EXPECT_LE(star.x, 639);
    EXPECT_GE(star.y, 0);
    EXPECT_LE(star.y, 474);
  }

  duel::Pixels model = ModelScene(stars);
  for (int y = 28; y <= 52; ++y) {
    for (int x = 28; x <= 52; ++x) duel::At(model, x, y) = duel::At(p, x, y);
  }
  EXPECT_EQ(duel::FirstDifference(p, model), "");

  // The sun or moon: a white rim of radius 10 around (40, 40), filled inside;
  // stars may lie on it.
  auto star_at = [&](int x, int y) {
    for (const Pos& star : stars) {
      if (star.x == x && star.y == y) return true;
    }
    return false;
  };
  for (int y = 28; y <= 52; ++y) {
    for (int x = 28; x <= 52; ++x) {
      const uint8_t v = duel::At(p, x, y);
      const double r = std::hypot(x - 40, y - 40);
      if (star_at(x, y)) {
        EXPECT_EQ(v, 15);
      } else if (r <= 8.5) {
        EXPECT_EQ(v, s.orb) << "(" << x << ", " << y << ")";
      } else if (r >= 11.5) {
        EXPECT_EQ(v, 0) << "(" << x << ", " << y << ")";
      } else {
        EXPECT_TRUE(v == 0 || v == 15 || v == s.orb) << "(" << x << ", " << y << ")";
      }
    }
  }
  for (const Pos rim : {Pos{30, 40}, Pos{50, 40}, Pos{40, 30}, Pos{40, 50}}) {
    EXPECT_EQ(duel::At(p, rim.x, rim.y), 15);
  }

  // What the scene leaves for the exchange.
  const pc::DrawingState& st = pc::CurrentDrawingState();
  EXPECT_EQ(st.color, 2);
  EXPECT_EQ(st.fill_pattern, 1);
  EXPECT_EQ(st.fill_color, 15);
  EXPECT_EQ(st.x, 0);
  EXPECT_EQ(st.y, 0);
  EXPECT_EQ(st.write_mode, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Battlefield, testing::Values(Scene{1, 9, 14}, Scene{2, 0, 7}),
                         [](const auto& test) { return test.param.kind == 1 ? "Day" : "Night"; });

// The order decides where elements meet: the sky and its orb, the ground
// line, both cannons copied, the strip line and its fill, the barrel last.
// Both lines run to x = 640, one past the last column.
TEST(Battlefield, IsDrawnInItsOrder) {
  duel::Machine m;
  const size_t mark = m.Mark();
  duel::DrawField(1, kPlayerX, kEnemyX, 0, 45);
  std::vector<std::string> got;
  for (const auto& call : m.CallsSince(mark)) {
    std::string brief = duel::Brief(call);
    if (call["op"] == "SetFillStyle") brief += " " + std::to_string(call["c"].get<int>());
    if (call["op"] == "Circle" || call["op"] == "FloodFill") {
      brief += " " + std::to_string(call["x"].get<int>()) + "," + std::to_string(call["y"].get<int>());
    }
    got.push_back(brief);
  }
  EXPECT_EQ(duel::Mismatch(
                got, {"SetColor 15", "ClearDevice", "SetBkColor", "SetFillStyle 14", "Circle 40,40", "FloodFill 40,40",
                      "SetColor 2", "Line 0,475,640,475", "SetColor 15", duel::Put(kPlayerX, 464, 15, 10, 0),
                      duel::Put(kEnemyX, 464, 15, 10, 0), "Line 0,16,640,16", "SetFillStyle 7", "FloodFill 20,4",
                      "SetFillStyle 15", "SetColor 2", "SetWriteMode 1", "Line 130,464,141,453"}),
            "");
}

// Each exchange starts from nothing: the holes and the missing cannon of the
// last exchange are gone.
TEST(Battlefield, IsDrawnAfreshEveryExchange) {
  duel::Machine m;
  duel::DrawField(1, kPlayerX, kEnemyX, 0, 45);
  const duel::Pixels fresh = duel::Snapshot();
  pc::PutImage(kEnemyX, 464, EnemyCannonImage, pc::XorPut);
  pc::PutImage(200, 470, BlastImage, pc::CopyPut);
  pc::SetWriteMode(0);
  duel::DrawField(1, kPlayerX, kEnemyX, 0, 45);
  EXPECT_EQ(duel::FirstDifference(duel::Snapshot(), fresh), "");
}

class BadSceneKind : public testing::TestWithParam<int16_t> {};

// The exit code is the error report's own business.
TEST_P(BadSceneKind, EndsTheProgramWithError3) {
  duel::Machine m;
  SceneKind = GetParam();
  bool halted = false;
  try {
    pc::SetColor(15);
    DrawBattlefield();
  } catch (const pc::Halted&) {
    halted = true;
  }
  EXPECT_TRUE(halted);
  EXPECT_FALSE(pc::GraphicsOpen());
  const host::TextScreen& text = pc::CurrentTextScreen();
  std::string row;
  for (const host::TextCell& cell : text.cells[0]) row += static_cast<char>(cell.ch);
  // The message stands alone on the cleared text screen.
  EXPECT_EQ(pc::ToUtf8(row.substr(0, 28)), "błąd nr. 3:???????????????  ");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadSceneKind, testing::Values(0, 3, -1));

}  // namespace
