// The headless host: the program runs against a clock that jumps, with keys
// from a script, and leaves behind what it showed, played and called.

#include "host/headless/headless.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "host/headless/video.h"
#include "host/text_output.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/recording.h"
#include "platform/system.h"

namespace host {

namespace {

// The file a path names in the end: a symbolic link is followed to its
// target, whether that exists or not (a link to a file still to be made).
std::string Resolved(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target.string() : (std::filesystem::path(path).parent_path() / target).string();
  }
  return path;
}

// An output file. A missing or regular file is written under a temporary
// name beside it and put in place only when complete, so a run that fails
// leaves no half-written file behind; a link is followed to its target and
// the link kept. Anything else that exists (a pipe, a device, a terminal)
// is written in place as the run goes, and never replaced.
class PendingFile {
 public:
  void Open(const std::string& path) {
    path_ = path;
    struct stat st;
    in_place_ = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (in_place_) {
      out_.open(path, std::ios::binary);
    } else {
      target_ = Resolved(path);
      part_ = target_ + ".part";
      out_.open(part_, std::ios::binary | std::ios::trunc);
      if (out_) unfinished_.Keep(part_);
    }
    if (!out_) throw std::runtime_error("cannot write " + path + ": " + pc::SystemErrorText(errno));
  }
  bool IsOpen() const { return out_.is_open(); }
  std::ofstream& Stream() { return out_; }
  void Finish() {
    out_.close();
    if (in_place_) {
      if (!out_) throw std::runtime_error("cannot write " + path_);
      return;
    }
    const bool renamed = out_ && std::rename(part_.c_str(), target_.c_str()) == 0;
    if (!renamed) std::remove(part_.c_str());
    unfinished_.Forget();
    if (!renamed) throw std::runtime_error("cannot write " + path_);
  }
  ~PendingFile() {
    if (out_.is_open()) {
      out_.close();
      if (!in_place_) std::remove(part_.c_str());
    }
  }

 private:
  std::string path_, target_, part_;
  bool in_place_ = false;
  std::ofstream out_;
  UnfinishedFile unfinished_;
};

// Whether two output paths end in one file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  const auto where = [](const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(Resolved(path)), error);
    return error ? std::filesystem::path(Resolved(path)) : canonical;
  };
  return where(a) == where(b);
}

// The file a video goes to: a missing or regular file (through a link), as
// the video is written beside it and moved into place; a pipe or a device
// can't take an MP4, whose index is written last.
std::string VideoTarget(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw std::invalid_argument("cannot write a video to " + path + ": " +
                                (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file") +
                                " (a video is made beside its file and then put in its place)");
  }
  return Resolved(path);
}

Picture TextScreenPicture(const TextScreen& screen) {
  Picture picture;
  picture.height = kTextPictureHeight;
  picture.pixels.assign(static_cast<size_t>(kScreenWidth * kTextPictureHeight), 0);
  TextScreenPixels(screen, picture.pixels.data());
  return picture;
}

}  // namespace

uint8_t Picture::Shown(int x, int y) const { return pc::ShownEntry(Value(x, y), background); }

struct HeadlessHost::State {
  HeadlessOptions options;
  std::vector<ScriptItem> script;
  size_t next_item = 0;
  double waited_ms = 0;  // the waits met since the last key was pressed

  double clock = 0;
  bool display_open = false;
  bool showing_picture = false;  // false: the text screen is shown
  Picture displayed;
  TextScreen text;
  std::map<std::string, Picture> shots;
  std::vector<SpeakerChange> speaker;
  std::vector<nlohmann::json> trace;
  PendingFile trace_file;
  PendingFile wav_file;
  std::string output;
  std::unique_ptr<VideoWriter> video;
  std::optional<SpeakerRender> video_sound;
  std::vector<uint8_t> video_frame;  // the text screen as the window shows it

  // At every wait: the run stops once the program has made more looks than
  // the limit allows.
  void CheckLooks() const {
    if (pc::LooksMade() > options.look_limit) throw pc::Halted{kLimitReached};
  }

  // Moves the clock forward to t, or stops the run at the limit.
  void AdvanceTo(double t) {
    CheckLooks();
    if (t > options.limit_ms) {
      clock = options.limit_ms;
      throw pc::Halted{kLimitReached};
    }
    if (t > clock) clock = t;
  }

  // The display shows `pixels` in `colours` from now on: the video gets the
  // sound up to now, then the picture.
  void ShowOnVideo(const uint8_t* pixels, const std::array<uint32_t, 16>& colours) {
    video_sound->RenderUntil(speaker, video_sound->SampleAt(clock),
                             [this](const int16_t* samples, size_t n) { video->Sound(samples, n); });
    video->Show(clock, pixels, colours);
  }
  // The text screen in the middle of a black 640x480 frame, as the window
  // shows the 400 lines of text mode.
  void ShowTextOnVideo(const TextScreen& screen) {
    video_frame.assign(static_cast<size_t>(kScreenWidth * kScreenHeight), 0);
    TextScreenPixels(screen,
                     &video_frame[static_cast<size_t>((kScreenHeight - kTextPictureHeight) / 2 * kScreenWidth)]);
    ShowOnVideo(video_frame.data(), pc::ShownColours(0));
  }

  void TakeShot(const std::string& name) {
    Picture shot = showing_picture ? displayed : TextScreenPicture(text);
    if (!options.shots_dir.empty()) SavePng(shot, options.shots_dir + "/" + name + ".png");
    shots[name] = std::move(shot);
  }

  // The program looks at an empty keyboard buffer: shots that are due are
  // taken, then the next key is pressed if its time has come. With `block`
  // the clock moves on to that time, and a script that has run out ends the
  // run.
  void FeedKeys(bool block) {
    CheckLooks();
    while (next_item < script.size()) {
      const ScriptItem& item = script[next_item];
      if (item.kind == ScriptItem::Wait) {
        waited_ms += item.wait_ms;
        ++next_item;
        continue;
      }
      const double due = pc::LastKeyTakenAt() + waited_ms;
      if (clock < due) {
        if (!block) return;
        AdvanceTo(due);
      }
      ++next_item;
      if (item.kind == ScriptItem::Shot) {
        TakeShot(item.name);
        continue;
      }
      waited_ms = 0;
      pc::PressKey({item.ch, item.scan});
      return;
    }
    if (block) throw pc::Halted{kNoKeysLeft};
  }
};

HeadlessHost::HeadlessHost(const HeadlessOptions& options) : s_(std::make_unique<State>()) {
  s_->options = options;
  s_->script = ParseKeyScript(options.keys);
  const std::pair<const char*, const std::string*> outputs[] = {
      {"the trace", &options.trace_path}, {"the WAV", &options.wav_path}, {"the video", &options.video_path}};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const std::string &a = *outputs[i].second, &b = *outputs[j].second;
      if (!a.empty() && !b.empty() && SameFile(a, b)) {
        throw std::invalid_argument(std::string(outputs[i].first) + " and " + outputs[j].first +
                                    " cannot both be written to the same file " + b);
      }
    }
  }
  if (!options.trace_path.empty()) s_->trace_file.Open(options.trace_path);
  if (!options.wav_path.empty()) s_->wav_file.Open(options.wav_path);
  if (!options.video_path.empty()) {
    s_->video = std::make_unique<VideoWriter>(VideoTarget(options.video_path), options.video_scale, kWavRate);
    s_->video_sound.emplace(kWavRate);
    // The screen at power-on: text mode, blank.
    s_->ShowTextOnVideo(TextScreen{});
  }
}

HeadlessHost::~HeadlessHost() = default;

uint32_t HeadlessHost::ClockSeed() { return s_->options.seed; }

double HeadlessHost::NowMs() { return s_->clock; }

bool HeadlessHost::OpenDisplay() {
  s_->display_open = !s_->options.no_display;
  return s_->display_open;
}

void HeadlessHost::CloseDisplay() {
  s_->display_open = false;
  s_->showing_picture = false;
}

// The picture kept is brought up to date where it changed.
void HeadlessHost::ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  Picture& shown = s_->displayed;
  if (shown.pixels.empty()) {
    shown.pixels.assign(pixels, pixels + kScreenWidth * kScreenHeight);
  } else {
    for (int y = change.y; y < change.y + change.h; ++y) {
      std::memcpy(&shown.pixels[static_cast<size_t>(y * kScreenWidth + change.x)], pixels + y * kScreenWidth + change.x,
                  static_cast<size_t>(change.w));
    }
  }
  const bool changed = !change.Empty() || shown.background != background || !s_->showing_picture;
  shown.background = background;
  shown.height = kScreenHeight;
  s_->showing_picture = true;
  if (s_->video && changed) s_->ShowOnVideo(shown.pixels.data(), pc::ShownColours(background));
}

void HeadlessHost::ShowText(const TextScreen& screen) {
  s_->text = screen;
  s_->showing_picture = false;
  if (s_->video) s_->ShowTextOnVideo(screen);
}

void HeadlessHost::SleepUntilMs(double t) { s_->AdvanceTo(t); }

void HeadlessHost::WaitVerticalBlank() {
  // The first blank strictly after now.
  double frame = std::floor(s_->clock / kFramePeriodMs) + 1;
  if (frame * kFramePeriodMs <= s_->clock) ++frame;
  s_->AdvanceTo(frame * kFramePeriodMs);
}

void HeadlessHost::PollKeys() { s_->FeedKeys(false); }

void HeadlessHost::WaitForKeys() { s_->FeedKeys(true); }

// What the program waits for is outside it (another process holds the score
// file's lock): real time passes, the machine's clock stands.
void HeadlessHost::StallUntilMs(double ms, const std::string& /*waiting_for*/) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms - s_->clock));
}

void HeadlessHost::Speaker(double t, double hz) { s_->speaker.push_back({t, hz}); }

bool HeadlessHost::Tracing() const { return s_->options.keep_trace || s_->trace_file.IsOpen(); }

nlohmann::json TraceJson(const pc::TraceRecord& call) {
  nlohmann::json json = {{"op", call.op}, {"t", call.t_ms}};
  for (const auto& [name, value] : call.fields) {
    switch (value.kind) {
      case pc::TraceValue::Integer: json[name] = value.integer; break;
      case pc::TraceValue::Real: json[name] = value.real; break;
      case pc::TraceValue::Flag: json[name] = value.flag; break;
      case pc::TraceValue::Text: json[name] = value.text; break;
    }
  }
  return json;
}

void HeadlessHost::Trace(const pc::TraceRecord& record) {
  const nlohmann::json call = TraceJson(record);
  if (s_->trace_file.IsOpen()) {
    s_->trace_file.Stream() << call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  if (s_->options.keep_trace) s_->trace.push_back(call);
}

void HeadlessHost::End(const TextScreen& screen, const std::string& stdout_line) {
  s_->text = screen;
  s_->output = TextScreenLines(screen);
  if (!stdout_line.empty()) s_->output += StdoutLineText(stdout_line) + "\n";
  if (s_->trace_file.IsOpen()) s_->trace_file.Finish();
  if (s_->wav_file.IsOpen()) {
    WriteWav(s_->speaker, s_->clock, s_->wav_file.Stream());
    s_->wav_file.Finish();
  }
  if (s_->video) {
    // The screen the run ended on: the last picture when graphics are still
    // open (a run-time error painted over it), else the text screen; held as
    // the window holds it.
    if (!s_->showing_picture) s_->ShowTextOnVideo(screen);
    const double end = s_->clock + kVideoEndScreenMs;
    s_->video_sound->RenderUntil(s_->speaker, s_->video_sound->SampleAt(end),
                                 [this](const int16_t* samples, size_t n) { s_->video->Sound(samples, n); });
    s_->video->Finish(end);
  }
}

void HeadlessHost::TakeShot(const std::string& name) { s_->TakeShot(name); }

const Picture& HeadlessHost::Displayed() const { return s_->displayed; }
const std::map<std::string, Picture>& HeadlessHost::Shots() const { return s_->shots; }
const std::vector<SpeakerChange>& HeadlessHost::SpeakerChanges() const { return s_->speaker; }
const std::vector<nlohmann::json>& HeadlessHost::TraceCalls() const { return s_->trace; }
const std::string& HeadlessHost::Output() const { return s_->output; }
const TextScreen& HeadlessHost::LastText() const { return s_->text; }

HeadlessRun RunHeadless(const HeadlessOptions& options, int (*program)(Host&)) {
  HeadlessHost host(options);
  HeadlessRun run;
  run.exit_code = program(host);
  HeadlessHost::State& s = *host.s_;
  run.output = std::move(s.output);
  run.end_ms = s.clock;
  run.last_picture = std::move(s.displayed);
  run.last_text = s.text;
  run.shots = std::move(s.shots);
  run.speaker = std::move(s.speaker);
  run.trace = std::move(s.trace);
  return run;
}

}  // namespace host
