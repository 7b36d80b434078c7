// The gamepad's table: each input one keystroke of the keyboard table, every
// key of every screen on a button of its own, the sticks and triggers
// pressed past half their travel.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/gamepad.h"

namespace {

using pc::KeyStroke;
using pc::PadAxis;
using pc::PadInput;

TEST(Gamepad, EachInputGivesItsKeystroke) {
  // clang-format off
  const std::vector<std::pair<PadInput, std::optional<KeyStroke>>> cases = {
      {PadInput::DpadUp, KeyStroke{0, 72}},        {PadInput::LeftStickUp, KeyStroke{0, 72}},
      {PadInput::DpadDown, KeyStroke{0, 80}},      {PadInput::LeftStickDown, KeyStroke{0, 80}},
      {PadInput::DpadLeft, KeyStroke{0, 75}},      {PadInput::LeftStickLeft, KeyStroke{0, 75}},
      {PadInput::DpadRight, KeyStroke{0, 77}},     {PadInput::LeftStickRight, KeyStroke{0, 77}},
      {PadInput::LeftShoulder, KeyStroke{0, 81}},  {PadInput::RightShoulder, KeyStroke{0, 73}},
      {PadInput::A, KeyStroke{32, 57}},            {PadInput::Start, KeyStroke{'s', 31}},
      {PadInput::B, KeyStroke{'k', 37}},           {PadInput::TriggerLeft, KeyStroke{'a', 30}},
      {PadInput::RightStick, KeyStroke{'r', 19}},  {PadInput::TriggerRight, KeyStroke{'t', 20}},
      {PadInput::X, KeyStroke{'n', 49}},           {PadInput::Y, KeyStroke{'m', 50}},
      {PadInput::Back, KeyStroke{'w', 17}},        {PadInput::Guide, std::nullopt},
      {PadInput::LeftStick, std::nullopt},
  };
  // clang-format on
  for (const auto& [input, stroke] : cases) {
    EXPECT_EQ(pc::PadKeyStroke(input), stroke) << "input " << static_cast<int>(input);
  }
}

// Every screen's keys are on the pad, no two keys of the game on one input,
// and no key but the four arrows on two (the D-pad and the stick).
TEST(Gamepad, EveryScreenIsPlayableAndEachInputIsOneKey) {
  std::map<int, std::set<int>> inputs_of_key;  // ch << 8 | scan
  for (int i = 0; i < pc::kPadInputs; ++i) {
    if (const auto stroke = pc::PadKeyStroke(static_cast<PadInput>(i))) {
      inputs_of_key[stroke->ch << 8 | stroke->scan].insert(i);
    }
  }
  const auto key = [](uint8_t ch, uint8_t scan) { return ch << 8 | scan; };
  const std::map<const char*, std::vector<int>> screens = {
      {"menu", {key('s', 31), key('k', 37)}},
      {"difficulty", {key('a', 30), key('r', 19), key('t', 20)}},
      {"aiming", {key(0, 72), key(0, 80), key(0, 75), key(0, 77), key(0, 73), key(0, 81), key(32, 57)}},
      {"round end", {key('n', 49), key('k', 37), key('w', 17)}},
      {"game end", {key('m', 50), key('k', 37)}},
  };
  for (const auto& [screen, keys] : screens) {
    for (const int k : keys) EXPECT_TRUE(inputs_of_key.count(k)) << screen << " key " << k;
  }
  const std::set<int> arrows = {key(0, 72), key(0, 80), key(0, 75), key(0, 77)};
  for (const auto& [k, inputs] : inputs_of_key) {
    EXPECT_EQ(inputs.size(), arrows.count(k) ? 2U : 1U) << "key " << k;
  }
}

TEST(Gamepad, SticksAndTriggersPressPastHalfTheirTravel) {
  struct Case {
    PadAxis axis;
    int value;
    std::optional<PadInput> held;
  };
  const std::vector<Case> cases = {
      {PadAxis::LeftX, -32768, PadInput::LeftStickLeft},
      {PadAxis::LeftX, -16384, PadInput::LeftStickLeft},
      {PadAxis::LeftX, -16383, std::nullopt},
      {PadAxis::LeftX, 0, std::nullopt},
      {PadAxis::LeftX, 16383, std::nullopt},
      {PadAxis::LeftX, 16384, PadInput::LeftStickRight},
      {PadAxis::LeftY, -20000, PadInput::LeftStickUp},
      {PadAxis::LeftY, 32767, PadInput::LeftStickDown},
      {PadAxis::TriggerLeft, 16383, std::nullopt},
      {PadAxis::TriggerLeft, 16384, PadInput::TriggerLeft},
      {PadAxis::TriggerRight, 32767, PadInput::TriggerRight},
      {PadAxis::RightX, 32767, std::nullopt},
      {PadAxis::RightY, -32768, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::PadAxisInput(c.axis, c.value), c.held) << "axis " << static_cast<int>(c.axis) << " at " << c.value;
  }
}

}  // namespace
