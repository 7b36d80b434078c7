// The run under way recorded as its seed and keys at their looks, or played
// back: the looks counted, the recorded events entering when they are due,
// and where the run went otherwise than its recording.
#include "platform/recording.h"

#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {

constexpr KeyStroke kEsc{27, 1};

// What the next run is to do, set before power-on.
std::function<void(const std::string&)> g_next_writer;
std::string g_next_edition;
std::optional<Recording> g_next_playback;
std::function<void(uint64_t)> g_next_at_key_wait;

// The run under way.
std::function<void(const std::string&)> g_writer;
std::optional<Recording> g_playback;
std::function<void(uint64_t)> g_at_key_wait;
size_t g_next_event = 0;
std::optional<std::string> g_mismatch;
double g_power_on = 0;
uint64_t g_look = 0;
LookKind g_look_kind = LookKind::KeyWait;

double SincePowerOn() { return detail::CurrentHost().NowMs() - g_power_on; }

void Write(const RecordedEvent& event) {
  if (g_writer) g_writer(RecordingLine(event));
}

void Mismatch(const std::string& what) {
  if (!g_mismatch) g_mismatch = "look " + std::to_string(g_look) + ": " + what;
}

// The recorded events of the current look enter, in their order.
void EnterDueEvents() {
  const std::vector<RecordedEvent>& events = g_playback->events;
  for (; g_next_event < events.size() && events[g_next_event].look == g_look; ++g_next_event) {
    const RecordedEvent& event = events[g_next_event];
    if (event.look_kind != g_look_kind) {
      Mismatch(std::string("the program is at a ") + LookName(g_look_kind) + ", recorded at a " +
               LookName(event.look_kind));
    }
    if (event.kind == RecordedEvent::Quit) {
      RequestQuit();
      continue;
    }
    const bool kept = detail::PushKey(event.key);
    if (kept != (event.kind == RecordedEvent::Key)) {
      Mismatch(kept ? "a key recorded as dropped was kept" : "a key recorded as kept was dropped");
    }
  }
}

}  // namespace

void RecordRun(std::string_view edition, std::function<void(const std::string&)> write) {
  g_next_edition = edition;
  g_next_writer = std::move(write);
}

void PlayBackRun(Recording recording, std::function<void(uint64_t look)> at_key_wait) {
  g_next_playback = std::move(recording);
  g_next_at_key_wait = std::move(at_key_wait);
}

bool PlaybackOver() { return g_playback && g_next_event >= g_playback->events.size(); }

std::optional<std::string> PlaybackMismatch() { return g_mismatch; }

uint64_t LooksMade() { return g_look; }

namespace detail {

void StartRun() {
  g_writer = std::exchange(g_next_writer, {});
  g_playback = std::exchange(g_next_playback, std::nullopt);
  g_at_key_wait = std::exchange(g_next_at_key_wait, {});
  g_next_event = 0;
  g_mismatch.reset();
  g_power_on = CurrentHost().NowMs();
  g_look = 0;
  g_look_kind = LookKind::KeyWait;
  if (g_writer) {
    g_writer(FormatLine());
    g_writer(EditionLine(g_next_edition));
  }
}

void EndRun() {
  if (g_playback && g_next_event < g_playback->events.size()) {
    Mismatch("the program ended before look " + std::to_string(g_playback->events[g_next_event].look) +
             " of the recording");
  }
  g_writer = {};
  g_playback.reset();
  g_at_key_wait = {};
}

uint32_t SeedTaken(uint32_t clock_seed) {
  if (g_playback) return g_playback->seed;
  if (g_writer) g_writer(SeedLine(clock_seed));
  return clock_seed;
}

void BeginLook(LookKind kind) {
  ++g_look;
  g_look_kind = kind;
  if (!g_playback || kind != LookKind::KeyWait) return;
  const std::vector<RecordedEvent>& events = g_playback->events;
  if (g_next_event >= events.size() || events[g_next_event].look != g_look) return;
  if (g_at_key_wait) g_at_key_wait(g_look);
  // The recorded moment is waited for with the window answered, and Esc or
  // a request to leave ends the wait there, however long the recorded pause.
  const double due = g_power_on + events[g_next_event].t;
  while (CurrentHost().NowMs() < due && !QuitPending()) CurrentHost().WaitForKeysUntilMs(due);
  EnterDueEvents();
}

void EndLook() {
  if (g_playback) EnterDueEvents();
}

void KeyFromHost(KeyStroke key) {
  if (g_playback) {
    if (key == kEsc) RequestQuit();
    return;
  }
  const bool kept = PushKey(key);
  Write({kept ? RecordedEvent::Key : RecordedEvent::Drop, g_look, g_look_kind, SincePowerOn(), key});
}

void QuitFromHost() { Write({RecordedEvent::Quit, g_look, g_look_kind, SincePowerOn(), {}}); }

}  // namespace detail
}  // namespace pc
