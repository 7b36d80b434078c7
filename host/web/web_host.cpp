#include "host/web/web_host.h"

#include <emscripten.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "host/png.h"
#include "host/text_output.h"
#include "host/web/keys.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/recording.h"

// The page script's side of the host: Module.host (page/peltravonix.js).
// clang-format off
EM_JS(double, web_now, (), { return Module.host.now(); });
EM_JS(uint32_t, web_seed, (), { return Module.host.seed(); });
EM_JS(int, web_open_display, (), { return Module.host.openDisplay() ? 1 : 0; });
EM_JS(void, web_present, (const uint8_t* rgba, int x, int y, int w, int h), {
  Module.host.present(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4), x, y, w, h);
});
EM_ASYNC_JS(void, web_sleep_until, (double t), { await Module.host.sleepUntil(t); });
EM_ASYNC_JS(void, web_next_frame, (), { await Module.host.nextFrame(); });
EM_ASYNC_JS(void, web_wait_keys, (), { await Module.host.waitKeys(); });
EM_ASYNC_JS(void, web_stall, (double t), { await Module.host.stall(t); });
EM_JS(int, web_audio_rate, (), { return Module.host.audioRate(); });
EM_JS(void, web_play, (const int16_t* samples, int n, double first), {
  Module.host.play(HEAP16.subarray(samples >> 1, (samples >> 1) + n), first);
});
EM_JS(void, web_speaker, (double t, double hz), { Module.host.speaker(t, hz); });
EM_JS(void, web_playback_over, (), { Module.host.playbackOver(); });
EM_JS(void, web_end, (const char* report, const uint8_t* cells, int bytes), {
  Module.host.end(UTF8ToString(report), HEAPU8.subarray(cells, cells + bytes));
});
// clang-format on

namespace host::web {
namespace {

// Rows above the text screen when it stands in the 640x480 picture: the
// 400 rows of the text mode centred in the 4:3 frame.
constexpr int kTextTop = (kScreenHeight - kTextPictureHeight) / 2;
constexpr size_t kPixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
// Samples rendered at a time.
constexpr size_t kChunk = 4096;

}  // namespace

uint32_t WebHost::ClockSeed() { return web_seed(); }

double WebHost::NowMs() { return web_now(); }

bool WebHost::OpenDisplay() { return web_open_display() != 0; }

// The canvas keeps the picture until the text screen replaces it.
void WebHost::CloseDisplay() { showing_picture_ = false; }

// Only what changed goes to the canvas; a new background colour changes every
// pixel of value 0, and after the text screen the whole picture is new.
void WebHost::ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  const PictureChange whole{change.serial, 0, 0, kScreenWidth, kScreenHeight};
  const PictureChange& area = !picture_shown_ || background != shown_background_ ? whole : change;
  if (!area.Empty()) {
    values_.resize(kPixels);
    for (int y = area.y; y < area.y + area.h; ++y) {
      const size_t at = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(area.x);
      std::memcpy(&values_[at], pixels + at, static_cast<size_t>(area.w));
    }
    Present(values_.data(), background, area);
  }
  picture_shown_ = showing_picture_ = true;
  shown_background_ = background;
}

void WebHost::ShowText(const TextScreen& screen) {
  text_ = screen;
  showing_picture_ = false;
  std::vector<uint8_t> values(kPixels, 0);
  TextScreenPixels(screen, values.data() + kTextTop * kScreenWidth);
  if (!picture_shown_ && values == text_shown_) return;
  Present(values.data(), 0, PictureChange{0, 0, 0, kScreenWidth, kScreenHeight});
  text_shown_ = std::move(values);
  picture_shown_ = false;
}

std::string WebHost::Shot() const {
  if (showing_picture_) return ScreenPng(values_.data(), kScreenHeight, shown_background_);
  std::vector<uint8_t> text(static_cast<size_t>(kScreenWidth) * kTextPictureHeight);
  TextScreenPixels(text_, text.data());
  return ScreenPng(text.data(), kTextPictureHeight, 0);
}

// The colours go to the canvas from a table of every pair of pixel values,
// eight pixels a step from one load of their values: the whole first
// picture in about a millisecond, in the browser's first, unoptimised
// compile of this code.
void WebHost::Present(const uint8_t* values, uint8_t background, const PictureChange& area) {
  const std::array<uint32_t, 16> colours = pc::ShownColours(background);
  uint32_t shown[16];
  for (size_t v = 0; v < 16; ++v) {
    const uint32_t rgb = colours[v];
    // R, G, B, A in memory order (WebAssembly is little-endian).
    shown[v] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  uint64_t pairs[256];
  for (size_t i = 0; i < 256; ++i) pairs[i] = shown[i & 0x0F] | uint64_t{shown[i >> 4]} << 32;
  if (!rgba_) rgba_.reset(new uint32_t[kPixels]);
  uint32_t* rgba = rgba_.get();
  for (int y = area.y; y < area.y + area.h; ++y) {
    size_t i = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(area.x);
    const size_t end = i + static_cast<size_t>(area.w);
    for (; i + 8 <= end; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, &values[i], sizeof eight);
      uint64_t four_pairs[4];
      for (size_t p = 0; p < 4; ++p) {
        const uint64_t two = eight >> (16 * p);
        four_pairs[p] = pairs[(two & 0x0F) | (two >> 4 & 0xF0)];
      }
      std::memcpy(&rgba[i], four_pairs, sizeof four_pairs);
    }
    for (; i < end; ++i) rgba[i] = shown[values[i] & 0x0F];
  }
  web_present(reinterpret_cast<const uint8_t*>(rgba), area.x, area.y, area.w, area.h);
}

// The speaker holds its pitch for the whole sleep, so its sound up to the
// wake-up is known now and goes to the page ahead of time.
void WebHost::SleepUntilMs(double ms) {
  RenderSound(ms);
  web_sleep_until(ms);
}

void WebHost::WaitVerticalBlank() {
  RenderSound(NowMs());
  web_next_frame();
}

// Keys reach the platform from the page's key events, which the browser
// delivers while the program waits.
void WebHost::PollKeys() {}

// A recording played back that has nothing more to give leaves the program
// waiting for a key that only Esc answers: the page says so, once.
void WebHost::WaitForKeys() {
  if (pc::PlaybackOver() && !playback_over_said_) {
    playback_over_said_ = true;
    web_playback_over();
  }
  RenderSound(NowMs());
  web_wait_keys();
}

// The page goes on meanwhile; the program looks again at `ms`, even in a
// hidden tab, whose clock stands still: what it waits for (the score file's
// lock, its saving) other tabs may be waiting for in turn.
void WebHost::StallUntilMs(double ms, const std::string& /*waiting_for*/) {
  RenderSound(ms);
  web_stall(ms);
}

void WebHost::Speaker(double at_ms, double hz) {
  web_speaker(at_ms, hz);
  if (!synth_) {
    early_changes_.emplace_back(at_ms, hz);
    return;
  }
  Render(at_ms);
  synth_->SetPitch(hz);
  pitch_ = hz;
}

// Called at the waits, once the picture is shown.
void WebHost::RenderSound(double ms) {
  if (!synth_) {
    synth_.emplace(web_audio_rate());
    for (const auto& [at_ms, hz] : std::exchange(early_changes_, {})) {
      Render(at_ms);
      synth_->SetPitch(hz);
      pitch_ = hz;
    }
  }
  Render(ms);
}

// Silence is not sent: the page plays nothing where nothing arrives.
void WebHost::Render(double ms) {
  const int64_t end = synth_->SampleAt(ms);
  samples_.resize(kChunk);
  while (synth_->Position() < end) {
    const int64_t first = synth_->Position();
    const size_t n = synth_->RenderUntil(end, samples_.data(), kChunk);
    if (pitch_ != 0) web_play(samples_.data(), static_cast<int>(n), static_cast<double>(first));
  }
}

// The final text screen goes to the page as 2000 cells of character and
// attribute. A program that stopped with graphics open leaves its last
// picture, the report painted over it, as the PC did; the page keeps it.
void WebHost::End(const TextScreen& screen, const std::string& stdout_line) {
  RenderSound(NowMs());
  if (stdout_line.empty()) ShowText(screen);
  std::vector<uint8_t> cells;
  cells.reserve(kTextRows * kTextColumns * 2);
  for (const auto& row : screen.cells) {
    for (const TextCell& cell : row) {
      cells.push_back(cell.ch);
      cells.push_back(cell.attr);
    }
  }
  const std::string report = StdoutLineText(stdout_line);
  web_end(report.c_str(), cells.data(), static_cast<int>(cells.size()));
}

}  // namespace host::web

namespace {

// A keystroke as the page is told of it: 2, the character in bits 8-15 and
// the scan code in bits 16-23.
int Encoded(const pc::KeyStroke& key) { return 2 | key.ch << 8 | key.scan << 16; }

int Pressed(const pc::KeyStroke& key) {
  pc::PressKey(key);
  return Encoded(key);
}

}  // namespace

// The page's key events: 0 the browser's, 1 kept from the browser, 2 a
// keystroke, 3 full screen, 4 quieter, 5 louder, 6 mute on or off, 7 a
// screenshot. A
// keystroke goes into the keyboard buffer when `press` is not 0.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(const char* key, int mods, int press) {
  const host::web::KeyAction action = host::web::TranslateKey(key, mods);
  switch (action.kind) {
    case host::web::KeyAction::Browser: return 0;
    case host::web::KeyAction::Ignored: return 1;
    case host::web::KeyAction::Key: return press ? Pressed(action.key) : Encoded(action.key);
    case host::web::KeyAction::ToggleFullScreen: return 3;
    case host::web::KeyAction::Quieter: return 4;
    case host::web::KeyAction::Louder: return 5;
    case host::web::KeyAction::ToggleMute: return 6;
    case host::web::KeyAction::Screenshot: return 7;
  }
  return 1;
}

// A gamepad's input (pc::PadInput): its keystroke as web_key gives it, or 1
// when it has none; pressed when `press` is not 0.
extern "C" EMSCRIPTEN_KEEPALIVE int web_pad(int input, int press) {
  if (input < 0 || input >= pc::kPadInputs) return 1;
  const std::optional<pc::KeyStroke> key = pc::PadKeyStroke(static_cast<pc::PadInput>(input));
  if (!key) return 1;
  return press ? Pressed(*key) : Encoded(*key);
}

// The input that a gamepad's axis (pc::PadAxis, SDL's range) holds down at
// `value`, or -1.
extern "C" EMSCRIPTEN_KEEPALIVE int web_pad_axis(int axis, int value) {
  if (axis < 0 || axis > static_cast<int>(pc::PadAxis::TriggerRight)) return -1;
  const std::optional<pc::PadInput> input = pc::PadAxisInput(static_cast<pc::PadAxis>(axis), value);
  return input ? static_cast<int>(*input) : -1;
}
