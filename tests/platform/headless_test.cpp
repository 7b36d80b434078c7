// The headless host: its clock, the key script's timing rules, the two stops
// it makes itself, and what a run leaves (shots, PNG and WAV files, trace,
// printed output).

#include "host/headless/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/text_output.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/fonts.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/system.h"
#include "tests/support/files.h"
#include "tests/support/png.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameMs = host::kFramePeriodMs;

// A tiny program for the host to run: power on, `g_body`, power off, with the
// exit code of a halt as the program's entry gives it.
std::function<void()> g_body;
// Set at the start of each run and meant for use inside the body only; it says nothing about a
// host once the run is over.
host::Host* g_host = nullptr;

int BodyProgram(host::Host& h) {
  g_host = &h;
  return pc::Run(h, g_body);
}

// RunHeadless is given a plain function, so the body travels through g_body and has to be stored
// before the call. Each run replaces the one before.
host::HeadlessRun RunBody(std::function<void()> body, host::HeadlessOptions options = {}) {
  g_body = std::move(body);
  return host::RunHeadless(options, BodyProgram);
}

host::HeadlessOptions Keys(const std::string& keys) {
  host::HeadlessOptions options;
  options.keys = keys;
  return options;
}

double NowMs() { return g_host->NowMs(); }

// A failed ASSERT leaves only this helper, not the body that called it, so the body would go on
// without graphics.
void OpenGraphics() {
  int16_t driver = 0, mode = 0;
  pc::InitGraph(driver, mode, "");
  ASSERT_EQ(pc::GraphResult(), 0);
}

using test_support::TempDir;

TEST(HeadlessClock, WaitsMoveItForwardExactly) {
  const auto run = RunBody([] {
    pc::Delay(20);
    pc::Delay(0);
    EXPECT_EQ(NowMs(), 20);
    pc::Delay(333);
  });
  EXPECT_EQ(run.exit_code, 0);
  // 20 + 0 + 333: neither starting up nor reading the clock adds any time of its own.
  EXPECT_EQ(run.end_ms, 353);
}

TEST(HeadlessClock, VerticalBlankIsTheNextOneStrictlyAfterNow) {
  RunBody([] {
    pc::WaitVerticalBlank();
    // The clock starts at 0, yet the wait ends a full frame later: an instant that falls on a
    // blank does not count as the next one.
    EXPECT_DOUBLE_EQ(NowMs(), kFrameMs);
    pc::Delay(5);
    pc::WaitVerticalBlank();
    EXPECT_DOUBLE_EQ(NowMs(), 2 * kFrameMs);
    // Standing right on a blank, the next one is a whole frame later, every time.
    for (int frame = 3; frame <= 600; ++frame) {
      // Each pass starts exactly on a blank, where a rounding error could make the wait zero or
      // two frames long. The check against the absolute time also shows that 600 waits don't
      // drift.
      const double before = NowMs();
      pc::WaitVerticalBlank();
      ASSERT_NEAR(NowMs(), frame * kFrameMs, 1e-9);
      ASSERT_GT(NowMs(), before);
    }
  });
}

// A stall waits for something outside the program (another process's lock):
// real time passes, the machine's clock stands.
TEST(HeadlessClock, StallSleepsInRealTimeWithTheClockStanding) {
  RunBody([] {
    pc::Delay(20);
    // The steady clock can't be set back, so the measured time is real waiting. From 20 to 70 on
    // the machine's clock makes the 50 ms expected here.
    const auto start = std::chrono::steady_clock::now();
    g_host->StallUntilMs(70, "waiting for a lock");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(NowMs(), 20);
  });
}

TEST(HeadlessKeys, WaitIsMeasuredFromTheLastKeyRead) {
  const auto run = RunBody(
      [] {
        EXPECT_EQ(pc::ReadKey(), 'a');  // read at 0
        pc::Delay(30);
        EXPECT_FALSE(pc::KeyPressed());  // 'b' is due at 50
        pc::Delay(30);
        // Seeing that 'b' is ready is not reading it. The wait for 'c' starts at the read at 70
        // and not at this look at 60, which gives 70 + 200 = 270.
        EXPECT_TRUE(pc::KeyPressed());
        pc::Delay(10);
        EXPECT_EQ(pc::ReadKey(), 'b');  // read at 70
        EXPECT_EQ(NowMs(), 70);
        EXPECT_EQ(pc::ReadKey(), 'c');  // the wait for 'c' runs from 70
        EXPECT_EQ(NowMs(), 270);
        EXPECT_EQ(pc::LastKeyTakenAt(), 270);
      },
      Keys("a<wait:50>b<wait:200>c"));
  EXPECT_EQ(run.exit_code, 0);
}

TEST(HeadlessKeys, FirstWaitRunsFromTheStartAndWaitsInARowAddUp) {
  RunBody(
      [] {
        EXPECT_EQ(pc::ReadKey(), 'x');
        // ReadKey itself moves the clock forward to the moment the key is due.
        EXPECT_EQ(NowMs(), 300);
      },
      Keys("<wait:300>x"));
  RunBody(
      [] {
        EXPECT_EQ(pc::ReadKey(), 'x');
        EXPECT_EQ(NowMs(), 300);
      },
      Keys("<wait:100> <wait:200>x"));
  // A key read later than its wait asked for does not move the clock.
  RunBody(
      [] {
        pc::Delay(500);
        EXPECT_EQ(pc::ReadKey(), 'x');
        EXPECT_EQ(NowMs(), 500);
      },
      Keys("<wait:300>x"));
}

TEST(HeadlessKeys, ExtendedKeyGivesZeroThenItsScanCode) {
  const auto run = RunBody(
      [] {
        EXPECT_EQ(pc::ReadKey(), 0);
        // The second half of an extended key counts as waiting input, so a caller that has read 0
        // can fetch the scan code at once.
        EXPECT_TRUE(pc::KeyPressed());
        EXPECT_EQ(pc::ReadKey(), 72);
        EXPECT_EQ(pc::ReadKey(), 's');
        EXPECT_EQ(pc::ReadKey(), 0);
        EXPECT_EQ(pc::ReadKey(), 107);
      },
      Keys("<up>s<alt-f4>"));
  EXPECT_EQ(run.exit_code, 0);
}

// The program's own halt code passes through unchanged.
TEST(HeadlessStops, ProgramHaltKeepsItsCode) {
  EXPECT_EQ(RunBody([] { pc::Halt(3); }).exit_code, 3);
}

struct StopCase {
  const char* what;
  const char* keys;
  double limit_ms;
  std::function<void()> body;
  int code;
  double end_ms;
};
// GoogleTest finds this by the argument's type and shows the case's name in place of its raw
// bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.what; }

class HeadlessStop : public testing::TestWithParam<StopCase> {};

TEST_P(HeadlessStop, EndsTheRunWithItsCodeAndTime) {
  const StopCase& c = GetParam();
  host::HeadlessOptions options = Keys(c.keys);
  options.limit_ms = c.limit_ms;
  const auto run = RunBody(c.body, options);
  EXPECT_EQ(run.exit_code, c.code) << c.what;
  // The end time is exact even when the limit cuts a wait short: 600 + 600 stops at 1000 and not
  // at 1200, whereas 600 + 400 just reaches the limit and ends normally with code 0.
  EXPECT_DOUBLE_EQ(run.end_ms, c.end_ms) << c.what;
}

// With one key the second read, at 10 ms, finds the script empty and ends the run with 125. With
// "ab<wait:5000>c" the third key would be due at 5010, past the limit of 1000, so the run ends
// with 124 at the limit.
const auto kRead3 = [] {
  pc::ReadKey();
  pc::Delay(10);
  pc::ReadKey();
  pc::ReadKey();
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Headless, HeadlessStop,
    testing::Values(
        StopCase{"read with no keys left", "a", 1000, kRead3, 125, 10},
        StopCase{"a trailing wait does not make a key", "a<wait:100>", 1000, kRead3, 125, 10},
        StopCase{"a shot does not make a key", "a<shot:x>", 1000, kRead3, 125, 10},
        StopCase{"read past the limit", "ab<wait:5000>c", 1000, kRead3, 124, 1000},
        StopCase{"delay past the limit", "", 1000, [] { pc::Delay(600); pc::Delay(600); }, 124, 1000},
        StopCase{"delay up to the limit", "", 1000, [] { pc::Delay(600); pc::Delay(400); }, 0, 1000},
        StopCase{"retrace past the limit", "", 20, [] { pc::WaitVerticalBlank(); pc::WaitVerticalBlank(); }, 124,
                 20},
        StopCase{"polling runs into the limit", "", 1000,
                 [] {
                   while (!pc::KeyPressed()) pc::Delay(7);
                 },
                 124, 1000}));
// clang-format on

TEST(HeadlessShots, TakenAtTheFirstLookAfterEveryEarlierKeyWasRead) {
  const auto run = RunBody(
      [] {
        OpenGraphics();
        pc::PutPixel(0, 0, 1);
        EXPECT_TRUE(pc::KeyPressed());  // 'a' pressed; the shot waits until it is read
        pc::PutPixel(1, 0, 2);
        EXPECT_EQ(pc::ReadKey(), 'a');
        pc::PutPixel(2, 0, 3);
        EXPECT_TRUE(pc::KeyPressed());  // shot "one", then 'b' pressed
        pc::PutPixel(3, 0, 4);
        EXPECT_EQ(pc::ReadKey(), 'b');
        EXPECT_FALSE(pc::KeyPressed());  // shot "two" waits 100 ms from the read of 'b'
        pc::Delay(100);
        pc::PutPixel(4, 0, 5);
        pc::ReadKey();  // shot "two", then no keys left
      },
      Keys("a<shot:one>b<wait:100><shot:two>"));
  EXPECT_EQ(run.exit_code, 125);
  ASSERT_EQ(run.shots.size(), 2u);
  const host::Picture& one = run.shots.at("one");
  EXPECT_EQ(one.Value(2, 0), 3);
  // The pixel at (3, 0) was drawn only after the look that took this shot, so the shot must be a
  // copy and not a view of the live picture.
  EXPECT_EQ(one.Value(3, 0), 0);
  const host::Picture& two = run.shots.at("two");
  EXPECT_EQ(two.Value(3, 0), 4);
  EXPECT_EQ(two.Value(4, 0), 5);
  EXPECT_EQ(run.last_picture.Value(4, 0), 5);
}

TEST(HeadlessShots, SavedAsIndexedPngWithTheBackgroundApplied) {
  TempDir dir;
  host::HeadlessOptions options = Keys("<shot:colours>");
  options.shots_dir = dir.path().string();
  RunBody(
      [] {
        OpenGraphics();
        pc::SetBkColor(1);
        for (int c = 0; c < 16; ++c) pc::PutPixel(static_cast<int16_t>(c), 479, static_cast<uint16_t>(c));
        // A shot is taken when the program looks at the keyboard, so this call is what triggers
        // it, after all sixteen pixels are in place.
        pc::KeyPressed();
      },
      options);
  test_support::PngFile png;
  ASSERT_TRUE(test_support::DecodePng(test_support::ReadBytes(dir.path() / "colours.png"), png));
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), 16u);
  EXPECT_EQ(png.palette[0], 0x0000AAu);  // value 0 shows the background, blue
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(png.palette[i], pc::kPalette[i]) << i;
  // The pixels keep their raw values; the background only changes palette entry 0.
  for (size_t x = 0; x < 16; ++x) EXPECT_EQ(png.rows[479][x], x);
  EXPECT_EQ(png.rows[479][16], 0);
  EXPECT_EQ(png.rows[0][0], 0);
  // Exactly one entry in the folder: the finished picture, with no temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// In text mode a shot shows the 80x25 text screen in its 8x16 cells.
TEST(HeadlessShots, TextScreenShownInItsCells) {
  const auto run = RunBody(
      [] {
        pc::TextColor(14);
        pc::TextBackground(1);
        pc::Write("H");
        pc::KeyPressed();
      },
      Keys("<shot:text>"));
  const host::Picture& shot = run.shots.at("text");
  // 25 rows of 16 pixels make 400 and 80 columns of 8 make 640, so a text shot is lower than a
  // graphics one.
  ASSERT_EQ(shot.height, 400);
  ASSERT_EQ(shot.pixels.size(), 640u * 400);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool ink = pc::kFont8x16['H'][y] & (0x80 >> x);
      EXPECT_EQ(shot.Shown(x, y), ink ? 14 : 1) << x << "," << y;
    }
  }
  // The next cell was never written, so it still has background 0 and not the 1 set for new text.
  EXPECT_EQ(shot.Shown(8, 0), 0);
}

TEST(HeadlessDisplay, NoDisplayMakesTheGraphicsStartFail) {
  host::HeadlessOptions options;
  options.no_display = true;
  RunBody(
      [] {
        int16_t driver = 0, mode = 0;
        pc::InitGraph(driver, mode, "");
        EXPECT_NE(pc::GraphResult(), 0);
        EXPECT_FALSE(pc::GraphicsOpen());
      },
      options);
}

TEST(HeadlessTrace, KeptInMemoryAndWrittenAsJsonLines) {
  TempDir dir;
  host::HeadlessOptions options;
  options.keep_trace = true;
  options.trace_path = (dir.path() / "trace.jsonl").string();
  const auto run = RunBody(
      [] {
        pc::Delay(5);
        pc::Sound(440);
        pc::Delay(20);
        pc::NoSound();
        pc::ClrScr();
        pc::Write(pc::ToCp852("Zażółć"));
      },
      options);
  std::vector<nlohmann::json> lines;
  std::ifstream in(options.trace_path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // Both ways of keeping the trace must give the same entries in the same order.
  EXPECT_EQ(lines, run.trace);
  ASSERT_GE(run.trace.size(), 6u);
  // An entry carries the time at which the call began: this Delay is stamped 0 and the Sound after
  // it 5.
  EXPECT_EQ(run.trace[0], (nlohmann::json{{"t", 0.0}, {"op", "Delay"}, {"ms", 5}}));
  EXPECT_EQ(run.trace[1]["op"], "Sound");
  EXPECT_EQ(run.trace[1]["t"], 5.0);
  EXPECT_EQ(run.trace[3]["op"], "NoSound");
  EXPECT_EQ(run.trace[3]["t"], 25.0);
  EXPECT_EQ(run.trace.back()["text"], "Zażółć");
  EXPECT_FALSE(fs::exists(options.trace_path + ".part"));
}

TEST(HeadlessTrace, NoneKeptUnlessAsked) {
  const auto run = RunBody([] { pc::Delay(5); });
  EXPECT_TRUE(run.trace.empty());
}

TEST(HeadlessSpeaker, ChangesKeptWithTheirTimes) {
  const auto run = RunBody([] {
    pc::Sound(1000);
    pc::Delay(20);
    pc::Sound(10);  // ignored
    pc::Sound(500);
    pc::Delay(7);
    pc::NoSound();
  });
  // Only real changes are kept. The ignored Sound(10) leaves no entry, which makes three out of
  // four calls.
  ASSERT_EQ(run.speaker.size(), 3u);
  EXPECT_EQ(run.speaker[0].t, 0);
  // The divisor is a whole number, so the tone is slightly off the one asked for: 1193181 / 1000
  // is cut to 1193, which gives about 1000.15 Hz. For 500 the divisor is 2386.
  EXPECT_DOUBLE_EQ(run.speaker[0].hz, 1193181.0 / 1193);
  EXPECT_EQ(run.speaker[1].t, 20);
  EXPECT_DOUBLE_EQ(run.speaker[1].hz, 1193181.0 / 2386);
  EXPECT_EQ(run.speaker[2].t, 27);
  EXPECT_EQ(run.speaker[2].hz, 0);
}

// Puts the bytes together lowest first; 48000 is stored as 80 BB 00 00. Each goes through uint8_t,
// since a negative char would spread its sign over the higher bytes.
uint32_t Le32(const std::string& s, size_t at) {
  const auto byte = [&](size_t i) { return uint32_t{static_cast<uint8_t>(s[at + i])}; };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

TEST(HeadlessSpeaker, RenderedToA48kHzMono16BitWav) {
  TempDir dir;
  host::HeadlessOptions options;
  options.wav_path = (dir.path() / "beep.wav").string();
  RunBody(
      [] {
        pc::Delay(10);
        pc::Sound(1000);  // a beep: 20 ms, 960 samples
        pc::Delay(20);
        pc::NoSound();
        pc::Delay(10);
      },
      options);
  const std::string wav = test_support::ReadBytes(options.wav_path);
  // The run lasts 10 + 20 + 10 = 40 ms, which at 48 samples a millisecond is 1920 samples of two
  // bytes after a 44-byte header.
  ASSERT_EQ(wav.size(), 44u + 2 * 1920);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own field and the tag before it, eight bytes in all.
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le16(wav, 20), 1);  // PCM
  EXPECT_EQ(Le16(wav, 22), 1);  // mono
  EXPECT_EQ(Le32(wav, 24), 48000u);
  EXPECT_EQ(Le32(wav, 28), 96000u);
  EXPECT_EQ(Le16(wav, 32), 2);
  EXPECT_EQ(Le16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le32(wav, 40), 2u * 1920);
  const auto sample = [&](size_t i) { return static_cast<int16_t>(Le16(wav, 44 + 2 * i)); };
  // The beep covers samples 480 to 1439, so 479 and 1440 are the last silent one before it and the
  // first after it.
  for (size_t i : {0u, 479u, 1440u, 1919u}) EXPECT_EQ(sample(i), 0) << i;
  for (size_t i : {480u, 1000u, 1439u}) EXPECT_NE(sample(i), 0) << i;
  EXPECT_FALSE(fs::exists(options.wav_path + ".part"));
}

// Output files appear only when the program has ended: a run that never got
// there leaves none, not even a piece.
TEST(HeadlessFiles, NoFileFromARunThatDidNotEnd) {
  TempDir dir;
  host::HeadlessOptions options;
  options.trace_path = (dir.path() / "t.jsonl").string();
  options.wav_path = (dir.path() / "s.wav").string();
  { host::HeadlessHost host(options); }
  // An empty folder rules out the finished names as well as any ".part" piece.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(HeadlessFiles, UnwritableOutputIsRefusedBeforeTheRun) {
  host::HeadlessOptions options;
  options.wav_path = "/nonexistent-folder/s.wav";
  // The constructor itself throws, so a bad path is known before any program has run and no result
  // can be lost.
  EXPECT_THROW(host::HeadlessHost host(options), std::runtime_error);
}

TEST(HeadlessOutput, TextScreenAsPrinted) {
  const auto run = RunBody([] {
    pc::Write(pc::ToCp852("Zażółć gęślą"));
    pc::WriteLn();
    pc::WriteLn();
    pc::Write(pc::ToCp852("jaźń   "));
  });
  // The empty row in the middle stays, the blanks at the end of the last row go, and the text
  // comes out as UTF-8.
  EXPECT_EQ(run.output, "Zażółć gęślą\n\njaźń\n");
}

// A run-time error while graphics are shown (console output painted over the
// picture, as the game has it) reaches standard output as its own line.
TEST(HeadlessOutput, RunTimeErrorLineAfterTheScreen) {
  const auto run = RunBody([] {
    OpenGraphics();
    pc::DirectVideo = false;
    pc::RunError(2);
  });
  EXPECT_EQ(run.exit_code, 2);
  // rfind with position 0 matches only at the very start. The comparison stops at the colon, so
  // the offset that follows is left open.
  EXPECT_EQ(run.output.rfind("Runtime error 002 at 0000:", 0), 0u) << run.output;
  EXPECT_EQ(run.output.back(), '\n');
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  // The first line feed is also the last character, so the output is this one line and nothing
  // from the screen.
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

TEST(TextScreenLines, RowsDownToTheLastWithTextTrailingBlanksRemoved) {
  host::TextScreen screen;
  EXPECT_EQ(host::TextScreenLines(screen), "");
  const std::string row2 = pc::ToCp852("Dziękuję  ");
  // Writing starts in column 3 of the second row: the three blanks before the word are kept, the
  // two after it are cut.
  for (size_t i = 0; i < row2.size(); ++i) screen.cells[1][i + 3].ch = static_cast<uint8_t>(row2[i]);
  screen.cells[4][79].ch = 0x88;  // ł in the last column
  screen.cells[4][79].attr = 0x4F;
  screen.cells[6][0].attr = 0x70;  // colour alone is not text
  // Row 0 gives the first line feed, and rows 2 and 3 the two empty lines after the word. Row 6
  // has only a colour, so the output ends with row 4, where 79 blanks lead up to the last column.
  EXPECT_EQ(host::TextScreenLines(screen), "\n   Dziękuję\n\n\n" + std::string(79, ' ') + "ł\n");
}

}  // namespace
