// The headless host: a machine clock that jumps, keys from a script, the
// displayed picture kept (and saved as PNG on request), the speaker kept as
// time-stamped changes (and rendered to a WAV), and a trace of platform calls.
//
// It runs the real program without a display and without real time passing,
// so a whole game replays in a fraction of a second, every duration exact.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host.h"
#include "platform/synth.h"

namespace host {

// Exit codes of the two stops the host itself makes: the program waits for a
// key the script no longer has; the machine time reached the limit.
inline constexpr int kNoKeysLeft = 125;
inline constexpr int kLimitReached = 124;

struct HeadlessOptions {
  uint32_t seed = 1;                 // what the clock seed gives the random generator
  std::string keys;                  // the key script (see ParseKeyScript)
  std::string shots_dir;             // where <shot:NAME> saves NAME.png; empty: kept in memory only
  double limit_ms = 600000;          // machine time after which the run stops with 124
  uint64_t look_limit = UINT64_MAX;  // looks at the keyboard after which the run stops with 124
  bool no_display = false;           // the graphics start fails as on a PC without adapter
  bool keep_trace = false;           // keep the trace in memory (HeadlessRun::trace)
  std::string trace_path;            // write the trace as JSON Lines; empty: none
  std::string wav_path;              // render the speaker to a WAV; empty: none
  std::string video_path;            // render the run to a video with its sound (see video.h); empty: none
  int video_scale = 2;               // the video's picture is this many times 640x480
};

// A picture as displayed: pixel values and the background colour that value 0 shows.
struct Picture {
  std::vector<uint8_t> pixels;  // 640*480, row by row; empty if graphics were never shown
  uint8_t background = 0;
  int height = kScreenHeight;  // rows; a shot of the 80x25 text screen has 400
  // The palette colour shown at (x, y): the pixel value, or `background` where it is 0.
  uint8_t Shown(int x, int y) const;
  uint8_t Value(int x, int y) const { return pixels[static_cast<size_t>(y * kScreenWidth + x)]; }
};

struct SpeakerChange {
  double t;   // machine time, ms
  double hz;  // 0: silent
};

// One item of a key script.
struct ScriptItem {
  enum Kind { Key, Wait, Shot } kind;
  uint8_t ch = 0, scan = 0;  // Key
  double wait_ms = 0;        // Wait: the next key not before this long after the previous key was read
  std::string name;          // Shot
};
// White space is ignored; any other character is that key (UTF-8 Polish letters give their code page
// 852 byte); named keys in angle brackets: <space> <enter> <esc> <tab> <bs> <lt> <up> <down> <left>
// <right> <pgup> <pgdn> <home> <end> <ins> <del> <f1>..<f12>, modifiers <alt-K> <ctrl-K> <shift-K>,
// <wait:MS>, <shot:NAME>. Throws std::invalid_argument with a clear message when malformed.
// Waits in a row add up, and a wait holds back a shot behind it as well as the next key.
std::vector<ScriptItem> ParseKeyScript(const std::string& script);

struct HeadlessRun;

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(const HeadlessOptions& options);
  ~HeadlessHost() override;

  uint32_t ClockSeed() override;
  double NowMs() override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) override;
  void ShowText(const TextScreen& screen) override;
  void SleepUntilMs(double t) override;
  void WaitVerticalBlank() override;
  void PollKeys() override;
  void WaitForKeys() override;
  void StallUntilMs(double ms, const std::string& waiting_for) override;
  void Speaker(double t, double hz) override;
  bool Tracing() const override;
  void Trace(const pc::TraceRecord& call) override;
  void End(const TextScreen& screen, const std::string& stdout_line) override;

  // What the run left.
  const Picture& Displayed() const;                     // the picture last published
  const std::map<std::string, Picture>& Shots() const;  // by <shot:NAME> and TakeShot
  // Keeps what is displayed now as the shot NAME (saved as NAME.png when
  // there is a shots folder), as <shot:NAME> does.
  void TakeShot(const std::string& name);
  const std::vector<SpeakerChange>& SpeakerChanges() const;
  const std::vector<nlohmann::json>& TraceCalls() const;  // when keep_trace
  const std::string& Output() const;                      // what the program printed at its end
  const TextScreen& LastText() const;

 private:
  friend HeadlessRun RunHeadless(const HeadlessOptions& options, int (*program)(Host&));
  struct State;
  std::unique_ptr<State> s_;
};

struct HeadlessRun {
  int exit_code = 0;
  std::string output;  // the console as printed when output is not a terminal (UTF-8)
  double end_ms = 0;   // machine time at the end
  Picture last_picture;
  TextScreen last_text;
  std::map<std::string, Picture> shots;
  std::vector<SpeakerChange> speaker;
  std::vector<nlohmann::json> trace;  // when keep_trace
};

// A platform call as one JSON object: "op", the fields by name, "t".
nlohmann::json TraceJson(const pc::TraceRecord& call);

// Runs `program` (the program's entry) on a headless host from power-on to its end.
HeadlessRun RunHeadless(const HeadlessOptions& options, int (*program)(Host&));

// The temporary file of an output still being written, kept in a list that
// RemoveUnfinishedFiles empties, so that a run stopped by a signal leaves no
// half-written file either. Forgotten when it goes (the file is not removed).
class UnfinishedFile {
 public:
  UnfinishedFile() = default;
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;
  ~UnfinishedFile() { Forget(); }
  void Keep(const std::string& path);
  void Forget();

 private:
  int slot_ = -1;
};
// Removes every unfinished file; safe in a signal handler.
void RemoveUnfinishedFiles();

// The sample rate of the WAV and of a video's sound.
inline constexpr int kWavRate = 48000;
// How long a video holds the screen the run ended on, as the window shows it
// when the game was started without a terminal.
inline constexpr double kVideoEndScreenMs = 3000;

// The speaker's changes (in time order) rendered by the synthesiser, piece
// by piece, as the WAV and the video take them.
class SpeakerRender {
 public:
  explicit SpeakerRender(int rate) : synth_(rate) {}
  int64_t SampleAt(double t_ms) const { return synth_.SampleAt(t_ms); }
  // The samples from the last rendered up to (not including) `end`, with the
  // changes in `changes` that take effect before it, handed to `sink` in pieces.
  template <typename Sink>
  void RenderUntil(const std::vector<SpeakerChange>& changes, int64_t end, Sink sink) {
    for (; next_ < changes.size() && synth_.SampleAt(changes[next_].t) < end; ++next_) {
      Render(synth_.SampleAt(changes[next_].t), sink);
      synth_.SetPitch(changes[next_].hz);
    }
    Render(end, sink);
  }

 private:
  template <typename Sink>
  void Render(int64_t end, Sink& sink) {
    while (size_t n = synth_.RenderUntil(end, buffer_, std::size(buffer_))) sink(buffer_, n);
  }
  pc::SpeakerSynth synth_;
  size_t next_ = 0;  // the first change not yet taken
  int16_t buffer_[4096];
};
// A 16-colour indexed PNG of the picture as displayed (palette entry 0 shows
// the background colour). The file appears complete or not at all; throws
// std::runtime_error when it can't be written.
void SavePng(const Picture& picture, const std::string& path);
// The speaker from time 0 to end_ms as a WAV (48 kHz, mono, 16-bit) written
// to `out`; the changes are in time order.
void WriteWav(const std::vector<SpeakerChange>& changes, double end_ms, std::ostream& out);

}  // namespace host
