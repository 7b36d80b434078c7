// The console library's waits: the keyboard reads, the delays, the speaker
// on the program's own timeline, and the retrace wait. Each is a look at the
// keyboard, during which the host shows the screen and hands over keys.
#include <optional>

#include "platform/crt.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {

std::optional<uint8_t> g_pending_scan;
// Looks at an empty keyboard in a row with no other platform operation
// between them, and the operation count right after the last of them.
int g_empty_looks = 0;
uint64_t g_operations_after_empty_look = 0;

// The timer's input clock; a tone's pitch is this divided by a whole divisor.
constexpr uint32_t kTimerHz = 1193181;

host::Host& Host() { return detail::CurrentHost(); }

// The program's own time: where its waits have brought it. Each Delay ends
// at its deadline counted from the one before, so the work done between
// delays (drawing, publishing the picture, a sleep that woke a little late)
// takes nothing from the next one, and a tone lasts exactly its delays;
// speaker changes are stamped with it. A program that has fallen further
// behind than this, or has waited for a key or a vertical blank, goes on
// from the clock's time.
double g_timeline = 0;
constexpr double kBehindMs = 10;

double ProgramTime() {
  const double now = Host().NowMs();
  if (now - g_timeline > kBehindMs) g_timeline = now;
  return g_timeline;
}

// A wait, which is a look at the keyboard: the host shows the screen, waits
// (keys arrive meanwhile), and the quit request is looked at.
// A wait for a key or a vertical blank ends when something outside says
// so: the program's time goes on from there.
template <typename Wait>
void Pause(LookKind kind, Wait wait) {
  detail::Publish();
  detail::BeginLook(kind);
  wait();
  if (kind == LookKind::KeyWait || kind == LookKind::Retrace) g_timeline = Host().NowMs();
  detail::EndLook();
  detail::CheckQuit();
}

}  // namespace

uint8_t ReadKey() {
  const double start = Host().NowMs();
  uint8_t ch;
  if (g_pending_scan) {
    ch = *g_pending_scan;
    g_pending_scan.reset();
  } else {
    if (!detail::KeyWaiting()) {
      Pause(LookKind::KeyWait, [] {
        Host().PollKeys();
        detail::CheckQuit();
        while (!detail::KeyWaiting()) {
          Host().WaitForKeys();
          detail::CheckQuit();
        }
      });
    }
    const KeyStroke key = *detail::TakeKey();
    ch = key.ch;
    if (ch == 0) g_pending_scan = key.scan;
  }
  detail::OperationFrom(start, "ReadKey", "result", ch);
  return ch;
}

// A program that does nothing but look at an empty keyboard (the score
// table waiting for its second key) can only be waiting for a key: from its
// third look in a row the host waits for one instead of being polled. The
// title's animation looks twice in a row at most, and waits between passes.
// Two looks are in a row when the count of platform operations (every
// operation counts itself, this one too) has not moved between the first
// one's end and the second one's start.
bool KeyPressed() {
  const double start = Host().NowMs();
  bool waiting = g_pending_scan.has_value() || detail::KeyWaiting();
  if (!waiting) {
    const bool in_a_row = detail::OperationCount() == g_operations_after_empty_look;
    g_empty_looks = in_a_row ? g_empty_looks + 1 : 1;
    if (g_empty_looks >= 3) {
      // A recording played back may have put its keys in already.
      Pause(LookKind::KeyWait, [] {
        if (!detail::KeyWaiting()) Host().WaitForKeys();
      });
    } else {
      Pause(LookKind::Poll, [] { Host().PollKeys(); });
    }
    waiting = detail::KeyWaiting();
  }
  detail::OperationFrom(start, "KeyPressed", "result", waiting);
  if (!waiting) g_operations_after_empty_look = detail::OperationCount();
  return waiting;
}

// Frequencies of 18 Hz or less would overflow the timer's 16-bit divisor;
// the speaker is left as it was.
void Sound(uint16_t hz) {
  detail::Operation("Sound", "hz", hz);
  if (hz <= 18) return;
  const uint32_t divisor = kTimerHz / hz;
  Host().Speaker(ProgramTime(), static_cast<double>(kTimerHz) / divisor);
}

void NoSound() {
  detail::Operation("NoSound");
  Host().Speaker(ProgramTime(), 0);
}

void Delay(uint16_t ms) {
  detail::Operation("Delay", "ms", ms);
  if (ms == 0) return;
  const double deadline = ProgramTime() + ms;
  g_timeline = deadline;
  Pause(LookKind::Delay, [deadline] { Host().SleepUntilMs(deadline); });
}

void WaitVerticalBlank() {
  detail::Operation("WaitRetrace");
  Pause(LookKind::Retrace, [] { Host().WaitVerticalBlank(); });
}

namespace detail {

void ResetWaits() {
  g_pending_scan.reset();
  g_empty_looks = 0;
  g_operations_after_empty_look = 0;
  g_timeline = 0;
}

}  // namespace detail
}  // namespace pc
