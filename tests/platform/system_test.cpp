// The run-time services: the random generator, heap blocks, decimal text and
// the run-time error report.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <vector>

#include "fake_host.h"
#include "host/headless/headless.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "platform/textfile.h"

namespace {

using namespace pc;

class System : public fake::PoweredOn {
 protected:
  std::vector<uint16_t> Draws(uint32_t seed, uint16_t n, int count) {
    host_.seed = seed;
    Randomize();
    std::vector<uint16_t> draws;
    for (int i = 0; i < count; ++i) draws.push_back(Random(n));
    return draws;
  }
};

TEST_F(System, RandomStaysInRangeAndReachesEveryValue) {
  for (const uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{7}, uint16_t{16}, uint16_t{465}, uint16_t{65535}}) {
    const std::vector<uint16_t> draws = Draws(12345, n, 20000);
    std::set<uint16_t> seen(draws.begin(), draws.end());
    EXPECT_LT(*seen.rbegin(), n);
    if (n <= 465) {
      EXPECT_EQ(seen.size(), n) << "n = " << n;
    }
  }
  EXPECT_EQ(Random(0), 0);
}

TEST_F(System, RandomIsEvenlySpread) {
  const std::vector<uint16_t> draws = Draws(7, 10, 100000);
  int counts[10] = {};
  for (uint16_t r : draws) ++counts[r];
  for (int c : counts) {
    EXPECT_GT(c, 9500);
    EXPECT_LT(c, 10500);
  }
}

TEST_F(System, SameSeedSameDrawsOtherSeedOtherDraws) {
  const std::vector<uint16_t> a = Draws(1, 1000, 50);
  const std::vector<uint16_t> b = Draws(1, 1000, 50);
  const std::vector<uint16_t> c = Draws(2, 1000, 50);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(host_.trace[0], (nlohmann::json{{"t", 0}, {"op", "Randomize"}, {"result", 1}}));
  EXPECT_EQ(host_.trace[1]["op"], "Random");
  EXPECT_EQ(host_.trace[1]["n"], 1000);
  EXPECT_EQ(host_.trace[1]["result"], a[0]);
}

TEST_F(System, PowerOnStartsTheSameSequence) {
  const std::vector<uint16_t> a = Draws(99, 640, 10);
  PowerOff();
  Boot(host_);
  EXPECT_EQ(Draws(99, 640, 10), a);
}

TEST_F(System, HeapBlocks) {
  EXPECT_EQ(HeapLimit, 200000u);
  void* a = GetMem(30);
  void* b = GetMem(0);
  EXPECT_NE(a, b);
  EXPECT_EQ(HeapLimit, 199970u);
  FreeMem(a, 30);
  FreeMem(b, 0);
  EXPECT_EQ(HeapLimit, 200000u);
}

TEST_F(System, HeapTooSmallIsError203) {
  HeapLimit = 100;
  void* a = GetMem(100);
  EXPECT_EQ(HeapLimit, 0u);
  EXPECT_EQ(fake::ErrorOf([] { GetMem(1); }), 203);
  FreeMem(a, 100);
}

TEST_F(System, FreeingWrongSizeOrUnknownBlockIsError204) {
  void* a = GetMem(16);
  EXPECT_EQ(fake::ErrorOf([a] { FreeMem(a, 15); }), 204);
  int local = 0;
  EXPECT_EQ(fake::ErrorOf([&local] { FreeMem(&local, 4); }), 204);
  FreeMem(a, 16);
  EXPECT_EQ(fake::ErrorOf([a] { FreeMem(a, 16); }), 204);  // freed twice
}

TEST(Str, DecimalText) {
  EXPECT_EQ(Str(0), "0");
  EXPECT_EQ(Str(7), "7");
  EXPECT_EQ(Str(-5), "-5");
  EXPECT_EQ(Str(32767), "32767");
  EXPECT_EQ(Str(-32768), "-32768");
  EXPECT_EQ(Str(70000), "70000");
}

TEST_F(System, HaltUnwindsWithItsCode) {
  EXPECT_EQ(fake::ErrorOf([] { Halt(0); }), 0);
  EXPECT_EQ(fake::ErrorOf([] { Halt(3); }), 3);
}

TEST_F(System, RunTimeErrorReportInTextMode) {
  GotoXY(1, 3);
  Write("x");
  EXPECT_EQ(fake::ErrorOf([] { RunError(2); }), 2);
  EXPECT_EQ(fake::Host::Row(CurrentTextScreen(), 3).substr(0, 32), "xRuntime error 002 at 0000:0000.");
  EXPECT_EQ(WhereX(), 1);  // followed by CR LF
  EXPECT_EQ(WhereY(), 4);
  PowerOff();
  EXPECT_TRUE(host_.ended);
  EXPECT_EQ(host_.stdout_line, "");  // the text screen carries it
  Boot(host_);
}

// Over graphics the report is painted into the picture and also handed to
// the host as a line of standard output.
TEST_F(System, RunTimeErrorReportOverGraphics) {
  int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_TRUE(GraphicsOpen());
  DirectVideo = false;
  TextColor(15);
  EXPECT_EQ(fake::ErrorOf([] { RunError(101); }), 101);
  int ink = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8 * 31; ++x) ink += GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == 15;
  }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(fake::Host::Row(CurrentTextScreen(), 1), std::string(80, ' '));
  PowerOff();
  EXPECT_EQ(host_.stdout_line, "Runtime error 101 at 0000:0000.");
  Boot(host_);
}

// Before the console is switched to the BIOS path, a report made while
// graphics are open lands on the text screen only: it reaches standard output
// once, not a second time as a line of its own.
TEST_F(System, RunTimeErrorReportBeforeTheBiosPathIsPrintedOnce) {
  int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_TRUE(GraphicsOpen());
  ASSERT_TRUE(DirectVideo);
  EXPECT_EQ(fake::ErrorOf([] { RunError(203); }), 203);
  EXPECT_EQ(fake::Host::Row(CurrentTextScreen(), 1).substr(0, 31), "Runtime error 203 at 0000:0000.");
  PowerOff();
  EXPECT_EQ(host_.stdout_line, "");
  Boot(host_);
}

// A score line that cannot be written out, from power-on to the end on the
// headless host: the report stands over the picture, reaches standard output
// as its own line, and its number is the exit code.
int FailingScoreWrite(host::Host& h) {
  return Run(h, [] {
    int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, "");
    DirectVideo = false;
    TextColor(15);
    // A file that may not grow: a disk that is full.
    char name[] = "/tmp/system_test.XXXXXX";
    ::close(::mkstemp(name));
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    struct Undo {
      const char* name;
      rlimit old;
      ~Undo() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::unlink(name);
      }
    } undo{name, old};
    TextFile f;
    Assign(f, name);
    Append(f);
    Write(f, "12");
    WriteLn(f);
    Reset(f);
  });
}

TEST(RunTimeError, ReportOnTheHeadlessHost) {
  const host::HeadlessRun run = host::RunHeadless(host::HeadlessOptions{}, FailingScoreWrite);
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.output, "Runtime error 101 at 0000:0012.\n");
  ASSERT_FALSE(run.last_picture.pixels.empty());
  int ink = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8 * 31; ++x) ink += run.last_picture.Value(x, y) == 15;
  }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(run.last_picture.Value(8 * 31 + 4, 8), 0);
}

}  // namespace
