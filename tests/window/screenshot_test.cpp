// The screenshot key's file: named by the time, never over a file that is
// there, and a folder that takes no file said, with nothing left behind.
#include "host/sdl/screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace {

// A time of the local clock: 2027-01-02 03:04:05.
long long Stamp() {
  std::tm t{};
  t.tm_year = 127;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  t.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&t));
}

TEST(Screenshot, TwoInOneSecondAreTwoFilesAndAFileThereIsKept) {
  test_support::TempWorkDir folder;
  test_support::WriteBytes("peltravonix-20270102-030405-2.png", "mine");
  const std::string first = host::sdl::SaveScreenshot("first", Stamp());
  const std::string second = host::sdl::SaveScreenshot("second", Stamp());
  const std::filesystem::path where = std::filesystem::current_path();
  EXPECT_EQ(first, "screenshot saved in " + (where / "peltravonix-20270102-030405.png").string());
  EXPECT_EQ(second, "screenshot saved in " + (where / "peltravonix-20270102-030405-3.png").string());
  EXPECT_EQ(test_support::ReadBytes("peltravonix-20270102-030405.png"), "first");
  EXPECT_EQ(test_support::ReadBytes("peltravonix-20270102-030405-2.png"), "mine");
  EXPECT_EQ(test_support::ReadBytes("peltravonix-20270102-030405-3.png"), "second");
}

TEST(Screenshot, AFolderThatTakesNoFileIsSaidAndNothingIsLeft) {
  test_support::TempWorkDir folder;
  // A folder removed while the game runs in it takes no new file, not even
  // from the system's administrator.
  const std::filesystem::path gone = folder.path() / "gone";
  std::filesystem::create_directory(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  const std::string said = host::sdl::SaveScreenshot("picture", Stamp());
  EXPECT_EQ(said.rfind("cannot save the screenshot ", 0), 0u) << said;
  std::printf("%s\n", said.c_str());
  EXPECT_NE(said.find("peltravonix-20270102-030405.png: "), std::string::npos) << said;
  std::filesystem::current_path(folder.path());
  EXPECT_TRUE(folder.Files().empty());
}

}  // namespace
