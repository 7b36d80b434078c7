// The PC speaker on the desktop's sound card: SDL's sound device, whose
// callback (SDL's sound thread, the one thread besides the program's) plays
// the speaker's changes from the SpeakerFeed.
//
// Opening the device, closing it while the speaker is silent for long (SDL's
// sound thread keeps waking for every buffer even while a device is paused)
// and opening it again for the next change are all done on the program's
// thread at its waits (Tend). Opening may take a tenth of a second on a
// desktop: that time, and a close's, is held off the clock (ClockHold), so
// that the program's delays and tones keep their lengths; the feed places
// the first change after an opening at the device's start, and every change
// after it as it was timed. With no sound card the changes are dropped and
// the program keeps its time; when the card goes away, SDL keeps calling back
// as if it played.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "host/sdl/speaker_feed.h"

namespace host::sdl {

class Speaker {
 public:
  // `say` is given a line for standard error when a sound device that is
  // there (or was asked for with SDL_AUDIODRIVER) can't be opened; a
  // machine without any is no error.
  explicit Speaker(std::function<void(const std::string&)> say);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // The device may be opened from now on: the window's first picture is up,
  // or there is no window.
  void Allow() { allowed_ = true; }
  // The speaker changed at clock time t (the program's thread, as all here).
  void Change(double t, double hz);
  // At every wait: opens the device (once allowed: at once the first time,
  // and again when changes wait while it is closed), and closes it when the
  // speaker has been silent for a second.
  void Tend();
  // When Tend next finds something to do by the clock alone (kForever: not).
  double NextTendAt() const;
  // The share of the game's level heard, in per cent; the timing is the same
  // at every volume.
  void SetVolume(int percent) { feed_.SetVolume(percent); }
  // Paused, the device plays silence and the feed is not called: what
  // sounded goes on from where it was once it is let go. A pause returns
  // once the device's own buffers hold nothing but silence: what was in
  // them has been heard, and a device left unfed (the process stopped)
  // has nothing of a tone to sound on.
  void Pause(bool paused);
  // Returns when every change made has been played out (at most a second).
  void Drain();

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  void Open();
  void CloseDevice();

  enum class State { Unopened, Open, Closed, Failed };
  std::function<void(const std::string&)> say_;
  State state_ = State::Unopened;
  bool allowed_ = false;
  bool audio_up_ = false;  // SDL's sound subsystem started
  SDL_AudioDeviceID device_ = 0;
  double last_change_ms_ = 0;
  SpeakerFeed feed_;
};

}  // namespace host::sdl
