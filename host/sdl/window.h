// The game's window: the picture scaled into it, the window's own keys, and
// the display's refresh that paces what is shown.
//
// The window lives on a thread of its own, which handles the desktop's events
// and puts the picture on the screen once per display refresh, so that
// drawing never delays the program: the program only hands over each picture
// it publishes (Show) and waits for vertical blanks (WaitVerticalBlank).
//
// Refreshes. Where the display reports its refresh rate and the renderer
// synchronises with its vertical blank, a refresh is a real vertical blank
// (a present returns right after it). Elsewhere (a virtual X server, drivers
// without synchronisation, or a synchronisation that turns out not to keep
// the reported rate) a steady timer at the reported rate, or the VGA's when
// none is reported, stands in, and the picture shown at each tick is the one
// that stood published at that tick.
#pragma once

#include <SDL.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/audio.h"
#include "host/sdl/inbox.h"
#include "host/sdl/keys.h"
#include "platform/host.h"

namespace host::sdl {

class Presenter;

class Window {
 public:
  // The window's thread opens `speaker` once the first picture is up.
  Window(Inbox& inbox, Speaker& speaker);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window; false when there is no display that shows anything to
  // anyone (no X or Wayland server, or SDL's offscreen and dummy drivers).
  bool Open(const std::string& title);

  // The program's thread. Only what `change` marks is taken over; an
  // unchanged picture costs nothing.
  void Show(const uint8_t* pixels, uint8_t background, const PictureChange& change);
  // Returns right after the refresh that put the picture last shown (Show)
  // on the screen; with nothing new to show, right after the next refresh.
  void WaitVerticalBlank();

 private:
  struct Frame {
    std::vector<uint8_t> pixels;
    SDL_Rect dirty{0, 0, 0, 0};  // where it may differ from the picture on the screen (shown_)
    uint8_t background = 0;
    uint64_t generation = 0;
    double published = 0;  // clock time
  };

  void Run(std::string title);
  bool Start(const std::string& title);
  void Finish();
  void Handle(const SDL_Event& event);
  void CheckVsync(double returned);
  void ToggleFullScreen();
  void WakeBefore(double t);  // with mutex_ held
  void PushWake();
  void WaitForEvents(int ms);

  // Refresh ticks: tick k at anchor_time_ + (k - anchor_tick_) * period_.
  int64_t TickAt(double t) const;
  double TickTime(int64_t k) const;
  bool VsyncNow() const { return vsync_ && visible_; }

  Inbox& inbox_;
  Speaker& speaker_;
  KeyTranslator keys_;
  std::thread thread_;

  // The window thread's own.
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  Frame shown_;
  std::array<uint32_t, 16> colours_{};  // what each pixel value shows
  int colours_background_ = -1;
  bool fullscreen_ = false;
  bool redraw_ = false;
  std::vector<double> vsync_intervals_;
  bool vsync_checked_ = false;

  // Wake-ups pushed from the program's thread against the window's end.
  std::mutex wake_mutex_;
  bool window_going_ = false;
  int wake_fd_ = -1;  // on X: the wake-up counter the window thread waits on
  int x_fd_ = -1;     // on X: the connection to the X server

  // Shared with the program's thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false;
  bool start_done_ = false;
  bool stop_ = false;
  Frame current_;
  Frame latched_;  // what stood published at the last tick, when replaced before it was shown
  int64_t shown_tick_ = -1;
  double period_ = kFramePeriodMs;
  double anchor_time_ = 0;
  int64_t anchor_tick_ = 0;
  bool vsync_ = false;
  bool visible_ = true;
  double last_vblank_ = -1e9;
  uint64_t selected_ = 0;   // synchronised presents begun
  uint64_t completed_ = 0;  // the last of them returned
  uint64_t wanted_ = 0;     // the present the retrace wait waits for
  uint64_t presented_ = 0;  // the generation of the picture last put on the screen
  double wake_at_ = 0;      // when the window thread will look again
};

}  // namespace host::sdl
