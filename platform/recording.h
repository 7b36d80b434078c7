// A run of the program kept as its inputs, and played back.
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
// waits ended.
//
// The file is plain text, one line per fact, each written out as it happens:
//
//   PELTRAVONIX recording 1          format and its version
//   edition 1.01                     the program that recorded it
//   seed 5234123                     what Randomize took
//   key 212 wait 4031.25 115 31      look, its kind, ms since power-on, character, scan code
//   drop 980 retrace 20310.5 0 72    a key lost because the buffer held 15
//   quit 1024 delay 21002.125        the player closed the window (or a signal came)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace pc {

inline constexpr int kRecordingVersion = 1;

// What the program was doing at a look: in the file "wait", "poll", "delay", "retrace".
enum class LookKind { KeyWait, Poll, Delay, Retrace };

struct RecordedEvent {
  enum Kind { Key, Drop, Quit } kind;
  uint64_t look;  // from 1
  LookKind look_kind;
  double t;       // ms of the platform clock since power-on
  KeyStroke key;  // Key and Drop
  bool operator==(const RecordedEvent&) const = default;
};

struct Recording {
  std::string edition;
  uint32_t seed = 0;
  std::vector<RecordedEvent> events;  // in the order they happened
};

// A text that is not a recording this program can play; what() says why.
struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a recording of `edition` (e.g. "1.01"). A last line without its line
// end (a write the program did not finish) is left out. Throws RecordingError
// for another format, version or edition, a missing seed, or a malformed line.
Recording ParseRecording(std::string_view text, std::string_view edition);

// ParseRecording of the file at `path`; RecordingError's message names the
// file, and says why it could not be read when it could not.
Recording LoadRecording(const std::string& path, std::string_view edition);

// An event's line as RecordRun writes it, with its line end.
std::string RecordingLine(const RecordedEvent& event);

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

// After a run that was played back: the first place where the run did not
// do what the recording says (a look of another kind, a key kept that was
// dropped or the other way round, the program ending with keys still to
// come), or nothing when it followed the recording.
std::optional<std::string> PlaybackMismatch();

}  // namespace pc
