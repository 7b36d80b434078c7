// Gamepads as keystrokes: SDL's virtual pads, their events as SDL gives them
// to the host, and the repeats of an input held, at clock times of the
// test's.
#include "host/sdl/pads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::KeyStroke;
using pc::NamedKey;

class PadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    pads_.emplace();
  }
  void TearDown() override {
    for (SDL_Joystick* pad : plugged_) Unplug(pad);
    pads_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  SDL_Joystick* Plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    plugged_.push_back(pad);
    Pump(0);
    return pad;
  }
  void Unplug(SDL_Joystick* pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    std::erase(plugged_, pad);
  }

  // The events that came, as the host handles them at `now_ms`, then the
  // repeats due; the keystrokes they gave.
  std::vector<KeyStroke> Pump(double now_ms) {
    std::vector<KeyStroke> keys;
    const auto keep = [&](const KeyStroke& k) { keys.push_back(k); };
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads_->Handle(event, now_ms, keep);
    pads_->Repeat(now_ms, keep);
    return keys;
  }

  std::optional<host::sdl::Pads> pads_;
  std::vector<SDL_Joystick*> plugged_;
};

const KeyStroke kSpace = *pc::NamedKeyStroke(NamedKey::Space, pc::Modifier::None);
const KeyStroke kUp = *pc::NamedKeyStroke(NamedKey::Up, pc::Modifier::None);
const KeyStroke kDown = *pc::NamedKeyStroke(NamedKey::Down, pc::Modifier::None);

TEST_F(PadsTest, AButtonGivesItsKeyOnceAndHeldRepeatsAfterHalfASecond30TimesASecond) {
  SDL_Joystick* pad = Plug();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_EQ(Pump(1000), std::vector<KeyStroke>{kSpace});
  EXPECT_EQ(Pump(1499), std::vector<KeyStroke>{});  // half a second to the first repeat
  EXPECT_EQ(Pump(1500), std::vector<KeyStroke>{kSpace});
  // Then 30 a second: 29 more by 2490 (1500 + 30 * 33.3 = 2500 is later).
  EXPECT_EQ(Pump(2490).size(), 29u);
  EXPECT_EQ(pads_->NextLookAtMs(2490), 2491);  // the pad is read every millisecond
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  EXPECT_EQ(Pump(2600), std::vector<KeyStroke>{});
  EXPECT_EQ(Pump(5000), std::vector<KeyStroke>{});
}

TEST_F(PadsTest, TheStickPastHalfItsTravelIsAnArrowAndATriggerALetter) {
  SDL_Joystick* pad = Plug();
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -10000);  // less than half: nothing
  EXPECT_EQ(Pump(0), std::vector<KeyStroke>{});
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_EQ(Pump(10), std::vector<KeyStroke>{kUp});
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // further up: no new key
  EXPECT_EQ(Pump(20), std::vector<KeyStroke>{});
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  EXPECT_EQ(Pump(30), std::vector<KeyStroke>{kDown});
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_EQ(Pump(2000), std::vector<KeyStroke>{});  // let go: no repeats
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  EXPECT_EQ(Pump(2010), std::vector<KeyStroke>{pc::TypedChar('a')});
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_GUIDE, 1);  // the system's
  EXPECT_EQ(Pump(2020), std::vector<KeyStroke>{});
}

TEST_F(PadsTest, OnlyTheInputPressedLastRepeatsAndAPadPulledOutStopsItsRepeats) {
  SDL_Joystick* first = Plug();
  SDL_Joystick* second = Plug();
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  EXPECT_EQ(Pump(0), std::vector<KeyStroke>{kUp});
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  EXPECT_EQ(Pump(100), std::vector<KeyStroke>{kDown});
  EXPECT_EQ(Pump(600), std::vector<KeyStroke>{kDown});
  Unplug(second);
  EXPECT_EQ(Pump(2000), std::vector<KeyStroke>{});
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
  EXPECT_EQ(Pump(2010), std::vector<KeyStroke>{});
  Unplug(first);
  Pump(2020);
  EXPECT_GE(pads_->NextLookAtMs(3000), 3200);  // no pad to read every millisecond
}

}  // namespace
