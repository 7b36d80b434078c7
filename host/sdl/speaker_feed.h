// The PC speaker's changes on the sound card's samples, apart from the device
// (speaker.h): no SDL, no clock of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/synth.h"

namespace host::sdl {

// The program's speaker changes, which carry the clock's time, turned into
// the sound card's samples.
//
// A change made at clock time t goes on the sample the card plays a fixed
// lead after t, so that it is heard soon and every change lands on its own
// sample. Where the card is, against the clock, is followed from its
// callbacks: a straight line fitted through the recent ones (their time and
// the sample each asked for) gives the card's pace and position, however
// unevenly the callbacks come. While a tone sounds, its changes keep the
// card's nominal rate, so every tone lasts exactly as long as it was held;
// the card's drift against the clock is taken up in the silences, each
// shortened by at most half or lengthened as needed, so however long the
// sound runs the lead stays where it is. Inside unbroken sound a card that
// runs slow falls behind by its slowness, as the tones keep their length
// (2 % over the title tune's 920 ms is 18 ms), and the next silence takes
// that up. The lead is a callback's length,
// the callbacks' unevenness and, for a card that runs fast, the drift of a
// second of unbroken sound (the longest tune is under one), so that even
// then no change comes too late for its sample. A change that still does
// (the device opened late, or a callback was held up) starts its tune that
// much later while the speaker is silent, and takes the first sample left
// while a tone sounds.
//
// The program's thread hands changes over through a fixed queue of its own,
// and the sound card's callback takes them: neither waits for the other and
// the callback allocates nothing.
class SpeakerFeed {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kBufferSamples = 240;  // 5 ms a callback
  // The device's own buffers: a change is heard this long after it was
  // rendered.
  static constexpr int64_t kDeviceDelay = kRate / 20;
  // The speaker silent this long after everything has played: the device
  // may rest, closed (once the card's pace is known).
  static constexpr int64_t kRestAfter = kRate;

  // The share of the speaker's level in the samples, in per cent (100: as
  // rendered), from the next callback on. Any thread.
  void SetVolume(int percent) { volume_.store(percent); }
  // The program's thread. A change that finds the queue full (the card has
  // not called back for many seconds) is dropped.
  void Add(double t, double hz);
  // The sound card's callback: the next n samples, at clock time `now`.
  // True when the speaker has been silent so long that the device may be
  // closed; the next call after that starts following the card afresh.
  bool Fill(int16_t* out, int n, double now);
  // Every change made has been rendered, and so long ago that the device has
  // played it. Any thread.
  bool Idle() const { return Empty() && played_out_; }
  // No change is waiting for the callback. Any thread.
  bool Empty() const { return head_ == tail_; }
  // The program's thread: the callback found the speaker resting (Fill's
  // true) and no change has been made since, so the device may be closed
  // without cutting anything off.
  bool Resting() const { return rested_at_.load() == tail_.load(); }

 private:
  struct Change {
    double t;
    double hz;
  };
  static constexpr size_t kQueue = 4096;
  static constexpr size_t kFitPoints = 128;

  // Takes in a callback and works out the lead it calls for.
  void Follow(double now, int64_t start, int n);
  // Where the card is rendering at clock time t, by the fitted line.
  double CardAt(double t) const;
  // The sample for the next change; `start` is this callback's first.
  int64_t Place(const Change& change, int64_t start) const;
  static constexpr int64_t kNever = INT64_MIN / 2;
  std::atomic<int> volume_{100};

  // The queue: written by the program's thread at tail_, read by the
  // callback at head_.
  std::array<Change, kQueue> queue_{};
  std::atomic<size_t> head_{0}, tail_{0};
  std::atomic<bool> played_out_{true};
  // The queue's tail when the callback last found the speaker resting, or
  // kNotResting.
  static constexpr size_t kNotResting = SIZE_MAX;
  std::atomic<size_t> rested_at_{kNotResting};

  // The callback's own.
  pc::SpeakerSynth synth_{kRate};
  bool sounding_ = false;
  int64_t last_change_ = kNever;  // the sample of the last change played
  double last_time_ = 0;          // and its clock time
  std::array<double, kFitPoints> fit_now_{};
  std::array<int64_t, kFitPoints> fit_start_{};
  size_t fit_count_ = 0, fit_next_ = 0;
  double pace_ = kRate / 1000.0;  // samples the card takes per ms of the clock
  bool pace_known_ = false;
  double fit_base_ = 0;  // samples: the line at the last callback's time
  double last_now_ = 0;
  int64_t last_start_ = 0;
  double lead_ = kBufferSamples * 2;  // samples
  bool resting_ = false;
};

}  // namespace host::sdl
