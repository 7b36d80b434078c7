// The desktop game's settings file: read back as written, and a damaged or
// hostile file read as the defaults with a clear complaint.
#include "host/sdl/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace {

using host::sdl::Volume;

// The folder "data" is not there at the start, so the write has to make it as well as the file.
TEST(Settings, TheVolumeIsReadBackAsWrittenInAFolderMadeForIt) {
  test_support::TempDir folder;
  const std::string path = (folder.path() / "data" / "settings.ini").string();
  std::string complaint;
  Volume volume = host::sdl::ReadSettings(path, complaint);  // none yet: today's level, nothing said
  EXPECT_EQ(volume.Heard(), 100);
  EXPECT_EQ(complaint, "");
  // Two steps of 10 take the volume from 100 to 120. The mute is set beside it, so the file has to
  // carry both: a muted game keeps its level.
  volume.Louder();
  volume.Louder();
  volume.muted = true;
  // An empty string means the write went well. The test stops here otherwise, as the checks below
  // need the file.
  ASSERT_EQ(host::sdl::WriteSettings(path, volume), "");
  EXPECT_EQ(test_support::ReadBytes(path), "# PELTRAVONIX: the desktop game's own settings\nvolume=120\nmute=yes\n");
  const Volume read = host::sdl::ReadSettings(path, complaint);
  EXPECT_EQ(complaint, "");
  EXPECT_EQ(read.percent, 120);
  EXPECT_TRUE(read.muted);
  // Equality, not a mask: a single permission bit for the group or others fails it.
  EXPECT_EQ(std::filesystem::status(folder.path() / "data").permissions(), std::filesystem::perms::owner_all);
}

TEST(Settings, TheVolumeKeepsToItsRange) {
  Volume volume;
  // Ten steps reach 200 from 100; the five left over must change nothing.
  for (int i = 0; i < 15; ++i) volume.Louder();
  EXPECT_EQ(volume.percent, 200);
  // Twenty steps reach 0 from 200, and again five are left over.
  for (int i = 0; i < 25; ++i) volume.Quieter();
  EXPECT_EQ(volume.percent, 0);
}

// One bad line costs the whole file: "volume=50" followed by "loud" gives 100, not 50.
TEST(Settings, AFileThatIsNoSettingsFileGivesTheDefaultsAndSaysWhy) {
  struct Case {
    const char* text;
    int percent;
    const char* complaint;  // after "PATH: "; nullptr: none
  } cases[] = {
      {"volume=30\r\nmute=no\r\n", 30, nullptr},  // written on Windows
      {"\n# a note\nvolume=0", 0, nullptr},
      {"", 100, nullptr},
      {"volume=210\n", 100, "line 1: the volume is not 0 to 200 in steps of 10"},
      {"volume=55\n", 100, "line 1: the volume is not 0 to 200 in steps of 10"},
      {"volume=-10\n", 100, "line 1: the volume is not 0 to 200 in steps of 10"},
      {"volume=99999999999999999999\n", 100, "line 1: the volume is not 0 to 200 in steps of 10"},
      {"volume=\n", 100, "line 1: the volume is not 0 to 200 in steps of 10"},
      {"mute=no\nmute=maybe\n", 100, "line 2: mute is neither yes nor no"},
      {"volume=50\nloud\n", 100, "line 2: not a setting of the game's"},
      {"\x89PNG\r\n\x1a\n", 100, "line 1: not a setting of the game's"},
  };
  test_support::TempDir folder;
  const std::string path = (folder.path() / "settings.ini").string();
  for (const Case& c : cases) {
    test_support::WriteBytes(path, c.text);
    std::string complaint;
    EXPECT_EQ(host::sdl::ReadSettings(path, complaint).percent, c.percent) << c.text;
    const std::string expected =
        c.complaint == nullptr ? "" : path + ": " + c.complaint + "; the volume is the game's own";
    EXPECT_EQ(complaint, expected) << c.text;
  }
}

TEST(Settings, ATooLargeFileAFolderAndAPipeAreReadAsTheDefaults) {
  test_support::TempDir folder;
  const std::string large = (folder.path() / "large.ini").string();
  // A single line starting with # would pass as a note, so only its size can bring the complaint.
  test_support::WriteBytes(large, std::string(100000, '#'));
  const std::string pipe = (folder.path() / "pipe.ini").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // never written to: a read would wait for ever
  // /dev/zero has no end, so a read up to the end of the file would never return.
  for (const std::string& path : {large, folder.path().string(), pipe, std::string("/dev/zero")}) {
    std::string complaint;
    EXPECT_EQ(host::sdl::ReadSettings(path, complaint).Heard(), 100) << path;
    // Searching back from position 0 can match only at the very start, so this checks the prefix.
    // The reason between path and ending is left open, as the four paths differ in kind.
    EXPECT_EQ(complaint.rfind(path + ": ", 0), 0u) << complaint;
    EXPECT_NE(complaint.find("; the volume is the game's own"), std::string::npos) << complaint;
  }
}

}  // namespace
