// Seams between the console, keyboard and run-time modules of the platform.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace pc::detail {

// The keyboard buffer, as the console's key reading sees it.
std::optional<KeyStroke> TakeKey();  // nothing when the buffer is empty
bool KeyWaiting();
void ResetKeyboard();
// The player asked to leave and has not been told yet.
bool QuitPending();
void QuitDelivered();

// The run-time error report; `address` identifies the failing operation.
[[noreturn]] void RunErrorAt(int code, uint16_t address);

}  // namespace pc::detail
