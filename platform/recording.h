// A run of the program recorded as its inputs, and played back.
//
// The program is deterministic given the seed Randomize takes and, for every
// keystroke, the look at the keyboard during which it entered the buffer.
// Every wait of the program is one look (numbered from 1 at power-on): a
// wait for a key (a key read that finds the buffer empty, or the third of
// the looks in a row at an empty buffer), a key poll that finds it empty, a
// delay, a retrace wait. A host hands keys over only during a look, and what the
// program does between two looks depends on nothing but the buffer, so a run
// given the same seed and the same keys at the same looks shows, plays and
// stores exactly what the recorded run did, however late the real machine's
// waits ended. The file that keeps them: platform/recording_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/recording_format.h"

namespace pc {

// The next run (from the next power-on to its power-off) is recorded: the
// first two lines at power-on, then every line as it happens, each handed to `write`
// at once (so that a program that dies leaves the file readable up to its last key).
void RecordRun(std::string_view edition, std::function<void(const std::string&)> write);

// The next run is played back from `recording`: Randomize takes its seed, and
// its keys and quit requests enter at their looks. Keys that the host hands
// over are ignored, except Esc, which asks to leave. A wait for a key that
// gets keys waits first until the clock (since power-on) reaches their recorded
// time, so a window shows the game at its original speed; `at_key_wait`, when
// given, is called at such a look with its number, after the picture has been
// published and before the keys enter.
void PlayBackRun(Recording recording, std::function<void(uint64_t look)> at_key_wait = {});

// During a run played back: every recorded event has entered, so the
// program goes on by itself until it waits for a key, which no key but Esc
// answers.
bool PlaybackOver();

// After a run that was played back: the first place where the run did not
// do what the recording says (a look of another kind, a key kept that was
// dropped or the other way round, the program ending with keys still to
// come), or nothing when it followed the recording.
std::optional<std::string> PlaybackMismatch();

// The looks the program has made since power-on; during a look, its number.
uint64_t LooksMade();

}  // namespace pc
