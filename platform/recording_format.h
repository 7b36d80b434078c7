// The recording's file: a run of the program kept as its seed and its keys
// at their looks (platform/recording.h records and plays it back).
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace pc {

// The first line is this, then the version.
inline constexpr std::string_view kRecordingStart = "PELTRAVONIX recording ";
inline constexpr int kRecordingVersion = 1;

// What the program was doing at a look: in the file "wait", "poll", "delay", "retrace".
enum class LookKind { KeyWait, Poll, Delay, Retrace };
const char* LookName(LookKind kind);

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

// A text that is not a recording this program can play; what() says why,
// and the kind says which of the ways it does not fit.
struct RecordingError : std::runtime_error {
  enum Kind {
    NotARecording,  // no recording's first line
    OtherVersion,   // a format version this program does not play
    OtherEdition,   // recorded by the other edition (or an unknown one)
    Damaged,        // a missing seed or edition, a malformed or out-of-order line
    Unreadable,     // (LoadRecording) the file could not be read
  } kind;
  RecordingError(Kind why, const std::string& what) : std::runtime_error(what), kind(why) {}
};

// Reads a recording of `edition` (e.g. "1.01"). A last line without its line
// end (a write the program did not finish) is left out. Throws RecordingError
// for another format, version or edition, a missing seed, or a malformed line.
Recording ParseRecording(std::string_view text, std::string_view edition);

// ParseRecording of the file at `path`; RecordingError's message names the
// file, and says why it could not be read when it could not.
Recording LoadRecording(const std::string& path, std::string_view edition);

// The lines of a recording in the order they are written, each with its
// line end: the format's, the edition's, the seed's, and an event's.
std::string FormatLine();
std::string EditionLine(std::string_view edition);
std::string SeedLine(uint32_t seed);
std::string RecordingLine(const RecordedEvent& event);

}  // namespace pc
