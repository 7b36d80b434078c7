// The replay tool's video, decoded with FFmpeg's libraries: its frames at
// the waits for a key against the tool's shots of them, pixel for pixel; its
// frames' times against the display's; its length against the game's; its
// sound against the synthesiser's WAV; and the files it refuses or fails to
// write, leaving nothing behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/headless/video.h"
#include "platform/palette.h"
#include "platform/recording.h"
#include "tests/game/replay_tool.h"
#include "tests/support/files.h"
#include "tests/support/png.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
using testing_support::Recorded;
using testing_support::Replay;
using testing_support::ToolRun;

constexpr int kTicksPerMs = 60;  // the video's time base: 1/60000 s
constexpr int64_t kRetraceTicks = 1001;
constexpr int kRate = 48000;

// A frame as decoded: its time and its planes (4:2:0).
struct Frame {
  int64_t pts = 0;  // ticks
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v;
  uint8_t Y(int x, int row) const { return y[static_cast<size_t>(row * width + x)]; }
  uint8_t U(int x, int row) const { return u[static_cast<size_t>(row / 2 * (width / 2) + x / 2)]; }
  uint8_t V(int x, int row) const { return v[static_cast<size_t>(row / 2 * (width / 2) + x / 2)]; }
};

struct Decoded {
  int64_t video_ticks = 0;     // the video stream's length
  double audio_ms = 0;         // the sound stream's length
  std::vector<float> samples;  // the sound
  std::vector<int64_t> pts;    // every frame's time, in order
};

// Decodes the video at `path`, handing each frame to `on_frame` in order.
Decoded Decode(const fs::path& path, const std::function<void(const Frame&)>& on_frame) {
  Decoded out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open");
  avformat_find_stream_info(format, nullptr);
  std::map<int, AVCodecContext*> decoders;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->pkt_timebase = stream->time_base;
    avcodec_open2(context, codec, nullptr);
    decoders[static_cast<int>(i)] = context;
    const int64_t length = av_rescale_q(stream->duration, stream->time_base, {1, 60000});
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) out.video_ticks = length;
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) out.audio_ms = static_cast<double>(length) / kTicksPerMs;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  Frame picture;
  const auto drain = [&](int index) {
    AVCodecContext* context = decoders[index];
    while (avcodec_receive_frame(context, frame) >= 0) {
      if (context->codec_type == AVMEDIA_TYPE_AUDIO) {
        const auto* data = reinterpret_cast<const float*>(frame->data[0]);
        out.samples.insert(out.samples.end(), data, data + frame->nb_samples);
        continue;
      }
      picture.pts = av_rescale_q(frame->best_effort_timestamp, format->streams[index]->time_base, {1, 60000});
      picture.width = frame->width;
      picture.height = frame->height;
      const auto plane = [&](int p, int w, int h, std::vector<uint8_t>& to) {
        to.resize(static_cast<size_t>(w * h));
        for (int row = 0; row < h; ++row) {
          std::copy_n(frame->data[p] + row * frame->linesize[p], w, to.begin() + row * w);
        }
      };
      plane(0, frame->width, frame->height, picture.y);
      plane(1, frame->width / 2, frame->height / 2, picture.u);
      plane(2, frame->width / 2, frame->height / 2, picture.v);
      out.pts.push_back(picture.pts);
      on_frame(picture);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(decoders[packet->stream_index], packet);
    drain(packet->stream_index);
    av_packet_unref(packet);
  }
  for (auto& [index, context] : decoders) {
    avcodec_send_packet(context, nullptr);
    drain(index);
    avcodec_free_context(&context);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return out;
}

// The 16 colours as the video codes them: BT.709, studio range.
struct Yuv {
  double y, u, v;
};
Yuv ToYuv(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / 1.8556 / 255, 128 + 224 * (r - luma) / 1.5748 / 255};
}

// A frame scaled back: each of its pixels mapped to the nearest of the 16
// colours, which must be the colour of the game's pixel it enlarges, for
// every one of its k x k pixels. Returns the pixels that are not, and keeps
// the largest distance of a pixel from its colour.
int64_t Mismatches(const Frame& frame, const test_support::PngFile& shot, int top, double& worst) {
  Yuv palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = ToYuv(pc::kPalette[i]);
  const int k = frame.width / 640;
  int64_t bad = 0;
  for (int row = 0; row < frame.height; ++row) {
    for (int x = 0; x < frame.width; ++x) {
      const double y = frame.Y(x, row), u = frame.U(x, row), v = frame.V(x, row);
      int nearest = 0;
      double best = 1e9;
      for (int i = 0; i < 16; ++i) {
        const double d = std::hypot(y - palette[i].y, u - palette[i].u, v - palette[i].v);
        if (d < best) best = d, nearest = i;
      }
      const int shot_row = row / k - top;
      const uint32_t want = shot_row >= 0 && shot_row < static_cast<int>(shot.height)
                                ? shot.palette[shot.rows[static_cast<size_t>(shot_row)][static_cast<size_t>(x / k)]]
                                : pc::kPalette[0];
      const Yuv w = ToYuv(want);
      worst = std::max(worst, std::hypot(y - w.y, u - w.u, v - w.v));
      if (pc::kPalette[nearest] != want) ++bad;
    }
  }
  return bad;
}

// Every key after a long wait, so that each screen that waits for a key is
// shown a while before the key comes: the title (five seconds, its tune
// over; its moving cannons, a new frame at each of their steps, are the
// costliest part to encode), the menu, a difficulty, an aim turned and
// fired, both exchanges of a round, the score stored, the table, and
// leaving.
std::string SlowGame() {
  std::string keys = "<wait:5000>x";
  for (const char* key : {"s", "a", "<up>", "<up>", "<space>", "x", "<space>", "x", "k", "x", "k"}) {
    keys += std::string("<wait:20000>") + key;
  }
  return keys;
}

// The slow game recorded here, played once by the tool with its video, its
// WAV and its shots at the waits for a key and at the end, for the tests of
// what the video holds.
class SlowGameVideo : public testing::Test {
 protected:
  struct Played {
    TempDir dir;
    pc::Recording recording;
    ToolRun run;
  };
  static void SetUpTestSuite() {
    played_ = new Played;
    WriteBytes(played_->dir.path() / "game.rec", Recorded(SlowGame(), 4));
    played_->recording = pc::LoadRecording((played_->dir.path() / "game.rec").string(), kEditionName);
    fs::create_directory(played_->dir.path() / "shots");
    // Nearly four minutes of video at 1280x960, most of it still screens,
    // which cost the encoder one frame each.
    played_->run = Replay(played_->dir.path(),
                          {"--play", "game.rec", "--video", "game.mp4", "--wav", "game.wav", "--shots", "shots",
                           "--key-wait-shots", "--end-shot"},
                          "", 0, 300);
  }
  static void TearDownTestSuite() {
    delete played_;
    played_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(played_->run.status, 0) << played_->run.err; }
  static Played* played_;
};
SlowGameVideo::Played* SlowGameVideo::played_ = nullptr;

TEST_F(SlowGameVideo, FramesAtTheKeyWaitsAreTheShotsPixelForPixel) {
  const Played& v = *played_;
  EXPECT_EQ(v.run.err, "");
  // The picture shown just before each key of a wait enters: its shot.
  std::map<int64_t, std::string> wanted;  // ticks: shot
  for (const pc::RecordedEvent& e : v.recording.events) {
    if (e.look_kind == pc::LookKind::KeyWait) {
      wanted.emplace(std::llround(e.t * kTicksPerMs) - 1, "look-" + std::to_string(e.look) + ".png");
    }
  }
  ASSERT_GE(wanted.size(), 10u);
  size_t compared = 0;
  double worst = 0;
  Frame previous;
  const auto check = [&](const Frame& frame, int64_t t, const std::string& name) {
    SCOPED_TRACE(name + " at " + std::to_string(t / kTicksPerMs) + " ms");
    test_support::PngFile shot;
    ASSERT_TRUE(test_support::DecodePng(ReadBytes(v.dir.path() / "shots" / name), shot));
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 960);
    const int top = shot.height == 400 ? 40 : 0;  // the text screen in the middle of the frame
    EXPECT_EQ(Mismatches(frame, shot, top, worst), 0);
    ++compared;
  };
  const Decoded decoded = Decode(v.dir.path() / "game.mp4", [&](const Frame& frame) {
    while (!wanted.empty() && wanted.begin()->first < frame.pts) {
      check(previous, wanted.begin()->first, wanted.begin()->second);
      wanted.erase(wanted.begin());
    }
    previous = frame;
  });
  EXPECT_TRUE(wanted.empty());
  // The screen the run ended on, the farewell, is the last frame.
  check(previous, decoded.video_ticks, "end.png");
  EXPECT_GE(compared, 11u);
  // Every pixel nearer its own colour than half the distance between the
  // two nearest colours: it can only be taken for its own.
  double nearest = 1e9;
  for (int i = 0; i < 16; ++i) {
    for (int j = i + 1; j < 16; ++j) {
      const Yuv a = ToYuv(pc::kPalette[i]), b = ToYuv(pc::kPalette[j]);
      nearest = std::min(nearest, std::hypot(a.y - b.y, a.u - b.u, a.v - b.v));
    }
  }
  EXPECT_LT(worst, nearest / 2);
  std::printf("%zu frames compared; the farthest pixel %.1f from its colour, the two nearest colours %.1f apart\n",
              compared, worst, nearest);
}

TEST_F(SlowGameVideo, LastsAsLongAsTheGameAndTheEndScreen) {
  const Played& v = *played_;
  const double game_ms = static_cast<double>(fs::file_size(v.dir.path() / "game.wav") - 44) / 2 / (kRate / 1000);
  const Decoded decoded = Decode(v.dir.path() / "game.mp4", [](const Frame&) {});
  const double end_ms = game_ms + host::kVideoEndScreenMs;
  EXPECT_NEAR(static_cast<double>(decoded.video_ticks) / kTicksPerMs, end_ms, 1.0 / kTicksPerMs + 1.0 / 48);
  EXPECT_NEAR(decoded.audio_ms, end_ms, 1.0);
  EXPECT_NEAR(static_cast<double>(decoded.samples.size()) / (kRate / 1000), end_ms, 1024.0 / (kRate / 1000));
  // Frames at the display's own times: edition 1.01's flights and title at
  // every retrace (1001/60 ms apart), edition 1.0's at their delays (70 and
  // 10 ms apart), and no two frames at one time.
  std::map<int64_t, int> steps;
  for (size_t i = 1; i < decoded.pts.size(); ++i) ++steps[decoded.pts[i] - decoded.pts[i - 1]];
  EXPECT_EQ(decoded.pts.front(), 0);
  EXPECT_GT(steps.begin()->first, 0);
  if (kEdition101) {
    EXPECT_GT(steps[kRetraceTicks], 100);
  } else {
    EXPECT_GT(steps[70 * kTicksPerMs], 20);
    EXPECT_GT(steps[10 * kTicksPerMs], 20);
    EXPECT_EQ(steps[kRetraceTicks], 0);
  }
}

// The WAV read as samples.
std::vector<float> WavSamples(const fs::path& path) {
  const std::string wav = ReadBytes(path);
  std::vector<float> out((wav.size() - 44) / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<uint8_t>(wav[44 + 2 * i]), hi = static_cast<uint8_t>(wav[45 + 2 * i]);
    out[i] = static_cast<float>(static_cast<int16_t>(lo | hi << 8)) / 32768.0f;
  }
  return out;
}

// The sound decoded is the synthesiser's, sample for sample in time: the two
// line up best with no shift at all, the coding's error is small beside the
// sound, and every tone and every silence of the WAV is in the video's sound
// where the WAV has it.
TEST_F(SlowGameVideo, SoundIsTheSynthesisersInTimeAndTone) {
  const Played& v = *played_;
  const std::vector<float> wav = WavSamples(v.dir.path() / "game.wav");
  const std::vector<float> heard = Decode(v.dir.path() / "game.mp4", [](const Frame&) {}).samples;
  ASSERT_GE(heard.size(), wav.size());

  // Two seconds from the first tone (the title's tune) on, against every
  // shift up to more than the AAC encoder's priming of 1024 samples.
  constexpr int kMostShift = 1100;
  const size_t first = std::max<size_t>(
      kMostShift,
      static_cast<size_t>(std::find_if(wav.begin(), wav.end(), [](float s) { return s != 0; }) - wav.begin()));
  ASSERT_LT(first + 2 * kRate, wav.size());
  const auto correlation = [&](int shift) {
    double sum = 0;
    for (size_t i = first; i < first + 2 * kRate; ++i) {
      sum += double{wav[i]} * heard[static_cast<size_t>(static_cast<int64_t>(i) + shift)];
    }
    return sum;
  };
  int best_shift = 0;
  double best = correlation(0);
  for (int shift = -kMostShift; shift <= kMostShift; ++shift) {
    if (const double c = correlation(shift); c > best) best = c, best_shift = shift;
  }
  EXPECT_EQ(best_shift, 0);

  double signal = 0, noise = 0;
  for (size_t i = 0; i < wav.size(); ++i) {
    signal += double{wav[i]} * wav[i];
    noise += (double{heard[i]} - wav[i]) * (double{heard[i]} - wav[i]);
  }
  const double snr_db = 10 * std::log10(signal / noise);
  EXPECT_GT(snr_db, 15);

  // Tones and silences by the millisecond: sounding in the WAV (some sample
  // of the millisecond away from 0) and loud in the video, or the other way.
  constexpr size_t kMs = kRate / 1000;
  const auto loudness = [&](const std::vector<float>& s, size_t ms) {
    double sum = 0;
    for (size_t i = ms * kMs; i < (ms + 1) * kMs; ++i) sum += double{s[i]} * s[i];
    return std::sqrt(sum / kMs);
  };
  size_t sounding = 0, wrong = 0;
  for (size_t ms = 1; ms + 1 < wav.size() / kMs; ++ms) {
    // A millisecond beside an edge of a tone is left out: the coding spreads
    // an edge over about a millisecond.
    const bool before = loudness(wav, ms - 1) > 0, now = loudness(wav, ms) > 0, after = loudness(wav, ms + 1) > 0;
    if (before != now || now != after) continue;
    const double level = loudness(heard, ms);
    sounding += now;
    if (now ? level < 0.5 * loudness(wav, ms) : level > 0.02) ++wrong;
  }
  EXPECT_GT(sounding, 1000u);
  EXPECT_EQ(wrong, 0u);
  std::printf("sound: best shift %d samples, %.1f dB signal to coding noise, %zu ms of tone\n", best_shift, snr_db,
              sounding);
}

TEST(Video, EnlargedByTheMultipleAsked) {
  TempDir dir;
  ASSERT_EQ(Replay(dir.path(), {"--keys", "xk", "--video", "small.mp4", "--video-scale", "1"}).status, 0);
  int width = 0, height = 0;
  Decode(dir.path() / "small.mp4", [&](const Frame& frame) {
    width = frame.width;
    height = frame.height;
  });
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  for (const char* scale : {"0", "5", "two"}) {
    const ToolRun run = Replay(dir.path(), {"--keys", "xk", "--video", "bad.mp4", "--video-scale", scale});
    EXPECT_EQ(run.status, 64) << scale;
  }
  EXPECT_EQ(Replay(dir.path(), {"--keys", "xk", "--video-scale", "2"}).status, 64);  // no --video
  EXPECT_FALSE(fs::exists(dir.path() / "bad.mp4"));
}

// Places a video cannot go are refused before anything runs, with 64 and the
// reason; whatever stood there is left as it was.
TEST(Video, RefusesAFolderAPipeADeviceAndAnotherOutputsFile) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--video", "folder"}, "cannot write a video to folder: it is a folder"},
      {{"--video", "pipe"}, "cannot write a video to pipe: it is not a regular file"},
      {{"--video", "/dev/full"}, "cannot write a video to /dev/full: it is not a regular file"},
      {{"--video", "no-such-folder/game.mp4"}, "no-such-folder/game.mp4"},
      {{"--video", "same", "--wav", "same"}, "the WAV and the video cannot both be written to the same file same"},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> all = {"--keys", "xk"};
    all.insert(all.end(), args.begin(), args.end());
    const ToolRun run = Replay(dir.path(), all);
    EXPECT_EQ(run.status, 64) << message;
    EXPECT_EQ(run.out, "") << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
  std::vector<std::string> files = dir.Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"folder", "pipe"}));
}

// A disk that fills while the video is written (a file size limit here): the
// run ends with 74 and the reason, no part of the video is left, and an older
// video at its place is kept whole. At 640x480 the title's 40 seconds are
// quick to encode and still fill the first 256 KB that are written before
// the title ends.
TEST(Video, AFullDiskLeavesNoHalfWrittenVideo) {
  TempDir dir;
  ASSERT_EQ(Replay(dir.path(), {"--keys", "xk", "--video", "old.mp4"}).status, 0);
  const std::string old = ReadBytes(dir.path() / "old.mp4");
  const std::string command =
      "cd " + testing_support::Quoted(dir.path().string()) + " && ulimit -f 64 && " +
      testing_support::Quoted(PELTRAVONIX_REPLAY_TOOL) +
      " --keys '<wait:40000>x<wait:1000>k' --video old.mp4 --video-scale 1 >/dev/null 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 74);
  EXPECT_NE(ReadBytes(dir.path() / "err.txt").find("cannot write old.mp4"), std::string::npos)
      << ReadBytes(dir.path() / "err.txt");
  EXPECT_EQ(ReadBytes(dir.path() / "old.mp4"), old);
  std::vector<std::string> files = dir.Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"err.txt", "old.mp4"}));
}

// Ctrl+C while a long video is made: the tool ends as the signal ends it,
// and no part of the video is left.
TEST(Video, StoppedWithCtrlCLeavesNoPartOfTheVideo) {
  TempDir dir;
  const std::string command = "cd " + testing_support::Quoted(dir.path().string()) + " && timeout -s INT 1 " +
                              testing_support::Quoted(PELTRAVONIX_REPLAY_TOOL) +
                              " --keys '<wait:600000>x<wait:1000>k' --video long.mp4 >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 124);  // timeout's word for a command it had to stop
  EXPECT_TRUE(dir.Files().empty()) << dir.Files().front();
}

}  // namespace
