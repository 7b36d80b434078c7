// The seam between the emulated PC and the real machine.
//
// The platform owns the PC's state (picture, text screen, keyboard buffer,
// speaker) and reaches the machine through this interface, which every host
// implements: the SDL host (a real window, keyboard and sound card), the
// headless host (a machine clock that jumps, keys from a script), the web
// host (a browser tab). The platform decides when the program waits and what
// for; a host only carries out the wait it is asked for. Beside the seam the
// platform touches the machine in two places of its own: the text files
// (the score file, through the system's file calls) and, when a file
// operation fails, one line in plain words on standard error.
//
// One thread: the platform calls its host only from the program's thread,
// and a host calls back into the program (below) only from inside the calls
// it is given, on that thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/trace.h"

namespace host {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// The VGA's refresh in the 640x480 mode (525 lines at 31.47 kHz): the vertical
// blanks every host paces the retrace wait by where it has no display of its
// own to follow.
inline constexpr double kRefreshHz = 59.94;
inline constexpr double kFramePeriodMs = 1000 / kRefreshHz;

// One character cell of the 80x25 text screen: a code page 852 byte and its
// attribute (low nibble foreground, high nibble background, as on the PC).
struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

struct TextScreen {
  TextCell cells[kTextRows][kTextColumns];
  int cursor_col = 1;  // 1-based screen column of the cursor
  int cursor_row = 1;  // 1-based screen row of the cursor
};

// What changed in the picture since it was last shown: `serial` counts the
// picture's changes since power-on (the same serial as last time: nothing
// changed), and the rectangle, x and y its top-left corner, holds every
// pixel that may have changed (w and h are 0 when none did). The first
// picture after power-on, and after graphics are opened again, comes with
// the whole picture marked, so a host that keeps a copy of the picture need
// only take the rectangle into it, and nothing at all when it is empty.
struct PictureChange {
  uint64_t serial = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

class Host {
 public:
  virtual ~Host() = default;

  // The time of day to the hundredth of a second, used to seed the random
  // generator (the headless host gives a fixed seed instead).
  virtual uint32_t ClockSeed() = 0;

  // The platform clock. Every wait of the program goes through this clock.
  virtual double NowMs() = 0;

  // Switch the display to graphics. False when there is no display to show
  // anything on (the graphics start then fails).
  virtual bool OpenDisplay() = 0;
  // Back to text mode: the picture is no longer shown.
  virtual void CloseDisplay() = 0;

  // Publish what stands on the screen while the program pauses. The platform
  // calls one of the two once at every wait: the picture (640x480 pixel
  // values 0-15, row by row; value 0 shows palette colour `background`), with
  // what changed in it since the last call, while graphics are open; the text
  // screen otherwise.
  virtual void ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) = 0;
  virtual void ShowText(const TextScreen& screen) = 0;

  // The four waits. Each is one look of the program at the keyboard: a host
  // hands keys and requests to leave to the program (see the calls back into
  // the program, below) only inside them.
  //
  // Block until the clock reaches `ms`. Key events that arrive meanwhile are
  // handed to pc::PressKey.
  virtual void SleepUntilMs(double ms) = 0;
  // Block until right after the next vertical blank has been shown.
  virtual void WaitVerticalBlank() = 0;
  // Hand waiting key events to pc::PressKey. Never blocks.
  virtual void PollKeys() = 0;
  // Block until at least one key event has been handed to pc::PressKey, or a
  // request to quit has been made with pc::RequestQuit. The platform asks
  // for it when the program reads a key, and when it does nothing but look
  // at an empty keyboard (a loop of KeyPressed).
  virtual void WaitForKeys() = 0;

  // A playback's wait for the moment its next recorded event is due: block
  // until the clock reaches `ms`, or at least one key event has been handed
  // to pc::PressKey, or a request to quit has been made, whichever comes
  // first. Not one of the program's looks. A host that hands nothing over
  // while it sleeps may simply sleep.
  virtual void WaitForKeysUntilMs(double ms) { SleepUntilMs(ms); }

  // The program cannot go on until something outside it changes (another
  // program holds the score file's lock) and tries again at clock time `ms`:
  // block until then, the display kept live. This is no look: keys that
  // arrive stay with the host for the next one. A request to leave ends the
  // run here: the host writes one line on standard error, saying what came
  // while the program was `waiting_for` (e.g. "waiting for /home/a/wyniki.ini,
  // which another program has locked"), and throws pc::Halted with the
  // request's exit code.
  virtual void StallUntilMs(double ms, const std::string& waiting_for) = 0;

  // The speaker changed at clock time `at_ms`: a square wave of `hz`, or
  // silence when `hz` is 0.
  virtual void Speaker(double at_ms, double hz) = 0;

  // The trace of platform calls, when the host keeps one.
  virtual bool Tracing() const { return false; }
  virtual void Trace(const pc::TraceRecord& /*call*/) {}

  // The program has ended. `screen` is the final text screen; `stdout_line`
  // is a line that went to standard output while the display was in graphics
  // mode (the run-time error report), empty if none.
  virtual void End(const TextScreen& screen, const std::string& stdout_line) = 0;
};

// The calls from a host back into the program (platform/keyboard.h,
// platform/system.h), made only inside the four waits above:
//
//   pc::PressKey(key)      a key was pressed: into the PC's 15-key buffer,
//                          dropped when the buffer is full (and recorded as
//                          handed over at the look under way)
//   pc::RequestQuit()      the player asked to leave (the window closed, a
//                          termination signal): the program's next check after
//                          the wait unwinds to its orderly way out while
//                          graphics are open, and is let be otherwise
//   pc::LastKeyTakenAt()   when the program last took a key from the buffer
//                          (a key script's waits count from it)
//   throw pc::Halted{code} the host ends the run itself: the exception
//                          unwinds the program to its entry, which powers
//                          off (End) and returns `code`

}  // namespace host
