// The file a game in the window records into.
#include "host/sdl/recording_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using host::sdl::OpenRecordingFile;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

const std::string kOld = "PELTRAVONIX recording 1\r\nedition 1.01\r\nseed 1\r\nquit 3 wait 10\r\n";
const std::string kHead = "PELTRAVONIX recording 1\r\nedition 1.01\r\nseed 2\r\n";
const std::string kEvent = "key 5 wait 20 32 57\r\n";

void WriteLines(const std::function<void(const std::string&)>& write, const std::string& lines) {
  size_t from = 0;
  for (size_t end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1) {
    write(lines.substr(from, end + 1 - from));
  }
}

// The old recording stays until the new one has its first event, then gives
// way to it whole; a game left before its first event keeps the old one.
TEST(RecordingFile, TheOldRecordingStaysUntilTheNewOneHasAnEvent) {
  TempDir dir;
  const std::string path = (dir.path() / "game.rec").string();
  WriteBytes(path, kOld);
  {
    const auto write = OpenRecordingFile(path, "game");
    WriteLines(write, kHead);
    EXPECT_EQ(ReadBytes(path), kOld);
  }
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_FALSE(fs::exists(path + ".part"));
  {
    const auto write = OpenRecordingFile(path, "game");
    WriteLines(write, kHead + kEvent);
    EXPECT_EQ(ReadBytes(path), kHead + kEvent);
    write(kEvent);
  }
  EXPECT_EQ(ReadBytes(path), kHead + kEvent + kEvent);
  EXPECT_FALSE(fs::exists(path + ".part"));
}

// A second game asking for a recording another game is writing is refused,
// before and after the first one's first event, and the first writes on.
TEST(RecordingFile, ARecordingBeingWrittenIsRefusedToASecondGame) {
  TempDir dir;
  const std::string path = (dir.path() / "game.rec").string();
  const auto write = OpenRecordingFile(path, "game");
  WriteLines(write, kHead);
  for (const std::string& line : {std::string(), kEvent}) {
    if (!line.empty()) write(line);
    try {
      OpenRecordingFile(path, "game");
      ADD_FAILURE() << "a second recording into " << path << " was not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), path + " is being recorded by another game; it is left as it is");
    }
  }
  write(kEvent);
  EXPECT_EQ(ReadBytes(path), kHead + kEvent + kEvent);
}

}  // namespace
