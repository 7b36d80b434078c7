// A gamepad as the PC's keyboard: the one table from a pad's buttons and
// stick directions to keystrokes, shared by every host that reads a pad.
//
// The inputs are named as SDL's game controller names them (an Xbox-style
// pad: A at the bottom of the four face buttons, B on the right, X on the
// left, Y on top), which is also the layout of the browsers' standard
// gamepad. Each input is one key on every screen, so every screen can be
// played from the pad alone:
//
//   D-pad, left stick   the arrows (angle and power)
//   LB / RB             PgDn / PgUp (power -30 / +30)
//   A                   Space: fires, and is the "any key" of the title, the
//                       end of an exchange and the score table (no screen
//                       that waits for a letter takes it)
//   Start               s  (S)tart         B    k  (K)oniec, (K)oniec gry
//   LT / R3 / RT        a / r / t: ł(A)twy, ś(R)edni, (T)rudny
//   X                   n  (N)astępna tura Y    m  (M)enu
//   Back                w  (W)yjdz do DOSU
//
// Guide, L3 and the right stick's directions give no key: the first belongs
// to the system, L3 is pressed by accident while steering with the left
// stick.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace pc {

// SDL_GameControllerButton's values, then the stick directions and the
// triggers, which SDL reports as axes.
// clang-format off
enum class PadInput : uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  LeftStickUp, LeftStickDown, LeftStickLeft, LeftStickRight, TriggerLeft, TriggerRight,
};
// clang-format on
inline constexpr int kPadInputs = static_cast<int>(PadInput::TriggerRight) + 1;

// SDL_GameControllerAxis's values.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

// The keystroke of an input; nothing for an input that gives none.
std::optional<KeyStroke> PadKeyStroke(PadInput input);

// The input that an axis held at `value` (SDL's range: -32768 to 32767 for
// the sticks, y growing downwards; 0 to 32767 for the triggers) holds down,
// if any. A stick or trigger counts as pressed past half its travel.
std::optional<PadInput> PadAxisInput(PadAxis axis, int value);

}  // namespace pc
