// The video through Debian's FFmpeg libraries: libx264 for the picture,
// FFmpeg's own AAC encoder for the sound, the MP4 muxer with its index moved
// to the front at the end.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "host/headless/headless.h"
#include "host/headless/video.h"
#include "platform/file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace host {

const bool kVideoBuilt = true;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The video's clock: 60 ticks a millisecond, so that both the milliseconds
// of the delays and the 1001/60 ms of a 59.94 Hz frame are whole ticks.
constexpr int kTicksPerSecond = 60000;
constexpr AVRational kFrameRate = {60000, 1001};

// How finely the picture is coded: x264's constant rate factor. At 10 a
// decoded pixel stays within a quarter of the distance between the two
// nearest of the 16 colours (brown and light red) from its own colour, so
// mapped to the nearest colour it is always the game's (at 18 the error
// came to two thirds of it, at 23 past half: wrong colours).
constexpr const char* kQuality = "10";
// How hard x264 works for a smaller file; the game's pictures are mostly
// still, so a fast preset loses little.
constexpr const char* kPreset = "veryfast";
constexpr int64_t kAudioBitRate = 128000;

int64_t Ticks(double t_ms) { return std::llround(t_ms * kTicksPerSecond / 1000.0); }

std::string AvError(int error) {
  if (error == AVERROR(EFBIG)) return pc::SystemErrorText(EFBIG);
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// A colour in the video's terms: BT.709, studio range (16-235, 16-240).
struct Yuv {
  int y, u, v;
};
Yuv ToYuv(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {static_cast<int>(std::lround(16 + 219 * luma / 255)),
          static_cast<int>(std::lround(128 + 224 * (b - luma) / (2 * (1 - 0.0722)) / 255)),
          static_cast<int>(std::lround(128 + 224 * (r - luma) / (2 * (1 - 0.2126)) / 255))};
}

}  // namespace

struct VideoWriter::State {
  std::string path, part;
  int scale = kDefaultVideoScale;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  bool finished = false;
  UnfinishedFile unfinished;

  // The picture shown now, not coded yet: its frame lasts until the next.
  bool have_current = false;
  int64_t current_pts = 0;
  std::vector<uint8_t> current_pixels;
  std::array<uint32_t, 16> current_colours{};
  // The picture of the frame coded last, which the frame's planes hold.
  std::vector<uint8_t> coded_pixels;
  std::array<uint32_t, 16> coded_colours{};
  // The duration of each frame coded, by its time, for its packet.
  std::map<int64_t, int64_t> durations;

  std::vector<float> samples;  // sound waiting for a whole frame of the encoder
  int64_t audio_pts = 0;       // samples sent to the encoder

  // What is not finished goes: the libraries' parts and the temporary file.
  ~State() {
    av_packet_free(&packet);
    av_frame_free(&picture);
    av_frame_free(&sound);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (!finished && !part.empty()) std::remove(part.c_str());
  }

  [[noreturn]] void Fail(const std::string& what, int error) const {
    throw std::runtime_error("cannot write " + path + ": " + what + (error < 0 ? ": " + AvError(error) : ""));
  }

  AVCodecContext* OpenEncoder(const AVCodec* codec, const char* name, const std::function<void(AVCodecContext*)>& set) {
    if (codec == nullptr) Fail(std::string("this FFmpeg has no ") + name + " encoder", 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) Fail("out of memory", AVERROR(ENOMEM));
    set(context);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(context, codec, nullptr); r < 0) {
      avcodec_free_context(&context);
      Fail(std::string("cannot start the ") + name + " encoder", r);
    }
    return context;
  }

  AVStream* AddStream(const AVCodecContext* context) {
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) Fail("out of memory", AVERROR(ENOMEM));
    if (const int r = avcodec_parameters_from_context(stream->codecpar, context); r < 0) Fail("stream", r);
    stream->time_base = context->time_base;
    return stream;
  }

  // Hands `frame` (none: the end) to the encoder and what it has coded to the muxer.
  void Send(AVCodecContext* context, AVStream* stream, const AVFrame* frame) {
    int r = avcodec_send_frame(context, frame);
    if (r < 0) Fail("encoding", r);
    while ((r = avcodec_receive_packet(context, packet)) >= 0) {
      if (context == video) {
        const auto duration = durations.find(packet->pts);
        if (duration != durations.end()) {
          packet->duration = duration->second;
          durations.erase(duration);
        }
      }
      av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if ((r = av_interleaved_write_frame(format, packet)) < 0) Fail("writing", r);
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) Fail("encoding", r);
  }

  // The picture shown now, enlarged, coded as a frame that lasts until
  // end_pts. Only the rows that differ from the frame coded last are made
  // again: the frame's planes are still that frame's (the encoder copies
  // what it is given).
  void CodeCurrent(int64_t end_pts) {
    if (const int r = av_frame_make_writable(picture); r < 0) Fail("frame", r);
    const bool all = coded_pixels.empty() || coded_colours != current_colours;
    Yuv yuv[16];
    for (int i = 0; i < 16; ++i) yuv[i] = ToYuv(current_colours[static_cast<size_t>(i)]);
    const int k = scale;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = &current_pixels[static_cast<size_t>(y * kWidth)];
      if (!all && std::memcmp(row, &coded_pixels[static_cast<size_t>(y * kWidth)], kWidth) == 0) continue;
      uint8_t* luma = picture->data[0] + static_cast<ptrdiff_t>(y * k) * picture->linesize[0];
      for (int x = 0; x < kWidth; ++x) {
        const auto value = static_cast<uint8_t>(yuv[row[x] & 15].y);
        for (int j = 0; j < k; ++j) luma[x * k + j] = value;
      }
      for (int copy = 1; copy < k; ++copy) {
        std::memcpy(luma + static_cast<ptrdiff_t>(copy) * picture->linesize[0], luma, static_cast<size_t>(kWidth * k));
      }
      // Each chroma sample stands for two by two luma samples: the mean of
      // the pixels of the game they show (at an even multiple, one pixel).
      for (int cy = y * k / 2; cy <= ((y + 1) * k - 1) / 2; ++cy) {
        const uint8_t* top = &current_pixels[static_cast<size_t>(2 * cy / k * kWidth)];
        const uint8_t* bottom = &current_pixels[static_cast<size_t>((2 * cy + 1) / k * kWidth)];
        uint8_t* u = picture->data[1] + static_cast<ptrdiff_t>(cy) * picture->linesize[1];
        uint8_t* v = picture->data[2] + static_cast<ptrdiff_t>(cy) * picture->linesize[2];
        for (int cx = 0; cx < kWidth * k / 2; ++cx) {
          const int left = 2 * cx / k, right = (2 * cx + 1) / k;
          const Yuv &a = yuv[top[left] & 15], &b = yuv[top[right] & 15];
          const Yuv &c = yuv[bottom[left] & 15], &d = yuv[bottom[right] & 15];
          u[cx] = static_cast<uint8_t>((a.u + b.u + c.u + d.u + 2) / 4);
          v[cx] = static_cast<uint8_t>((a.v + b.v + c.v + d.v + 2) / 4);
        }
      }
    }
    coded_pixels = current_pixels;
    coded_colours = current_colours;
    picture->pts = current_pts;
    durations[current_pts] = end_pts - current_pts;
    Send(video, video_stream, picture);
  }

  void SendSound(int count) {
    if (const int r = av_frame_make_writable(sound); r < 0) Fail("frame", r);
    sound->nb_samples = count;
    std::memcpy(sound->data[0], samples.data(), static_cast<size_t>(count) * sizeof(float));
    samples.erase(samples.begin(), samples.begin() + count);
    sound->pts = audio_pts;
    audio_pts += count;
    Send(audio, audio_stream, sound);
  }
};

VideoWriter::VideoWriter(const std::string& path, int scale, int audio_rate) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.path = path;
  s.scale = scale;
  if (scale < 1 || scale > kMaxVideoScale) throw std::invalid_argument("the video's scale is 1 to 4");
  // A temporary name of its own beside the file, so that two runs making
  // the same video each make theirs whole; it gets the mode a new file gets.
  std::string name = path + ".XXXXXX.part";
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) s.Fail(std::string("cannot create it: ") + std::strerror(errno), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  s.part = name;
  s.unfinished.Keep(s.part);
  // The libraries say nothing but their errors; a failure is reported here.
  av_log_set_level(AV_LOG_ERROR);
  if (const int r = avformat_alloc_output_context2(&s.format, nullptr, "mp4", s.part.c_str()); r < 0) {
    s.Fail("no MP4 muxer", r);
  }
  s.video = s.OpenEncoder(avcodec_find_encoder_by_name("libx264"), "H.264 (libx264)", [&](AVCodecContext* c) {
    c->width = kWidth * scale;
    c->height = kHeight * scale;
    c->time_base = {1, kTicksPerSecond};
    c->framerate = kFrameRate;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = {1, 1};
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // No B-frames: each frame is decoded when it is shown, so the decoding
    // times cannot lag the showing times, which between frames of a still
    // screen may be minutes apart.
    c->max_b_frames = 0;
    av_opt_set(c->priv_data, "preset", kPreset, 0);
    av_opt_set(c->priv_data, "crf", kQuality, 0);
    av_opt_set(c->priv_data, "profile", "high", 0);
  });
  s.audio = s.OpenEncoder(avcodec_find_encoder(AV_CODEC_ID_AAC), "AAC", [&](AVCodecContext* c) {
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = audio_rate;
    c->time_base = {1, audio_rate};
    c->bit_rate = kAudioBitRate;
    av_channel_layout_default(&c->ch_layout, 1);
  });
  s.video_stream = s.AddStream(s.video);
  s.audio_stream = s.AddStream(s.audio);

  s.picture = av_frame_alloc();
  s.sound = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (s.picture == nullptr || s.sound == nullptr || s.packet == nullptr) s.Fail("out of memory", AVERROR(ENOMEM));
  s.picture->format = s.video->pix_fmt;
  s.picture->width = s.video->width;
  s.picture->height = s.video->height;
  s.sound->format = s.audio->sample_fmt;
  s.sound->sample_rate = audio_rate;
  s.sound->nb_samples = s.audio->frame_size;
  av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
  if (const int r = av_frame_get_buffer(s.picture, 0); r < 0) s.Fail("frame", r);
  if (const int r = av_frame_get_buffer(s.sound, 0); r < 0) s.Fail("frame", r);

  if (const int r = avio_open(&s.format->pb, s.part.c_str(), AVIO_FLAG_WRITE); r < 0) s.Fail("cannot create it", r);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int r = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (r < 0) s.Fail("header", r);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::Show(double t_ms, const uint8_t* pixels, const std::array<uint32_t, 16>& colours) {
  State& s = *s_;
  const size_t size = static_cast<size_t>(kWidth * kHeight);
  if (s.have_current && s.current_colours == colours && std::memcmp(s.current_pixels.data(), pixels, size) == 0) {
    return;
  }
  const int64_t pts = Ticks(t_ms);
  if (s.have_current && pts > s.current_pts) s.CodeCurrent(pts);
  s.have_current = true;
  s.current_pts = std::max(pts, s.current_pts);
  s.current_pixels.assign(pixels, pixels + size);
  s.current_colours = colours;
}

void VideoWriter::Sound(const int16_t* samples, size_t n) {
  State& s = *s_;
  for (size_t i = 0; i < n; ++i) s.samples.push_back(static_cast<float>(samples[i]) / 32768.0f);
  while (s.samples.size() >= static_cast<size_t>(s.audio->frame_size)) s.SendSound(s.audio->frame_size);
}

void VideoWriter::Finish(double end_ms) {
  State& s = *s_;
  const int64_t end_pts = Ticks(end_ms);
  if (s.have_current) s.CodeCurrent(std::max(end_pts, s.current_pts + 1));
  s.Send(s.video, s.video_stream, nullptr);
  // The sound up to the end, its last frame as short as it is.
  const int64_t end_sample = std::llround(end_ms * s.audio->sample_rate / 1000.0);
  if (end_sample > s.audio_pts + static_cast<int64_t>(s.samples.size())) {
    s.samples.resize(static_cast<size_t>(end_sample - s.audio_pts), 0.0f);
  }
  while (!s.samples.empty()) {
    s.SendSound(static_cast<int>(std::min(s.samples.size(), static_cast<size_t>(s.audio->frame_size))));
  }
  s.Send(s.audio, s.audio_stream, nullptr);
  if (const int r = av_write_trailer(s.format); r < 0) s.Fail("writing", r);
  if (const int r = avio_closep(&s.format->pb); r < 0) s.Fail("writing", r);
  if (std::rename(s.part.c_str(), s.path.c_str()) != 0) s.Fail(std::strerror(errno), 0);
  s.finished = true;
  s.unfinished.Forget();
}

}  // namespace host
