// The PC speaker as a sound card plays it: a square wave at the speaker's
// pitch, turned into 16-bit samples.
//
// The wave is band-limited so that a high tone sounds as a clean tone instead
// of folding back into noise: each of its edges (the speaker's cone jumping
// from one side to the other) is played as one band-limited step, a shape
// taken from one table that holds the sound below the top of hearing and lets
// next to nothing through above half the sample rate. So a sample costs the
// same at any pitch and each edge a fixed amount: a low tone costs less than
// a high one. A step's shape begins before its edge, so the wave's edges are
// worked out a little ahead of the samples, at the pitch that stands; a
// change of pitch works them out again from the sample it is made for.
//
// A pitch over 20 kHz is silent. A tone sounds on exactly its samples, from
// the first (which already sounds) to the last; before and after it the
// samples are 0. A change of pitch keeps the wave's phase, so tones that run
// on do not click; switching the speaker off starts the next tone afresh, as
// if the wave had always been running at that pitch. Every host renders the
// speaker through this one synthesiser.
//
// Rendering allocates nothing and takes no locks, so it can run inside an
// audio callback; whoever feeds it from another thread brings its own queue.
#pragma once

#include <array>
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

  // Making the first synthesiser for a rate computes its step shape (a few
  // milliseconds); later ones share it.
  explicit SpeakerSynth(int rate);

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
  // Half the width of a step's shape, in samples.
  static constexpr int kReach = 32;
  // Edges, in samples from the start of the tone's first sample, so that a
  // tone sounds the same on whichever sample it starts.
  struct Edge {
    double at;
    double height;  // +2 rising, -2 falling
  };
  // The edge's shape into the samples that are still to come.
  void AddShape(const Edge& edge);
  // The first edge at or after the next sample's start, at the present pitch.
  void FindNextEdge();
  // The edges up to (not including) time `until`, taken into the samples and
  // remembered until they pass.
  void AddEdges(double until);

  int rate_;
  double band_;               // the highest pitch heard at this rate
  const double* step_shape_;  // see synth.cpp
  int64_t position_ = 0;
  int64_t started_ = 0;  // the first sample of the tone that sounds
  double step_ = 0;      // cycles per sample; 0 while silent
  double phase_ = 0;     // cycles, in [0, 1), at the start of the next sample's interval
  double level_ = 0;     // the plain square wave at the last sample: +1, -1, or 0 while silent
  // What the edges' shapes add to the next samples, the next one at head_.
  std::array<double, 2 * kReach + 1> ahead_{};
  size_t head_ = 0;
  // The edges worked out that the samples have not passed yet, in time order.
  std::array<Edge, 64> edges_{};
  size_t first_edge_ = 0, edge_count_ = 0;
  Edge next_edge_{};  // the next edge to work out
};

}  // namespace pc
