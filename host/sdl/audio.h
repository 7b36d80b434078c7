// The PC speaker on the desktop's sound card.
//
// The program's speaker changes carry the clock's time; the sound card's
// callback turns each into the sample at the same distance from the clock,
// a fixed lead ahead of what it is rendering, so that every change lands on
// its own sample and every tone lasts exactly as long as it was held. The
// lead is set again only while the speaker is silent: after a pause, to
// follow the sound card's clock drifting against the system's, and when a
// change would come too late for its sample (the device opened late, or the
// callback was held up), by starting the tune that much later rather than
// cutting its first tone short. With no sound card the changes are dropped
// and the program keeps its time; when the card goes away, SDL keeps calling
// back as if it played.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/synth.h"

namespace host::sdl {

class Speaker {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kBufferSamples = 480;  // 10 ms a callback
  // A change is placed this far ahead of the sample being rendered when it
  // was made: one buffer, and half a buffer for the callbacks' unsteadiness.
  static constexpr int64_t kLeadSamples = kBufferSamples * 3 / 2;

  Speaker() = default;
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the default sound device, once; a missing device is no error. It
  // may take a tenth of a second, so the window's thread does it once the
  // first picture is up; changes made before are played from the start of
  // the device, each still as long as it was held.
  void Open();
  bool Opened() const { return opened_; }
  void Close();
  // Any thread.
  void Change(double t, double hz);
  // Returns when every change made has been played out (at most a second).
  void Drain();

 private:
  struct Edge {
    double t;
    double hz;
  };
  static void Callback(void* self, Uint8* stream, int bytes);
  void Fill(int16_t* out, int n);
  int64_t SampleAt(double t) const;

  std::atomic<bool> opened_{false};
  std::atomic<bool> failed_{false};  // there is no device: changes are dropped
  std::atomic<SDL_AudioDeviceID> device_{0};
  std::mutex mutex_;
  std::vector<Edge> incoming_;

  // The callback's own.
  std::vector<Edge> pending_;
  pc::SpeakerSynth synth_{kRate};
  bool anchored_ = false;
  double anchor_time_ = 0;
  int64_t anchor_sample_ = 0;
  bool sounding_ = false;
  int64_t last_change_ = 0;  // the sample of the last change played
  std::atomic<bool> idle_{true};  // nothing left to play
};

}  // namespace host::sdl
