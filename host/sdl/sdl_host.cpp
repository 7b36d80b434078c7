#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "host/sdl/audio.h"
#include "host/sdl/clock.h"
#include "host/sdl/inbox.h"
#include "host/sdl/signals.h"
#include "host/sdl/window.h"
#include "host/terminal.h"
#include "host/text_output.h"

namespace host {
namespace {

// How long the window shows the final screen when there is no terminal.
constexpr double kEndScreenMs = 3000;

// Writes all of `bytes` to standard output: 0, or the run time's error
// number when a write fails (101 when the disk is full).
int WriteOut(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) return errno;
    if (n <= 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

struct SdlHost::State {
  explicit State(std::string t) : title(std::move(t)), signals(inbox) {}

  int output_error = 0;  // the run time's number for the first failed write of standard output
  int output_errno = 0;

  std::string title;
  sdl::Inbox inbox;
  sdl::SignalWatcher signals;  // before any other thread
  sdl::Speaker speaker;
  std::unique_ptr<sdl::Window> window;
  std::optional<TerminalScreen> screen;  // when standard output is a terminal
  // Without a terminal the text screen is shown in the window: it stays
  // open when graphics close, showing the text screen from then on.
  bool text_in_window = false;
  std::vector<uint8_t> text_pixels;  // the text screen last shown there
};

SdlHost::SdlHost(std::string title) : s_(std::make_unique<State>(std::move(title))) {
  // The program's sleeps end when asked, not up to 50 microseconds later as
  // the kernel may otherwise round them to save wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, s_->title.c_str());
  // The window's framebuffer straight to the X server: no trial OpenGL
  // context to find out whether a renderer would be quicker.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A closed standard output loses the text at the end, nothing else.
  std::signal(SIGPIPE, SIG_IGN);
  int columns = 0, rows = 0;
  if (StdoutTerminal(columns, rows)) s_->screen.emplace(columns, rows);
}

SdlHost::~SdlHost() {
  s_->window.reset();
  s_->speaker.Close();
  SDL_Quit();
}

// The time of day in hundredths of a second, as the PC's clock gives it.
uint32_t SdlHost::ClockSeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                               now.tv_nsec / 10'000'000);
}

double SdlHost::NowMs() { return sdl::ClockMs(); }

bool SdlHost::OpenDisplay() {
  s_->window = std::make_unique<sdl::Window>(s_->inbox, s_->speaker);
  if (s_->window->Open(s_->title)) return true;
  s_->window.reset();
  return false;
}

void SdlHost::CloseDisplay() {
  if (!s_->screen && s_->window && !s_->inbox.QuitEverRequested()) {
    s_->text_in_window = true;
  } else {
    s_->window.reset();
  }
  // The exit tune follows; the sound device is there before its first tone.
  s_->speaker.Open();
}

void SdlHost::ShowPicture(const uint8_t* pixels, uint8_t background, const PictureChange& change) {
  if (s_->window) s_->window->Show(pixels, background, change);
}

void SdlHost::ShowText(const TextScreen& screen) {
  if (s_->screen) Check(WriteOut(s_->screen->Update(screen)));
  if (s_->text_in_window) ShowTextInWindow(screen);
}

// The text screen in the middle of the picture, black above and below, as
// the 400 lines of the PC's text mode in a 640x480 frame.
void SdlHost::ShowTextInWindow(const TextScreen& screen) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  constexpr int kTop = (kScreenHeight - kTextPictureHeight) / 2;
  TextScreenPixels(screen, pixels.data() + static_cast<size_t>(kTop) * kScreenWidth);
  if (pixels == s_->text_pixels) return;  // the exit tune's waits show the same screen
  s_->text_pixels = pixels;
  s_->window->Show(pixels.data(), 0, PictureChange{0, 0, 0, kScreenWidth, kScreenHeight});
}

void SdlHost::SleepUntilMs(double t) {
  sdl::SleepUntilMs(t);
  s_->inbox.Deliver();
}

void SdlHost::WaitVerticalBlank() {
  if (s_->window) {
    s_->window->WaitVerticalBlank();
  } else {
    sdl::SleepUntilMs((std::floor(NowMs() / kFramePeriodMs) + 1) * kFramePeriodMs);
  }
  s_->inbox.Deliver();
}

void SdlHost::PollKeys() { s_->inbox.Deliver(); }

void SdlHost::WaitForKeys() {
  while (!s_->inbox.Deliver()) s_->inbox.Wait();
}

// Keys stay in the inbox for the next wait; a request to leave that is not
// taken ends the process (the inbox's watchdog).
void SdlHost::StallUntilMs(double t, const std::string& /*waiting_for*/) { sdl::SleepUntilMs(t); }

void SdlHost::Speaker(double t, double hz) {
  // Without a window this thread opens the sound device itself.
  if (!s_->window) s_->speaker.Open();
  s_->speaker.Change(t, hz);
}

// The first failed write of the text screen is kept for the report.
void SdlHost::Check(int error) {
  if (error == 0 || s_->output_error != 0) return;
  s_->output_error = error;
  s_->output_errno = errno;
}

int SdlHost::OutputError() const { return s_->output_error; }

void SdlHost::End(const TextScreen& screen, const std::string& stdout_line) {
  s_->speaker.Drain();
  std::string out = s_->screen ? s_->screen->Update(screen) : TextScreenLines(screen);
  if (!stdout_line.empty()) out += StdoutLineText(stdout_line) + "\n";
  Check(WriteOut(out));
  if (s_->output_error != 0) {
    // The run time checks every write of the text screen; the report of a
    // failed one can only go to standard error.
    std::fprintf(stderr,
                 "Runtime error %03d at 0000:0018.\n%s: the text screen could not be written to standard output: %s\n",
                 s_->output_error, s_->title.c_str(), std::strerror(s_->output_errno));
  }
  if (!s_->window) return;
  if (s_->screen) {
    // A program that stopped with graphics open (a run-time error) leaves its
    // last picture, the report painted over it, on the screen, as the PC did
    // until the next program changed the mode: the window stays until the
    // player presses a key or closes it.
    while (!s_->inbox.Discard()) s_->inbox.Wait();
  } else {
    // No terminal (started from the desktop's menu): the window shows what
    // the PC's screen showed at the end, the farewell or an error report,
    // until a key, a click, closing the window, or three seconds.
    if (s_->text_in_window) ShowTextInWindow(screen);
    const double until = NowMs() + kEndScreenMs;
    while (!s_->inbox.Discard() && !s_->inbox.QuitEverRequested() && NowMs() < until) {
      s_->inbox.WaitFor(until - NowMs());
    }
  }
  s_->window.reset();
}

}  // namespace host
