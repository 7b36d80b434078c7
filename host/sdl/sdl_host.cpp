#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/sdl/clock.h"
#include "host/sdl/events.h"
#include "host/sdl/refresh_clock.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/settings.h"
#include "host/sdl/speaker.h"
#include "host/sdl/window.h"
#include "host/terminal.h"
#include "host/text_output.h"
#include "platform/palette.h"
#include "platform/system.h"

namespace host {
namespace {

// How long the window shows the final screen when there is no terminal.
constexpr double kEndScreenMs = 3000;

// What a wait does with what comes: a look hands keys and requests to leave
// to the program; a stall keeps the keys for the next look and ends the run
// on a request; after the program's end nothing is handed over.
enum class Mode { Look, Stall, After };

// The first row of the text screen in the window.
constexpr int kTextTop = (kScreenHeight - kTextPictureHeight) / 2;

}  // namespace

struct SdlHost::State {
  State(std::string t, std::string p)
      : title(std::move(t)),
        program(std::move(p)),
        events(program),
        speaker([this](const std::string& line) { Say(line); }) {}

  // One line on standard error, the program's name in front.
  void Say(const std::string& line) const { std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str()); }

  // Everything that came is handled and the sound device tended; in a look
  // the keys and a request to leave go to the program (true if anything
  // did), in a stall a request to leave ends the run.
  bool Service(Mode mode, const std::string& waiting_for = {}) {
    events.Pump(window.get());
    if (events.TakeStop()) Stop();
    for (const sdl::KeyAction::Kind key : events.TakeHostKeys()) HostKey(key);
    // Opening the sound device can take a while; with the first picture up,
    // the screen has nothing to wait for.
    if (window && window->Presented() && !Silent()) speaker.Allow();
    speaker.Tend();
    if (mode == Mode::Look) return events.HandOver();
    if (mode == Mode::Stall && events.PendingQuit()) {
      const sdl::QuitRequest& request = *events.PendingQuit();
      Say(request.why + " while " + waiting_for + "; ended with exit code " + std::to_string(request.exit_code));
      throw pc::Halted{request.exit_code};
    }
    return false;
  }

  // The terminal's stop (Ctrl+Z): the speaker falls silent, the process
  // stops, and once continued it goes on as if the stop had not been: the
  // clock stood still meanwhile, so the program's time, the tone sounding
  // and a recording played back all go on where they were.
  void Stop() {
    const sdl::ClockHold hold;
    speaker.Pause(true);
    events.Stop();
    speaker.Pause(false);
  }

  // Blocks until something may have come, or the clock reaches `until`, or
  // the window or the sound device has something to do. False when the
  // clock reached `until` and nothing came. Fast-forwarded, the clock skips
  // to the wake-up at once: what came meanwhile is seen at the next look.
  bool Block(double until) const {
    double wake = std::min(until, speaker.NextTendAt());
    if (window) wake = std::min(wake, window->NextPresentAt());
    if (fast_forward && wake < sdl::kForever) {
      sdl::SkipToMs(wake);
      return wake < until;
    }
    return events.Wait(wake, window.get()) || wake < until;
  }

  // Until the clock reaches `until`, the window kept live and its picture
  // presented as it may be. A sleep that reached its time with nothing come
  // meanwhile ends there, without looking again.
  // With `handed_over`, a sleep for a look also ends once something has been
  // handed to the program.
  void Sleep(double until, Mode mode, const std::string& waiting_for = {}, bool handed_over = false) {
    for (;;) {
      if (Service(mode, waiting_for) && handed_over) return;
      if (sdl::ClockMs() >= until) return;
      if (window && window->PresentIfDue(until)) continue;
      if (!Block(until)) return;
    }
  }

  // Where the clock skips or runs faster than the system's (for tests), the
  // speaker is silent: the sound card plays at the system's pace.
  bool Silent() const { return fast_forward || sdl::ClockRate() != 1; }

  const sdl::RefreshClock& Refresh() const { return window ? window->Refresh() : timer; }

  // A key of the host's: the screenshot, or the volume changed and kept.
  void HostKey(sdl::KeyAction::Kind key) {
    if (key == sdl::KeyAction::Screenshot) return SaveShot();
    if (key == sdl::KeyAction::Mute) volume.muted = !volume.muted;
    if (key == sdl::KeyAction::Quieter) volume.Quieter();
    if (key == sdl::KeyAction::Louder) volume.Louder();
    speaker.SetVolume(volume.Heard());
    if (settings_path.empty()) return;
    const std::string error = sdl::WriteSettings(settings_path, volume);
    if (!error.empty() && !settings_failed) Say(error + "; the volume is not kept");
    settings_failed = !error.empty();
  }

  // The screenshot key: the picture as the game drew it, or the text screen
  // shown in the window as the PC's 400 lines.
  void SaveShot() const {
    std::string png;
    if (text_in_window && !text_pixels.empty()) {
      png = IndexedPng(text_pixels.data() + static_cast<size_t>(kTextTop) * kScreenWidth, kScreenWidth,
                       kTextPictureHeight, pc::ShownColours(0));
    } else if (window) {
      png = window->PicturePng();
    }
    if (!png.empty()) Say(sdl::SaveScreenshot(png, static_cast<long long>(std::time(nullptr))));
  }

  // The text screen in the middle of the picture, black above and below, as
  // the 400 lines of the PC's text mode in a 640x480 frame.
  void ShowTextInWindow(const TextScreen& text) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    TextScreenPixels(text, pixels.data() + static_cast<size_t>(kTextTop) * kScreenWidth);
    if (pixels == text_pixels) return;  // the exit tune's waits show the same screen
    text_pixels = pixels;
    window->Take(pixels.data(), 0, PictureChange{0, 0, 0, kScreenWidth, kScreenHeight});
  }

  // The text screen to standard output; the first failed write is kept for
  // the report.
  void Write(const std::string& bytes) {
    std::string why;
    const int error = WriteStdout(bytes, why);
    if (error == 0 || output_error != 0) return;
    output_error = error;
    output_why = why;
  }

  std::string title, program;
  int output_error = 0;  // the run time's number for the first failed write of standard output
  std::string output_why;

  sdl::Events events;
  sdl::Speaker speaker;
  sdl::Volume volume;
  std::string settings_path;     // empty: no home folder to keep it in
  bool settings_failed = false;  // the last write of the settings failed, and that was said
  std::unique_ptr<sdl::Window> window;
  sdl::RefreshClock timer;               // the refreshes while there is no window
  std::optional<TerminalScreen> screen;  // when standard output is a terminal
  // Without a terminal the text screen is shown in the window: it stays
  // open when graphics close, showing the text screen from then on.
  bool text_in_window = false;
  std::vector<uint8_t> text_pixels;  // the text screen last shown there
  bool fast_forward = false;         // see FastForward
};

SdlHost::SdlHost(std::string title, std::string program)
    : s_(std::make_unique<State>(std::move(title), std::move(program))) {
  sdl::PreciseSleeps();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, s_->title.c_str());
  // The window's framebuffer straight to the X server: no trial OpenGL
  // context to find out whether a renderer would be quicker.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  try {
    s_->settings_path = sdl::SettingsPath();
    std::string complaint;
    s_->volume = sdl::ReadSettings(s_->settings_path, complaint);
    if (!complaint.empty()) s_->Say(complaint);
  } catch (const std::runtime_error&) {
    // Played at the game's own level, and nothing kept.
  }
  s_->speaker.SetVolume(s_->volume.Heard());
  int columns = 0, rows = 0;
  if (StdoutTerminal(columns, rows)) s_->screen.emplace(columns, rows);
}

SdlHost::~SdlHost() {
  s_.reset();
  SDL_Quit();
}

uint32_t SdlHost::ClockSeed() { return sdl::TimeOfDayCs(); }

double SdlHost::NowMs() { return sdl::ClockMs(); }

bool SdlHost::OpenDisplay() {
  s_->window = sdl::Window::Open(s_->title, [this](const std::string& line) { s_->Say(line); });
  return s_->window != nullptr;
}

void SdlHost::CloseDisplay() {
  if (!s_->screen && s_->window && !s_->events.QuitEverRequested()) {
    s_->text_in_window = true;
  } else {
    s_->window.reset();
  }
  // The exit tune follows; the sound device is there before its first tone.
  if (!s_->Silent()) s_->speaker.Allow();
}

void SdlHost::ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  if (s_->window) s_->window->Take(pixels, background, change);
}

void SdlHost::ShowText(const TextScreen& screen) {
  if (s_->screen) s_->Write(s_->screen->Update(screen));
  if (s_->text_in_window) s_->ShowTextInWindow(screen);
}

void SdlHost::SleepUntilMs(double t) { s_->Sleep(t, Mode::Look); }

void SdlHost::WaitForKeysUntilMs(double t) { s_->Sleep(t, Mode::Look, {}, true); }

void SdlHost::WaitVerticalBlank() {
  sdl::Window* window = s_->window.get();
  if (window && window->Visible() && window->Synchronised()) {
    s_->Service(Mode::Look);
    window->Present();
  } else {
    // By the timer: the picture it was called with goes up at the next tick.
    s_->Sleep(s_->Refresh().NextTick(NowMs()), Mode::Look);
    if (window) window->PresentIfDue(sdl::kForever);
  }
  s_->Service(Mode::Look);
}

// Never blocks: a picture goes up only by the timer, whose present returns
// at once.
void SdlHost::PollKeys() {
  if (s_->window) s_->window->PresentIfDue(NowMs());
  s_->Service(Mode::Look);
}

void SdlHost::WaitForKeys() {
  s_->fast_forward = false;
  if (s_->window && s_->window->Waiting()) s_->window->Present();
  for (;;) {
    if (s_->Service(Mode::Look)) return;
    if (s_->window && s_->window->PresentIfDue(sdl::kForever)) continue;
    s_->Block(sdl::kForever);
  }
}

void SdlHost::StallUntilMs(double t, const std::string& waiting_for) { s_->Sleep(t, Mode::Stall, waiting_for); }

void SdlHost::Speaker(double t, double hz) {
  if (s_->Silent()) return;
  if (!s_->window) s_->speaker.Allow();
  s_->speaker.Change(t, hz);
}

void SdlHost::FastForward() { s_->fast_forward = true; }

int SdlHost::OutputError() const { return s_->output_error; }

void SdlHost::End(const TextScreen& screen, const std::string& stdout_line) {
  s_->speaker.Drain();
  std::string out = s_->screen ? s_->screen->Update(screen) : TextScreenLines(screen);
  if (!stdout_line.empty()) out += StdoutLineText(stdout_line) + "\n";
  s_->Write(out);
  // The run time checks every write of the text screen; the report of a
  // failed one can only go to standard error.
  if (s_->output_error != 0) {
    std::fputs(StdoutFailureReport(s_->program, s_->output_error, s_->output_why).c_str(), stderr);
  }
  if (!s_->window) return;
  // A run the player asked to end ends here. Otherwise, with a terminal, a
  // program that stopped with graphics open (a run-time error) leaves its
  // last picture, the report painted over it, on the screen, as the PC did
  // until the next program changed the mode: the window stays until the
  // player presses a key or closes it. Without one (started from the
  // desktop's menu) the window shows what the PC's screen showed at the
  // end, the farewell or an error report, until a key, a click, closing the
  // window, or three seconds.
  if (!s_->events.QuitEverRequested()) {
    if (s_->text_in_window) s_->ShowTextInWindow(screen);
    const double until = s_->screen ? sdl::kForever : NowMs() + kEndScreenMs;
    for (;;) {
      s_->Service(Mode::After);
      if (s_->events.TakeAnything() || NowMs() >= until) break;
      if (s_->window->PresentIfDue(until)) continue;
      s_->Block(until);
    }
  }
  s_->window.reset();
}

}  // namespace host
