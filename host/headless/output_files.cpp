// The files a headless run leaves: PNG shots of the screen and the speaker
// as a WAV; the list of those still being written.

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "host/headless/headless.h"
#include "host/png.h"
#include "host/whole_file.h"

namespace host {
namespace {

// The unfinished files, in fixed storage that a signal handler can read.
constexpr int kUnfinishedSlots = 8;
constexpr size_t kLongestPath = 4096;
char g_unfinished[kUnfinishedSlots][kLongestPath];
volatile std::sig_atomic_t g_unfinished_used[kUnfinishedSlots];

}  // namespace

void UnfinishedFile::Keep(const std::string& path) {
  Forget();
  if (path.size() >= kLongestPath) return;
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    if (g_unfinished_used[i]) continue;
    std::memcpy(g_unfinished[i], path.c_str(), path.size() + 1);
    g_unfinished_used[i] = 1;
    slot_ = i;
    return;
  }
}

void UnfinishedFile::Forget() {
  if (slot_ >= 0) g_unfinished_used[slot_] = 0;
  slot_ = -1;
}

void RemoveUnfinishedFiles() {
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    if (g_unfinished_used[i]) ::unlink(g_unfinished[i]);
  }
}

void SavePng(const Picture& picture, const std::string& path) {
  if (picture.pixels.size() != static_cast<size_t>(kScreenWidth * picture.height)) {
    throw std::runtime_error("cannot save " + path + ": nothing has been shown");
  }
  WriteWholeFile(path, ScreenPng(picture.pixels.data(), picture.height, picture.background));
}

namespace {

// Writes the low byte first whatever the machine's own byte order, as WAV requires: 0x1234 goes
// out as 34 12.
void Put16(std::ostream& out, uint32_t v) {
  const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}
void Put32(std::ostream& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

void WriteWav(const std::vector<SpeakerChange>& changes, double end_ms, std::ostream& out) {
  SpeakerRender render(kWavRate);
  const int64_t samples = render.SampleAt(end_ms);
  constexpr int64_t kMostSamples = (0xFFFFFFFFLL - 36) / 2;
  if (samples > kMostSamples) throw std::runtime_error("the run is too long for a WAV file");
  const uint32_t data_bytes = static_cast<uint32_t>(samples * 2);

  out.write("RIFF", 4);
  Put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);            // format chunk size
  Put16(out, 1);             // PCM
  Put16(out, 1);             // mono
  Put32(out, kWavRate);      // samples a second
  Put32(out, kWavRate * 2);  // bytes a second
  Put16(out, 2);             // bytes a sample frame
  Put16(out, 16);            // bits a sample
  out.write("data", 4);
  Put32(out, data_bytes);

  char bytes[2 * 4096];
  render.RenderUntil(changes, samples, [&](const int16_t* piece, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const auto v = static_cast<uint16_t>(piece[i]);
      bytes[2 * i] = static_cast<char>(v);
      bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    out.write(bytes, static_cast<std::streamsize>(2 * n));
  });
}

}  // namespace host
