/*
 * Turns pad input into PC keystrokes in two independent steps: an axis reading past a threshold
 * becomes a PadInput, and a table search turns a PadInput into its keystroke. Buttons need only
 * the second step. No state is kept between calls, so a held stick gives the same answer each time
 * and telling a new press from a held one is left to the caller.
 */
#include "platform/gamepad.h"

namespace pc {
namespace {

// An input's key: a named key of the keyboard table, or a typed letter.
struct PadKey {
  PadInput input;
  std::optional<NamedKey> named;
  // Read only when `named` is empty; rows with a named key carry 0.
  uint8_t letter;
};

// clang-format off
constexpr PadKey kPadKeys[] = {
    {PadInput::DpadUp, NamedKey::Up, 0},            {PadInput::LeftStickUp, NamedKey::Up, 0},
    {PadInput::DpadDown, NamedKey::Down, 0},        {PadInput::LeftStickDown, NamedKey::Down, 0},
    {PadInput::DpadLeft, NamedKey::Left, 0},        {PadInput::LeftStickLeft, NamedKey::Left, 0},
    {PadInput::DpadRight, NamedKey::Right, 0},      {PadInput::LeftStickRight, NamedKey::Right, 0},
    {PadInput::LeftShoulder, NamedKey::PgDn, 0},    {PadInput::RightShoulder, NamedKey::PgUp, 0},
    {PadInput::A, NamedKey::Space, 0},
    {PadInput::Start, std::nullopt, 's'},           {PadInput::B, std::nullopt, 'k'},
    {PadInput::TriggerLeft, std::nullopt, 'a'},     {PadInput::RightStick, std::nullopt, 'r'},
    {PadInput::TriggerRight, std::nullopt, 't'},
    {PadInput::X, std::nullopt, 'n'},               {PadInput::Y, std::nullopt, 'm'},
    {PadInput::Back, std::nullopt, 'w'},
};
// clang-format on

// Half of SDL's axis travel.
constexpr int kPressed = 16384;

}  // namespace

std::optional<KeyStroke> PadKeyStroke(PadInput input) {
  for (const PadKey& k : kPadKeys) {
    if (k.input != input) continue;
    if (k.named) return NamedKeyStroke(*k.named, Modifier::None);
    return TypedChar(k.letter);
  }
  // Inputs without a table row, such as Guide and LeftStick, end here.
  return std::nullopt;
}

std::optional<PadInput> PadAxisInput(PadAxis axis, int value) {
  // Both limits count as pressed: 16384 and -16384 do, 16383 does not.
  const bool low = value <= -kPressed, high = value >= kPressed;
  switch (axis) {
    case PadAxis::LeftX:
      if (low) return PadInput::LeftStickLeft;
      if (high) return PadInput::LeftStickRight;
      break;
    case PadAxis::LeftY:
      if (low) return PadInput::LeftStickUp;
      if (high) return PadInput::LeftStickDown;
      break;
    case PadAxis::TriggerLeft:
      // A trigger rests at 0 and has no negative side, so `low` is not looked at.
      if (high) return PadInput::TriggerLeft;
      break;
    case PadAxis::TriggerRight:
      if (high) return PadInput::TriggerRight;
      break;
    case PadAxis::RightX:
    case PadAxis::RightY: break;
  }
  return std::nullopt;
}

}  // namespace pc
