// Text files: the reading rules as a table of file contents and the lines
// they give, the appending rule as a table of contents before and after, and
// the failures that must leave the file exactly as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

#include "fake_host.h"
#include "platform/crt.h"
#include "platform/machine.h"
#include "platform/textfile.h"
#include "tests/support/files.h"

namespace {

using namespace pc;
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

class TextFiles : public ::testing::Test {
 protected:
  TextFiles() {
    // Open to others, for the test that takes an ordinary user's rights.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    Boot(host_);
  }
  ~TextFiles() override { PowerOff(); }

  std::vector<std::string> Lines(const std::string& bytes) {
    WriteBytes(path_, bytes);
    TextFile f;
    Assign(f, path_.string());
    Reset(f);
    std::vector<std::string> lines;
    while (!Eof(f)) {
      std::string line;
      ReadLn(f, line);
      lines.push_back(line);
    }
    Close(f);
    return lines;
  }

  // Appends "12" and a line end the way the game stores a score.
  void AppendScore(const fs::path& path, const std::string& text = "12") {
    TextFile f;
    Assign(f, path.string());
    Append(f);
    Write(f, text);
    WriteLn(f);
    Close(f);
  }

  std::string ReportRow() { return fake::Host::Row(CurrentTextScreen(), 1).substr(0, 31); }

  fake::Host host_;
  test_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
  const fs::path path_ = dir_ / "wyniki.ini";
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFiles, ReadingRules) {
  const std::string a300(300, 'a');
  const std::string x4095(4095, 'x');  // a line end across the reading buffer's edge
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"CR LF", "5\r\n12\r\n7\r\n", {"5", "12", "7"}},
      {"CR alone", "5\r12\r", {"5", "12"}},
      {"LF alone is a character", "5\n12\n", {"5\n12\n"}},
      {"LF after the CR LF", "5\r\n\n7\r\n", {"5", "\n7"}},
      {"CR CR LF", "5\r\r\n7", {"5", "", "7"}},
      // clang-format off
      {"last line without a line end", "5\r\n7", {"5", "7"}},
      {"one line without a line end", "7", {"7"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"Ctrl-Z ends the text", "5\r\n\x1a" "12\r\n", {"5"}},
      {"Ctrl-Z inside a line", "5\x1a" "9\r\n", {"5"}},
      {"Ctrl-Z first", "\x1a" "5\r\n", {}},
      {"long line cut at 255", a300 + "\r\nb", {std::string(255, 'a'), "b"}},
      {"CR at the buffer edge", x4095 + "\r\nz", {std::string(255, 'x'), "z"}},
      // clang-format on
      {"very long line", std::string(100000, 'y') + "\rq\r\n", {std::string(255, 'y'), "q"}},
      {"any byte", std::string("\0\xff\t", 3) + "\r\n", {std::string("\0\xff\t", 3)}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.what;
}

// Files of line ends, Ctrl-Z and long runs, whose lines fall across the
// edges of the reader's buffer, read as the rules read the whole text at once.
std::vector<std::string> RulesOn(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  const size_t end = std::min(text.find('\x1a'), text.size());
  while (i < end) {
    size_t stop = i;
    while (stop < end && text[stop] != '\r') ++stop;
    lines.push_back(text.substr(i, std::min<size_t>(stop - i, 255)));
    i = stop + 1;
    if (stop < end && i < end && text[i] == '\n') ++i;
  }
  return lines;
}

TEST_F(TextFiles, RandomFilesAcrossTheBufferEdges) {
  std::mt19937 random(2024);
  const char pieces[] = {'7', '\r', '\n', '\x1a'};
  for (int n = 0; n < 200; ++n) {
    std::string text;
    const size_t size = std::uniform_int_distribution<size_t>(0, 12000)(random);
    while (text.size() < size) {
      const char c = pieces[random() % (n % 4 == 0 ? 4 : 3)];  // every fourth file may hold a Ctrl-Z
      text.append(c == '7' ? random() % 600 : 1, c);
    }
    ASSERT_EQ(Lines(text), RulesOn(text)) << "file " << n;
  }
}

TEST_F(TextFiles, ReadLnTraceIsUtf8) {
  EXPECT_EQ(Lines("\xA5\r\n"), std::vector<std::string>{"\xA5"});
  int found = 0;
  for (const nlohmann::json& call : host_.trace) {
    if (call["op"] == "ReadLn") {
      EXPECT_EQ(call["text"], "ą");
      ++found;
    }
  }
  EXPECT_EQ(found, 1);
}

struct AppendCase {
  const char* what;
  std::string before;
  std::string after;
};

TEST_F(TextFiles, AppendingRule) {
  const std::string tail127(127, 't');
  const AppendCase cases[] = {
      {"empty file", "", "12\r\n"},
      {"after a line", "5\r\n", "5\r\n12\r\n"},
      {"after a line ended by CR", "5\r", "5\r12\r\n"},
      {"last line without a line end", "5", "5\r\n12\r\n"},
      {"last line ended by LF alone", "5\n", "5\n\r\n12\r\n"},
      {"Ctrl-Z at the end", "5\r\n\x1a", "5\r\n12\r\n"},
      {"Ctrl-Z right after a score", "5\x1a\r\n", "5\r\n12\r\n"},
      {"first of two Ctrl-Z",
       "5\r\n\x1a"
       "7\r\n\x1a",
       "5\r\n12\r\n"},
      {"Ctrl-Z 128 bytes from the end", "5\r\n\x1a" + tail127, "5\r\n12\r\n"},
      {"Ctrl-Z 129 bytes from the end", "5\r\n\x1a" + tail127 + "t", "5\r\n\x1a" + tail127 + "t\r\n12\r\n"},
  };
  for (const AppendCase& c : cases) {
    WriteBytes(path_, c.before);
    AppendScore(path_);
    EXPECT_EQ(ReadBytes(path_), c.after) << c.what;
  }
}

// Another program holds the file's lock: the append stalls in the host,
// naming the file, and tries again every 10 ms until the lock is given back;
// a run ended from the stall (a request to leave) writes nothing.
TEST_F(TextFiles, LockHeldByAnotherProgramStallsTheAppend) {
  struct Case {
    const char* what;
    int stalls_before_release;  // -1: the run is ended at the third stall
    std::string after;
  };
  for (const Case& c : {Case{"released", 3, "5\r\n12\r\n"}, Case{"ended", -1, "5\r\n"}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, "5\r\n");
    const int other = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::vector<double> stalls;
    host_.stall = [&](double ms, const std::string& waiting_for) {
      EXPECT_EQ(waiting_for,
                "waiting for " + path_.string() + ", which another program has locked (nothing was written to it)");
      stalls.push_back(ms - host_.now);
      if (static_cast<int>(stalls.size()) == c.stalls_before_release) ::close(other);
      if (c.stalls_before_release < 0 && stalls.size() == 3) throw Halted{143};
    };
    if (c.stalls_before_release < 0) {
      EXPECT_THROW(AppendScore(path_), Halted);
      ::close(other);
    } else {
      AppendScore(path_);
    }
    EXPECT_EQ(stalls, (std::vector<double>{10, 10, 10}));
    EXPECT_EQ(ReadBytes(path_), c.after);
  }
}

TEST_F(TextFiles, MissingFileIsCreated) {
  AppendScore(path_);
  EXPECT_EQ(ReadBytes(path_), "12\r\n");
}

// The appended line waits in the buffer until the file is reopened for
// reading, which writes it out and then reads it.
TEST_F(TextFiles, AppendedLineReachesTheFileAtReset) {
  WriteBytes(path_, "5\r\n");
  TextFile f;
  Assign(f, path_.string());
  Append(f);
  Write(f, "7");
  WriteLn(f);
  EXPECT_EQ(ReadBytes(path_), "5\r\n");
  Reset(f);
  EXPECT_EQ(ReadBytes(path_), "5\r\n7\r\n");
  std::vector<std::string> lines;
  while (!Eof(f)) {
    std::string line;
    ReadLn(f, line);
    lines.push_back(line);
  }
  Close(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"5", "7"}));
}

TEST_F(TextFiles, MissingFileForReadingIsError2) {
  TextFile f;
  Assign(f, path_.string());
  EXPECT_EQ(fake::ErrorOf([&] { Reset(f); }), 2);
  EXPECT_EQ(ReportRow(), "Runtime error 002 at 0000:0012.");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TextFiles, DirectoryInTheFilesPlaceIsError5) {
  fs::create_directory(path_);
  EXPECT_EQ(fake::ErrorOf([&] { AppendScore(path_); }), 5);
  TextFile f;
  Assign(f, path_.string());
  EXPECT_EQ(fake::ErrorOf([&] { Reset(f); }), 5);
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(TextFiles, ReadOnlyFileIsError5AndUnchanged) {
  WriteBytes(path_, "5\r\n7");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The superuser may write any file; the test takes an ordinary user's rights.
  const bool root = ::geteuid() == 0;
  if (root && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot take an ordinary user's rights";
  const int code = fake::ErrorOf([&] { AppendScore(path_); });
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ReportRow(), "Runtime error 005 at 0000:0011.");
  EXPECT_EQ(ReadBytes(path_), "5\r\n7");
}

// A file size limit makes the write stop part way, as a full disk does. The
// file keeps exactly the bytes it had, including those the Ctrl-Z cut had
// begun to overwrite.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_;
};

TEST_F(TextFiles, ShortWriteIsError101AndUnchanged) {
  const std::string before =
      "5\r\n\x1a"
      "zzzzzz";
  WriteBytes(path_, before);
  int code;
  {
    SizeLimit limit(before.size() + 2);
    code = fake::ErrorOf([&] { AppendScore(path_, "123456789"); });
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReadBytes(path_), before);
}

// A disk that takes nothing more: the report names the close that wrote the
// line out.
TEST_F(TextFiles, FullDiskIsError101) {
  WriteBytes(path_, "5\r\n");
  int code;
  {
    SizeLimit limit(4);
    code = fake::ErrorOf([&] { AppendScore(path_); });
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReportRow(), "Runtime error 101 at 0000:0017.");
  EXPECT_EQ(ReadBytes(path_), "5\r\n");
}

// A score file that is no regular file - endless, blocking, a device or a
// folder, or a link to one - is refused as access denied when it is opened,
// for appending or for reading, before a byte is read or written; the thing
// it names stays as it was. The pipe has a reader and a writer here, so it
// would take a line appended and give up the bytes waiting in it.
TEST_F(TextFiles, NonRegularFileIsError5WhenOpened) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const int reader = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open((dir_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "5\r\n", 3), 3);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/zero", dir_ / "zero");
  for (const fs::path& path : {dir_ / "fifo", dir_ / "folder", dir_ / "zero", fs::path("/dev/full")}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(fake::ErrorOf([&] { AppendScore(path); }), 5);
    EXPECT_EQ(ReportRow(), "Runtime error 005 at 0000:0011.");
    PowerOff();
    Boot(host_);
    TextFile f;
    Assign(f, path.string());
    EXPECT_EQ(fake::ErrorOf([&] { Reset(f); }), 5);
    EXPECT_EQ(ReportRow(), "Runtime error 005 at 0000:0012.");
    PowerOff();
    Boot(host_);
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "zero"));
  ::close(writer);
  char waiting[8];
  EXPECT_EQ(::read(reader, waiting, sizeof waiting), 3) << "bytes read from the pipe or written to it";
  EXPECT_EQ(std::string(waiting, 3), "5\r\n");
  ::close(reader);
}

TEST_F(TextFiles, FailedFirstWriteLeavesNoFile) {
  int code;
  {
    SizeLimit limit(2);
    code = fake::ErrorOf([&] { AppendScore(path_); });
  }
  EXPECT_EQ(code, 101);
  EXPECT_FALSE(fs::exists(path_));
}

// A real full file system, where the superuser may mount a small one.
TEST_F(TextFiles, FullFileSystemIsError101AndUnchanged) {
  const fs::path mnt = dir_ / "small";
  fs::create_directory(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=8k") != 0) GTEST_SKIP() << "cannot mount a small file system";
  std::string before;
  while (before.size() + 3 <= 8192) before += "7\r\n";
  const fs::path file = mnt / "wyniki.ini";
  WriteBytes(file, before);
  const int code = fake::ErrorOf([&] { AppendScore(file); });
  const std::string after = ReadBytes(file);
  ::umount(mnt.c_str());
  EXPECT_EQ(code, 101);
  EXPECT_EQ(after, before);
}

TEST_F(TextFiles, WrongUseOfAFile) {
  TextFile unassigned;
  EXPECT_EQ(fake::ErrorOf([&] { Reset(unassigned); }), 102);
  WriteBytes(path_, "5\r\n");
  TextFile f;
  Assign(f, path_.string());
  EXPECT_EQ(fake::ErrorOf([&] { Close(f); }), 103);
  Append(f);
  std::string line;
  EXPECT_EQ(fake::ErrorOf([&] { ReadLn(f, line); }), 104);
  Reset(f);
  EXPECT_EQ(fake::ErrorOf([&] { Write(f, "x"); }), 105);
  Close(f);
  EXPECT_EQ(ReadBytes(path_), "5\r\n");
}

}  // namespace
