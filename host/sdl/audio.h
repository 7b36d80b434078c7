// The PC speaker on the desktop's sound card.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/synth.h"

namespace host::sdl {

// The program's speaker changes, which carry the clock's time, turned into
// the sound card's samples.
//
// Each change goes on the sample at the same distance from the clock, a
// fixed lead ahead of what is being rendered when it is made, so that every
// change lands on its own sample and every tone lasts exactly as long as it
// was held. The lead is set again only while the speaker is silent: after a
// pause, to follow the sound card's clock drifting against the system's, and
// when a change would come too late for its sample (the device opened late,
// or the callback was held up), by starting the tune that much later rather
// than cutting its first tone short.
class SpeakerFeed {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kBufferSamples = 480;  // 10 ms a callback
  // One buffer, and half a buffer for the callbacks' unsteadiness.
  static constexpr int64_t kLeadSamples = kBufferSamples * 3 / 2;

  // Any thread.
  void Add(double t, double hz);
  // The sound card's callback: the next n samples, at clock time `now`.
  void Fill(int16_t* out, int n, double now);
  // Every change made has been rendered, and so long ago that the device has
  // played it.
  bool Idle() const { return idle_; }

 private:
  struct Edge {
    double t;
    double hz;
  };
  int64_t SampleAt(double t) const;

  std::mutex mutex_;
  std::vector<Edge> incoming_;
  std::atomic<bool> idle_{true};

  // The callback's own.
  std::vector<Edge> pending_;
  pc::SpeakerSynth synth_{kRate};
  bool anchored_ = false;
  double anchor_time_ = 0;
  int64_t anchor_sample_ = 0;
  bool sounding_ = false;
  int64_t last_change_ = INT64_MIN / 2;  // the sample of the last change played
};

// The sound device. With no sound card the changes are dropped and the
// program keeps its time; when the card goes away, SDL keeps calling back as
// if it played.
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
  bool Opened() const { return opened_; }
  void Close();
  // Any thread.
  void Change(double t, double hz);
  // Returns when every change made has been played out (at most a second).
  void Drain();

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  std::atomic<bool> opened_{false};
  std::atomic<bool> failed_{false};  // there is no device: changes are dropped
  std::atomic<SDL_AudioDeviceID> device_{0};
  SpeakerFeed feed_;
};

}  // namespace host::sdl
