// The game in a browser tab: the edition comes from the build, the rest from
// the page that loads it. Every run is recorded as the desktop's --record
// records it, each line handed to the page as it happens; a recording the
// page was given (a link that carries one, a file chosen or dropped) is
// played back instead.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/web/web_host.h"
#include "platform/recording.h"

// The page script's side (page/peltravonix.js).
// clang-format off
EM_JS(void, web_exit, (int code), { Module.host.exit(code); });
// The recording to play back, in memory of the program's (freed by it), or 0.
EM_JS(char*, web_playback_text, (), {
  const text = Module.host.playbackText();
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
EM_JS(void, web_record_line, (const char* line), { Module.host.recordLine(UTF8ToString(line)); });
EM_JS(void, web_playback_refused, (int kind, const char* why), {
  Module.host.playbackRefused(kind, UTF8ToString(why));
});
EM_JS(void, web_recording_checked, (const char* why), { Module.host.recordingChecked(UTF8ToString(why)); });
EM_JS(void, web_playback_key_wait, (double look), { Module.host.playbackKeyWait(look); });
EM_JS(void, web_playback_ended, (const char* mismatch), {
  Module.host.playbackEnded(mismatch ? UTF8ToString(mismatch) : null);
});
EM_JS(void, web_give_shot, (const char* png, int bytes), { Module.host.shot(HEAPU8.slice(png, png + bytes)); });
// clang-format on

namespace {

// The host outlives the program's run: the page may still ask for a
// screenshot of the screen it ended on.
host::web::WebHost* g_host = nullptr;

// Sets up what the run does with recordings: plays back the page's, or
// records; a recording that does not fit is said, and the game recorded.
bool PrepareRecording() {
  char* text = web_playback_text();
  if (text != nullptr) {
    const std::string recording(text);
    std::free(text);
    try {
      pc::PlayBackRun(pc::ParseRecording(recording, kEditionName),
                      [](uint64_t look) { web_playback_key_wait(static_cast<double>(look)); });
      return true;
    } catch (const pc::RecordingError& e) {
      web_playback_refused(e.kind, e.what());
    }
  }
  pc::RecordRun(kEditionName, [](const std::string& line) { web_record_line(line.c_str()); });
  return false;
}

}  // namespace

// The screen as it stands, as a PNG handed to the page.
extern "C" EMSCRIPTEN_KEEPALIVE void web_shot() {
  if (g_host == nullptr) return;
  const std::string png = g_host->Shot();
  web_give_shot(png.data(), static_cast<int>(png.size()));
}

// Whether `text` is a recording this program plays: -1 when it is, else
// the pc::RecordingError kind of why not, its reason handed to the page.
extern "C" EMSCRIPTEN_KEEPALIVE int web_recording_kind(const char* text) {
  try {
    pc::ParseRecording(text, kEditionName);
    return -1;
  } catch (const pc::RecordingError& e) {
    web_recording_checked(e.what());
    return e.kind;
  }
}

int main() {
  static host::web::WebHost host;
  g_host = &host;
  const bool playing_back = PrepareRecording();
  const int code = RunProgram(host);
  if (playing_back) {
    const std::optional<std::string> mismatch = pc::PlaybackMismatch();
    web_playback_ended(mismatch ? mismatch->c_str() : nullptr);
  }
  web_exit(code);
  return 0;
}
