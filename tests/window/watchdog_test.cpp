// The inbox's watchdog: a request to leave that the program's thread does
// not take in time ends the process with one line on standard error; one
// taken in time changes nothing. The program's thread is played by the
// test's own thread, which simply does not wait for the inbox (a program
// busy without waiting, or stuck).
#include <gtest/gtest.h>

#include <thread>

#include "host/sdl/inbox.h"

namespace host::sdl {
namespace {

using namespace std::chrono_literals;

class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WatchdogTest, RequestNotTakenEndsTheProcessWithItsCode) {
  struct Case {
    const char* why;
    int code;
  };
  for (const Case& c : {Case{"the window was closed", 1}, Case{"SIGINT came", 130}, Case{"SIGTERM came", 143},
                        Case{"SIGHUP came", 129}}) {
    SCOPED_TRACE(c.why);
    EXPECT_EXIT(
        {
          Inbox inbox;
          inbox.Quit(c.why, c.code);
          std::this_thread::sleep_for(Inbox::kAnswerTime + 3s);  // stuck, never waiting
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.code),
        std::string("^peltravonix: ") + c.why + ", and the program did not answer within 2 s; ended with exit code " +
            std::to_string(c.code) + "\n$");
  }
}

TEST_F(WatchdogTest, RequestsTakenInTimeLeaveTheProgramToEnd) {
  EXPECT_EXIT(
      {
        Inbox inbox;
        inbox.Quit("SIGINT came", 130);
        std::this_thread::sleep_for(Inbox::kAnswerTime - 500ms);
        inbox.Discard();                  // taken (as the program's next wait, or the window's wait at its end)
        inbox.Quit("SIGTERM came", 143);  // a second one, during the exit tune
        std::this_thread::sleep_for(Inbox::kAnswerTime - 500ms);
        inbox.Discard();
        std::this_thread::sleep_for(Inbox::kAnswerTime + 1s);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "^$");
}

TEST_F(WatchdogTest, TheTimeRunsFromTheOldestRequestNotTaken) {
  EXPECT_EXIT(
      {
        Inbox inbox;
        inbox.Quit("the window was closed", 1);
        std::this_thread::sleep_for(Inbox::kAnswerTime - 500ms);
        inbox.Quit("SIGINT came", 130);  // does not put off the first one's end
        std::this_thread::sleep_for(1s + 3s);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "the window was closed, and the program did not answer");
}

}  // namespace
}  // namespace host::sdl
