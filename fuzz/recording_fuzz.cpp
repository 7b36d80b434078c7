// Any bytes as a recording (a game's --record file): the reader either
// refuses it with its RecordingError or gives a recording that, written back
// line by line, reads back as the same recording and is written back the
// same again. A recording that is read is played into the whole program on
// the headless host, bounded in machine time and looks as the replay tool
// bounds it, and the run keeps the rules of fuzz/whole_program.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/whole_program.h"
#include "platform/recording.h"
#include "platform/recording_format.h"

namespace {

constexpr std::string_view kEdition = "1.01";
// Machine time for a run beyond the recording's last event (ms), and the
// looks it may make: the title, a menu and a game, and no more.
constexpr double kLimitMs = 120000;
constexpr uint64_t kLookLimit = 200000;

std::string Written(const pc::Recording& recording) {
  std::string text = pc::FormatLine() + pc::EditionLine(recording.edition) + pc::SeedLine(recording.seed);
  for (const pc::RecordedEvent& event : recording.events) text += pc::RecordingLine(event);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  whole_program::Initialize("recording");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pc::Recording recording;
  try {
    recording = pc::ParseRecording(text, kEdition);
  } catch (const pc::RecordingError&) {
    return 0;
  }
  const std::string written = Written(recording);
  pc::Recording again;
  try {
    again = pc::ParseRecording(written, kEdition);
  } catch (const pc::RecordingError& e) {
    whole_program::Fail("a recording written back is refused", e.what());
  }
  if (again.edition != recording.edition || again.seed != recording.seed || again.events != recording.events)
    whole_program::Fail("a recording written back reads back otherwise", written);
  if (Written(again) != written) whole_program::Fail("a recording is written back otherwise the second time", written);

  host::HeadlessOptions options;
  options.limit_ms = kLimitMs + (recording.events.empty() ? 0 : recording.events.back().t);
  options.look_limit = kLookLimit;
  if (!recording.events.empty() && recording.events.back().look > kLookLimit) return 0;
  pc::PlayBackRun(std::move(recording), {});
  whole_program::RunAndCheck(options, written);
  return 0;
}
