// The quit signals: taken at the program's waits as requests to leave, a
// wait woken by one, and slow work of the host's own that a request may
// wait for two seconds at most before it ends the process.
#include "host/sdl/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "host/sdl/clock.h"

namespace {

using host::sdl::ClockMs;
using host::sdl::QuitSignals;
using host::sdl::SlowWork;
using host::sdl::WaitUntilMs;

class Signals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Signals, EachIsARequestToLeaveWithItsCode) {
  QuitSignals signals("test");
  EXPECT_FALSE(signals.Take());
  for (const auto& [signal, why] :
       {std::pair{SIGINT, "SIGINT came"}, {SIGTERM, "SIGTERM came"}, {SIGHUP, "SIGHUP came"}}) {
    std::raise(signal);
    const auto request = signals.Take();
    ASSERT_TRUE(request) << why;
    EXPECT_EQ(request->why, why);
    EXPECT_EQ(request->exit_code, 128 + signal);
    EXPECT_FALSE(signals.Take()) << why << " is taken once";
  }
}

// A signal wakes a long wait at once, however it came: while the program
// waits, or before (its byte waits in the pipe); without one the wait ends
// on time: never before its deadline, and the bound after it loose, as a
// busy machine may run the program late.
TEST_F(Signals, AWaitEndsWhenOneComes) {
  QuitSignals signals("test");
  double start = ClockMs();
  WaitUntilMs(start + 30, -1);
  EXPECT_GE(ClockMs(), start + 30);
  EXPECT_LT(ClockMs(), start + 30 + 500);
  std::raise(SIGTERM);
  start = ClockMs();
  WaitUntilMs(host::sdl::kForever, -1);
  EXPECT_LT(ClockMs() - start, 100);
  EXPECT_TRUE(signals.Take());
}

TEST_F(Signals, OneThatSlowWorkLeavesUntakenForTwoSecondsEndsTheProcess) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "came just before the work began" : "came during the work");
    EXPECT_EXIT(
        {
          QuitSignals signals("peltravonix-test");
          if (before) std::raise(SIGHUP);
          const SlowWork work("opening the sound device");
          if (!before) std::raise(SIGHUP);
          sleep(4);  // the work does not return
          std::exit(0);
        },
        ::testing::ExitedWithCode(129),
        "^peltravonix-test: SIGHUP came while opening the sound device, which did not end within 2 s; ended with "
        "exit code 129\n$");
  }
}

TEST_F(Signals, OneThatSlowWorkReturnsInTimeForIsTakenAtTheNextWait) {
  EXPECT_EXIT(
      {
        QuitSignals signals("peltravonix-test");
        {
          const SlowWork work("opening the window");
          std::raise(SIGINT);
          usleep(500'000);
        }
        sleep(3);
        const auto request = signals.Take();
        std::exit(request && request->exit_code == 130 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "^$");
}

// A shell without job control starts its programs with the terminal's stop
// ignored; the game leaves it so, and puts back what it found when it ends.
TEST_F(Signals, AStopIgnoredAtTheStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGTSTP, &ignore, &before);
  {
    QuitSignals signals("test");
    struct sigaction now {};
    sigaction(SIGTSTP, nullptr, &now);
    EXPECT_TRUE(now.sa_handler == SIG_IGN);
  }
  struct sigaction after {};
  sigaction(SIGTSTP, nullptr, &after);
  EXPECT_TRUE(after.sa_handler == SIG_IGN);
  sigaction(SIGTSTP, &before, nullptr);
}

}  // namespace
