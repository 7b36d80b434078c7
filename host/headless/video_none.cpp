// A build without the FFmpeg libraries: no video can be made.

#include <stdexcept>

#include "host/headless/video.h"

namespace host {

const bool kVideoBuilt = false;

struct VideoWriter::State {};

VideoWriter::VideoWriter(const std::string&, int, int) {
  throw std::runtime_error("this program was built without video (without FFmpeg's libraries)");
}
VideoWriter::~VideoWriter() = default;
void VideoWriter::Show(double, const uint8_t*, const std::array<uint32_t, 16>&) {}
void VideoWriter::Sound(const int16_t*, size_t) {}
void VideoWriter::Finish(double) {}

}  // namespace host
