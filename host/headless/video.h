// A run rendered to a video with its sound: every picture the display
// shows, at the machine time it appears, enlarged by a whole multiple with
// no smoothing, and the speaker as the synthesiser plays it.
//
// The video is H.264 (High profile, 4:2:0) with AAC-LC sound in an MP4 whose
// index stands at its front, which every browser and phone plays, also while
// it is still downloading. Frames carry their own times (a millisecond is 60
// ticks of the time base, a frame of the 59.94 Hz display 1001), so a frame
// lasts exactly as long as the display showed it: the retrace frames of 1.01
// at 59.94 a second, the delays of 1.0 as they fall, a key wait as one long
// frame. At twice the size (the default) each pixel of the game is a square
// of four that matches a chroma sample of 4:2:0 exactly, so colours stay on
// their own pixels; the coding is fine enough that each pixel, mapped back to
// the nearest of the 16 colours, is the game's.
//
// Built only where the FFmpeg libraries were found (kVideoBuilt); elsewhere
// making a VideoWriter throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

extern const bool kVideoBuilt;

inline constexpr int kDefaultVideoScale = 2;
inline constexpr int kMaxVideoScale = 4;

class VideoWriter {
 public:
  // A video of the 640x480 picture enlarged `scale` times, with sound of
  // `audio_rate` samples a second, to `path`: a new or regular file, written
  // beside it under a temporary name and put in its place by Finish. Throws
  // std::runtime_error when it can't be made.
  VideoWriter(const std::string& path, int scale, int audio_rate);
  // A video not finished is removed.
  ~VideoWriter();

  // The display shows `pixels` (640x480 palette indices, row by row) in
  // `colours` (0xRRGGBB) from t_ms on. A picture the same as the one shown
  // is no new frame; a picture shown at the same moment as the one before
  // takes its place.
  void Show(double t_ms, const uint8_t* pixels, const std::array<uint32_t, 16>& colours);
  // The next samples of sound (mono, 16-bit), from time 0 on.
  void Sound(const int16_t* samples, size_t n);
  // The video ends at end_ms, the last picture shown until then and the
  // sound made up to it with silence; the file is put in place. Throws
  // std::runtime_error when the file could not be written whole.
  void Finish(double end_ms);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace host
