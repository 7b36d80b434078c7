// The PC speaker on the desktop's sound card.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/sdl/speaker_feed.h"

namespace host::sdl {

// The sound device. With no sound card the changes are dropped and the
// program keeps its time; when the card goes away, SDL keeps calling back as
// if it played. While the speaker is silent for long the device is closed,
// since SDL's sound thread keeps waking for every buffer even while the
// device is paused; the next change opens it again (on a thread of the
// speaker's own, so that the program never waits for it), and the feed
// places that change and every one after it as on a device opened late.
class Speaker {
 public:
  Speaker() = default;
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the default sound device, once; a missing device is no error. It
  // may take a tenth of a second, so the window's thread does it once the
  // first picture is up; changes made before are played from the start of
  // the device, each still as long as it was held.
  void Open();
  void Close();
  // The program's thread.
  void Change(double t, double hz);
  // Returns when every change made has been played out (at most a second).
  void Drain();

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  // Opens the device; false when there is none.
  bool OpenDevice();
  // The speaker's own thread: closes the device when the feed rests and
  // opens it again for the next change.
  void Keep();

  std::atomic<bool> opened_{false};
  std::atomic<bool> failed_{false};  // there is no device: changes are dropped
  std::atomic<SDL_AudioDeviceID> device_{0};
  std::atomic<bool> resting_{false};  // the feed rests: the device may close
  std::atomic<bool> closed_{false};   // closed while silent, until the next change
  bool audio_up_ = false;             // SDL's sound subsystem started
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread keeper_;
  SpeakerFeed feed_;
};

}  // namespace host::sdl
