// Seams between the console, keyboard and run-time modules of the platform.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"
#include "platform/recording.h"

namespace pc::detail {

// The keyboard buffer, as the console's key reading sees it.
bool PushKey(KeyStroke key);         // false: the buffer is full, the key is lost
std::optional<KeyStroke> TakeKey();  // nothing when the buffer is empty
bool KeyWaiting();
void ResetKeyboard();
// The player asked to leave and has not been told yet.
bool QuitPending();
void QuitDelivered();

// The recording or playback of the run (platform/recording.h), as the other
// modules meet it. Power-on and power-off:
void StartRun();
void EndRun();
// Randomize: the seed to take, given the host's.
uint32_t SeedTaken(uint32_t clock_seed);
// Around the host's part of every wait: BeginLook after the screen is
// published, EndLook when the host is done.
void BeginLook(LookKind kind);
void EndLook();
// A key or a quit request from the host.
void KeyFromHost(KeyStroke key);
void QuitFromHost();

// The run-time error report; `address` identifies the failing operation.
[[noreturn]] void RunErrorAt(int code, uint16_t address);

}  // namespace pc::detail
