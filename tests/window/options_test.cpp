// The games' command line and the folder --data-home runs them in.
#include "host/sdl/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using host::sdl::GameOptions;
using host::sdl::ParseGameOptions;
using host::sdl::UsageError;

struct ParseCase {
  std::vector<std::string_view> args;
  std::string record_path, play_path;
  bool data_home = false, help = false, version = false;
};

TEST(GameOptions, UnderstandsEveryOption) {
  const ParseCase cases[] = {
      {{}, "", ""},
      {{"--record", "game.rec"}, "game.rec", ""},
      {{"--record=game.rec"}, "game.rec", ""},
      {{"--play", "a=b.rec"}, "", "a=b.rec"},
      {{"--play=--help"}, "", "--help"},
      {{"--record", "--data-home"}, "--data-home", ""},
      {{"--data-home", "--play", "x"}, "", "x", true},
      {{"--help"}, "", "", false, true},
      {{"--version", "--help"}, "", "", false, true, true},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    for (std::string_view a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const GameOptions got = ParseGameOptions(c.args);
    EXPECT_EQ(got.record_path, c.record_path);
    EXPECT_EQ(got.play_path, c.play_path);
    EXPECT_EQ(got.data_home, c.data_home);
    EXPECT_EQ(got.help, c.help);
    EXPECT_EQ(got.version, c.version);
  }
}

TEST(GameOptions, RefusesWhatItCannotFollow) {
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"game.rec"}, "unknown argument 'game.rec'"},
      {{"-h"}, "unknown argument '-h'"},
      {{"--"}, "unknown argument '--'"},
      {{"--recor", "x"}, "unknown argument '--recor'"},
      {{"--record"}, "--record needs a file name"},
      {{"--play", ""}, "--play needs a file name"},
      {{"--play="}, "--play needs a file name"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--data-home", "--data-home"}, "--data-home is given more than once"},
      {{"--record", "a", "--record=b"}, "--record is given more than once"},
      {{"--record", "a", "--play", "b"}, "--record and --play can't be given together"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    try {
      ParseGameOptions(args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(GameOptions, UsageNamesEveryOption) {
  EXPECT_EQ(host::sdl::UsageLine("peltravonix-1.01"),
            "usage: peltravonix-1.01 [--record FILE | --play FILE] [--data-home] [--help] [--version]");
  const std::string help = host::sdl::HelpText("peltravonix-1.0");
  EXPECT_EQ(help.rfind(host::sdl::UsageLine("peltravonix-1.0") + "\n", 0), 0u);
  for (const char* option : {"--record FILE", "--play FILE", "--data-home", "--help", "--version"}) {
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
}

TEST(DataHome, XdgDataHomeWhenAbsoluteElseTheHomeFolder) {
  EXPECT_EQ(host::sdl::DataHomePath("/data", "/home/p"), "/data/peltravonix");
  EXPECT_EQ(host::sdl::DataHomePath(nullptr, "/home/p"), "/home/p/.local/share/peltravonix");
  EXPECT_EQ(host::sdl::DataHomePath("", "/home/p"), "/home/p/.local/share/peltravonix");
  EXPECT_EQ(host::sdl::DataHomePath("data", "/home/p"), "/home/p/.local/share/peltravonix");
  // No usable HOME: the account's home folder.
  const std::string account = host::sdl::DataHomePath(nullptr, "home");
  EXPECT_EQ(account.front(), '/');
  EXPECT_TRUE(account.ends_with("/.local/share/peltravonix")) << account;
}

class EnterFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/options_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    start_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    if (std::filesystem::exists(root_ / "locked")) {
      std::filesystem::permissions(root_ / "locked", std::filesystem::perms::owner_all);
    }
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_, start_;
};

TEST_F(EnterFolder, MakesTheMissingFoldersOwnerOnlyAndEntersIt) {
  const std::filesystem::path target = root_ / "a/b/peltravonix";
  host::sdl::EnterFolder(target.string());
  EXPECT_EQ(std::filesystem::current_path(), target);
  struct stat made {};
  ASSERT_EQ(stat((root_ / "a").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  // A folder that is there already is entered as it is.
  std::filesystem::current_path(start_);
  std::ofstream(target / "wyniki.ini") << "5\r\n";
  host::sdl::EnterFolder(target.string());
  EXPECT_TRUE(std::filesystem::exists("wyniki.ini"));
}

TEST_F(EnterFolder, SaysWhichFolderFailsAndWhy) {
  std::ofstream(root_ / "file") << "x";
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  std::vector<Case> cases = {
      {root_ / "file", "cannot enter the folder " + (root_ / "file").string() + ": Not a directory"},
      {root_ / "file/peltravonix",
       "cannot make the folder " + (root_ / "file/peltravonix").string() + ": Not a directory"},
  };
  if (geteuid() != 0) {
    std::filesystem::create_directory(root_ / "locked");
    std::filesystem::permissions(root_ / "locked", std::filesystem::perms::owner_read);
    cases.push_back({root_ / "locked/peltravonix",
                     "cannot make the folder " + (root_ / "locked/peltravonix").string() + ": Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      host::sdl::EnterFolder(c.path.string());
      ADD_FAILURE() << "entered";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(std::filesystem::current_path(), start_);
  }
}

}  // namespace
