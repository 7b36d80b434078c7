// The PC speaker as a sound card plays it: a square wave at the speaker's
// pitch, turned into 16-bit samples.
//
// The wave is built from its odd harmonics up to the top of hearing (and below
// half the sample rate), so a high tone sounds as a clean tone instead of
// folding back into noise. A pitch over 20 kHz is silent. A change of pitch
// keeps the wave's phase, so tones that run on do not click; switching the
// speaker off starts the next tone afresh. Every host renders the speaker
// through this one synthesiser.
//
// Rendering allocates nothing and takes no locks, so it can run inside an
// audio callback; whoever feeds it from another thread brings its own queue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class SpeakerSynth {
 public:
  // Pitches above this are not heard.
  static constexpr double kTopOfHearingHz = 20000;
  // Peak of the square wave: about a fifth of full scale, a comfortable
  // level beside other desktop sound.
  static constexpr double kAmplitude = 6000;

  explicit SpeakerSynth(int rate);

  int Rate() const { return rate_; }
  // The sample on which a speaker change at t ms (counted from sample 0)
  // takes effect: the nearest one.
  int64_t SampleAt(double t_ms) const;
  // The number of samples rendered so far, i.e. the index of the next one.
  int64_t Position() const { return position_; }

  // The speaker's pitch from the next sample on; 0 switches it off.
  void SetPitch(double hz);
  // The next n samples.
  void Render(int16_t* out, size_t n);
  // The samples from Position() up to (not including) sample `end`, at most
  // `capacity` of them; returns how many were rendered.
  size_t RenderUntil(int64_t end, int16_t* out, size_t capacity);

 private:
  double Sample(double phase) const;

  int rate_;
  int64_t position_ = 0;
  double step_ = 0;    // cycles per sample; 0 while silent
  int harmonics_ = 0;  // odd harmonics 1, 3, ... summed; 0 while silent
  double phase_ = 0;   // cycles, in [0, 1), at the start of the next sample
};

}  // namespace pc
