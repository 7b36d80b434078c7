// The system's files as the score file, the recordings and the files written
// whole use them, the same on every system (this test is built for Windows
// too, and run there under Wine): the error numbers of the run time, bytes
// read and written exactly where asked, the lock that hinders only the lock,
// and names in UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "tests/support/files.h"

namespace {

using namespace pc;
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

// A device of the system's, which no file operation may take for a file.
#ifdef _WIN32
const std::string kDevice = "NUL";
#else
const std::string kDevice = "/dev/null";
#endif

class Files : public ::testing::Test {
 protected:
  std::string Name(const std::string& name) const {
    return Utf8(dir_ / fs::path(std::u8string(name.begin(), name.end())));
  }
  static std::string Utf8(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
  }

  test_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
};

TEST_F(Files, OpensOnlyRegularFilesAndMakesNewOnes) {
  SystemFile file;
  const std::string path = Name("wyniki.ini");
  EXPECT_EQ(file.OpenExisting(path, false), kFileNotFound);
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(file.CreateNew(path), 0);
  int64_t size = -1;
  EXPECT_EQ(file.Size(size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(SystemFile().CreateNew(path), kFileExists);
  EXPECT_EQ(SystemFile().OpenExisting(path, true), 0);
  fs::create_directory(dir_ / "folder");
  for (const std::string& other : {Name("folder"), kDevice}) {
    SCOPED_TRACE(other);
    SystemFile refused;
    EXPECT_EQ(refused.OpenExisting(other, false), kAccessDenied);
    EXPECT_EQ(refused.OpenExisting(other, true), kAccessDenied);
    EXPECT_FALSE(refused.IsOpen());
  }
}

TEST_F(Files, ReadsAndWritesTheBytesWhereAsked) {
  const std::string path = Name("wyniki.ini");
  // Line ends and a Ctrl-Z, which a text mode would change.
  WriteBytes(path,
             "12\r\n3\n\x1a"
             "7\r");
  SystemFile file;
  ASSERT_EQ(file.OpenExisting(path, true), 0);
  char got[16] = {};
  size_t n = 0;
  ASSERT_EQ(file.ReadAt(2, got, sizeof got, n), 0);
  EXPECT_EQ(std::string(got, n),
            "\r\n3\n\x1a"
            "7\r");
  ASSERT_EQ(file.ReadAt(9, got, sizeof got, n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(file.WriteAt(6, "\r\n40\r\n", 6), 0);
  EXPECT_EQ(ReadBytes(path), "12\r\n3\n\r\n40\r\n");
  EXPECT_EQ(file.Truncate(4), 0);
  EXPECT_EQ(ReadBytes(path), "12\r\n");
  EXPECT_EQ(file.Truncate(6), 0);
  EXPECT_EQ(ReadBytes(path), std::string("12\r\n\0\0", 6));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(Files, TheLockHindersOnlyAnotherLock) {
  const std::string path = Name("wyniki.ini");
  WriteBytes(path, "5\r\n");
  SystemFile first, second;
  ASSERT_EQ(first.OpenExisting(path, true), 0);
  ASSERT_EQ(second.OpenExisting(path, true), 0);
  int error = 0;
  EXPECT_EQ(first.TryLock(error), FileLock::Taken);
  EXPECT_EQ(second.TryLock(error), FileLock::Busy);
  // The other opening still reads and writes the whole file.
  char got[3];
  size_t n = 0;
  EXPECT_EQ(second.ReadAt(0, got, 3, n), 0);
  EXPECT_EQ(std::string(got, n), "5\r\n");
  EXPECT_EQ(second.WriteAt(3, "6\r\n", 3), 0);
  first.Unlock();
  EXPECT_EQ(second.TryLock(error), FileLock::Taken);
  EXPECT_EQ(first.TryLock(error), FileLock::Busy);
  // Closing gives it back.
  second.Close();
  EXPECT_EQ(first.TryLock(error), FileLock::Taken);
  EXPECT_EQ(ReadBytes(path), "5\r\n6\r\n");
}

TEST_F(Files, RenamingReplacesAndTheIdentityTellsTheFilesApart) {
  const std::string path = Name("game.rec"), part = Name("game.rec.part");
  WriteBytes(path, "old");
  WriteBytes(part, "new");
  SystemFile old_file;
  ASSERT_EQ(old_file.OpenExisting(path, false), 0);
  FileIdentity old_id, again, at_path;
  ASSERT_EQ(old_file.Identity(old_id), 0);
  ASSERT_EQ(IdentityOf(path, at_path), 0);
  EXPECT_EQ(at_path, old_id);
  SystemFile second;
  ASSERT_EQ(second.OpenExisting(path, false), 0);
  ASSERT_EQ(second.Identity(again), 0);
  EXPECT_EQ(again, old_id);
  second.Close();

  ASSERT_EQ(RenameReplacing(part, path), 0);
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_FALSE(fs::exists(part));
  ASSERT_EQ(IdentityOf(path, at_path), 0);
  EXPECT_FALSE(at_path == old_id);
  old_file.Close();

  EXPECT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(RemoveFile(path), kFileNotFound);
  EXPECT_EQ(IdentityOf(path, at_path), kFileNotFound);
}

// Names reach the system as the UTF-8 they are, whatever its own code page.
TEST_F(Files, NamesAreUtf8) {
  const std::string path = Name("wyniki-żółć.ini");
  SystemFile file;
  ASSERT_EQ(file.CreateNew(path), 0);
  EXPECT_EQ(file.WriteAt(0, "9\r\n", 3), 0);
  file.Close();
  EXPECT_EQ(ReadBytes(dir_ / fs::path(u8"wyniki-żółć.ini")), "9\r\n");
}

// The names the messages give: a relative name in the current folder, a
// full name as it is.
TEST_F(Files, AFullNameTakesARelativeNameFromTheCurrentFolder) {
  const test_support::TempWorkDir work;
  const std::string full = Utf8(fs::current_path() / fs::path(u8"wyniki-żółć.ini"));
  EXPECT_EQ(FullName("wyniki-żółć.ini"), full);
  EXPECT_EQ(FullName(full), full);
}

#ifndef _WIN32
TEST(FullName, OfTheRootAndOfAFolderGone) {
  const auto before = fs::current_path();
  fs::current_path("/");
  EXPECT_EQ(FullName("wyniki.ini"), "/wyniki.ini");
  // The current folder removed: the name as given, not an empty one.
  {
    test_support::TempDir gone;
    fs::current_path(gone.path());
    fs::remove(gone.path());
    EXPECT_EQ(FullName("wyniki.ini"), "wyniki.ini");
  }
  fs::current_path(before);
}
#endif

TEST(FileErrorText, TheRunTimesNumbersInWordsOfTheirOwn) {
  EXPECT_EQ(FileErrorText(kFileNotFound), "no such file");
  EXPECT_EQ(FileErrorText(kAccessDenied), "access denied (not writable, or not a regular file)");
  EXPECT_EQ(FileErrorText(kDiskFull), "no space left on device");
  // Any other number in the system's words.
  EXPECT_FALSE(FileErrorText(32).empty());
  EXPECT_EQ(FileErrorText(32), SystemErrorText(32));
}

}  // namespace
