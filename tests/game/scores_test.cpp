// The score file and the table of best scores: what a file's contents show
// on the screen, what a stored game adds to the file, and what a failed write
// leaves behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/common/globals.h"
#include "game/scores/scores.h"
#include "platform/cp852.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "tests/game/player.h"
#include "tests/game/testing.h"
#include "tests/support/files.h"

namespace {

using player::DrawnText;
using player::Game;
using player::Plan;

// Every line gets CR LF, the last one too, so no unfinished line is left; an empty list gives an
// empty file.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}
// Each of the n copies takes the line's length plus two bytes, which the full-disk test relies on
// to reach an exact file size.
std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}
std::string Counting(int from, int to) {
  std::string s;
  // The direction follows from the two ends, and both are included: 1 to 15 gives fifteen rising
  // lines, 150 to 1 gives 150 falling ones. Equal ends give one line.
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) s += std::to_string(i) + "\r\n";
  return s;
}

// Rows 1 to 10 as drawn, each "n wynik : value".
std::vector<std::string> Rows(const std::vector<int>& values) {
  // There are exactly ten rows whatever the list's length. Missing values are written as 0, so
  // {12, 7} gives "1 wynik : 12", "2 wynik : 7" and then "3 wynik : 0" up to row 10.
  std::vector<std::string> rows;
  for (size_t i = 0; i < 10; ++i)
    rows.push_back(std::to_string(i + 1) + " wynik : " + std::to_string(i < values.size() ? values[i] : 0));
  return rows;
}

// What ShowHighScores draws: the title and the 100 rows; the rows that stand
// on the screen are the ten at y 45 to 450.
struct Table {
  std::vector<DrawnText> drawn;
  std::vector<std::string> visible;
};
// `from` is a position in the trace, taken before the drawing under test, so that texts drawn
// earlier in the same run are left out.
Table Drawn(const std::vector<nlohmann::json>& trace, size_t from) {
  Table t;
  t.drawn = player::TextsDrawn(trace, from);
  // A row counts as visible only if 16 pixels from its y still fit on the screen: row 10 at 450
  // ends at 466, while row 11 at 495 is out. The title at y 2 is already excluded by its height.
  for (const auto& d : t.drawn)
    if (d.y >= 45 && d.y + 16 <= 480 && d.text != "Wyniki") t.visible.push_back(d.text);
  return t;
}

// The table of `file` on the first call of a run, with two keys to leave it.
Table ShowTable(testing_support::Machine& m) {
  // The position is read before the call, so a second table on the same machine yields only its
  // own rows. The machine needs two keys left in its script, or the call ends in pc::Halted
  // instead of returning.
  const size_t from = m.Host().TraceCalls().size();
  pc::Assign(ScoreFile, "wyniki.ini");
  ShowHighScores();
  return Drawn(m.Host().TraceCalls(), from);
}

// One file and the rows it must give. For "conversion", 70000 shows as 4464 (70000 - 65536), $1F
// as 31, and the lines that are not numbers count as 0. For 95 times -5 and one 3, four of the 100
// entries stay 0, so the rows are 3, four zeros, then -5.
struct TableCase {
  const char* what;
  std::string file;
  std::vector<int> rows;  // rows 1 to 10, the rest 0
};

// googletest finds this by the type's namespace and prints the short name in a failure, not the
// raw bytes of the file.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

class ScoreTable : public testing::TestWithParam<TableCase> {};

TEST_P(ScoreTable, ShowsTheTenHighestValuesOfTheFile) {
  test_support::TempWorkDir dir;
  // The temporary directory has to exist first, since the file is named relative to the working
  // directory.
  test_support::WriteBytes("wyniki.ini", GetParam().file);
  testing_support::Machine m(testing_support::Machine::Traced("ab"));
  const Table t = ShowTable(m);
  EXPECT_EQ(t.visible, Rows(GetParam().rows));
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), GetParam().file) << "the table never writes the file";
}

// Used around the limit of 255 characters: behind 255 blanks a 7 is character 256 and is lost,
// leaving a blank line worth 0, while behind 254 blanks an 8 is character 255 and still counts.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, ScoreTable,
    testing::Values(
        TableCase{"empty", "", {}},
        TableCase{"five twelve seven", Lines({"5", "12", "7"}), {12, 7, 5}},
        TableCase{"equal values once per line", Lines({"4", "4"}), {4, 4}},
        TableCase{"more than ten", Counting(1, 15), {15, 14, 13, 12, 11, 10, 9, 8, 7, 6}},
        TableCase{"conversion", Lines({" 7", "+7", "$1F", "70000", "7 ", "7a", "-", ""}), {4464, 31, 7, 7}},
        TableCase{"negatives below the empty entries", Lines({"-3", "-1"}), {}},
        TableCase{"negatives visible when few entries count 0 or more",
                  Repeat("-5", 95) + "3\r\n", {3, 0, 0, 0, 0, -5, -5, -5, -5, -5}},
        TableCase{"LF alone ends no line", "5\n12\n7\n", {}},
        TableCase{"CR alone ends a line", "5\r12\r7", {12, 7, 5}},
        TableCase{"an LF right after CR belongs to the line end only once", "5\r\n\n12\r\n", {5}},
        TableCase{"last line without a line end", "5\r\n12", {12, 5}},
        TableCase{"Ctrl-Z ends the text", "5\r\n12\r\n\x1a" "99\r\n", {12, 5}},
        TableCase{"Ctrl-Z inside a line", "5\r\n1\x1a" "2\r\n99\r\n", {5, 1}},
        TableCase{"a long line keeps its first 255 characters", Blanks(255) + "7\r\n" + Blanks(254) + "8\r\n", {8}},
        TableCase{"more than 100 lines, the best last", Counting(1, 150),
                  {150, 149, 148, 147, 146, 145, 144, 143, 142, 141}},
        TableCase{"more than 100 lines, the best first", Counting(150, 1),
                  {150, 149, 148, 147, 146, 145, 144, 143, 142, 141}},
        TableCase{"more than 100 lines, best values scattered",
                  Repeat("0", 100) + "$10\r\n" + Repeat("-2", 148) + "7\r\n" + Repeat("0", 50) + "-32768\r\n" +
                      "32767\r\n",
                  {32767, 16, 7}}),
    // clang-format on
    [](const testing::TestParamInfo<TableCase>& test) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // an underscore. Two cases must still differ after that, because names have to be unique
      // within the suite.
      std::string name;
      // The cast is needed because std::isalnum is undefined for negative char values.
      for (char c : std::string(test.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The result is the low 16 bits of a 32-bit number, read as signed: 70000 is $11170, which leaves
// $1170 or 4464, and 65535 gives -1. Numbers beyond 32 bits give 0 and do not wrap: the low bits
// of -2147483649 alone would give -1. Hexadecimal may use all 32 bits, so $FFFFFFFF is -1, and
// leading zeros do not count towards the limit. Blanks are accepted only in front; a tab, a
// trailing blank or a stray character makes the whole text 0.
TEST(ScoreTextValue, FollowsTheConversionRule) {
  struct Case {
    // A std::string carries its own length, which lets one case hold a zero byte behind the 7.
    std::string text;
    int16_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"7", 7}, {" 7", 7}, {"   -12", -12}, {"+7", 7}, {"-7", -7}, {"007", 7}, {"$1F", 31}, {"$1f", 31},
      {"-$1F", -31}, {"+$a", 10}, {"70000", 4464}, {"65535", -1}, {"32768", -32768}, {"-32768", -32768},
      {"2147483647", -1}, {"-2147483648", 0}, {"2147483648", 0}, {"-2147483649", 0}, {"00000000002147483647", -1},
      {"$FFFFFFFF", -1}, {"$100000000", 0}, {"$000000000001", 1}, {"-$FFFFFFFF", 1}, {"$7FFF1234", 0x1234},
      {"", 0}, {" ", 0}, {"   ", 0}, {"-", 0}, {"+", 0}, {"$", 0}, {"-$", 0}, {"7 ", 0}, {"7a", 0}, {" 7 ", 0},
      {"\t7", 0}, {"+-7", 0}, {"- 7", 0}, {"0x1F", 0}, {"$1G", 0}, {"1F", 0}, {"$ 1", 0}, {"7\n", 0},
      {std::string("7\0", 2), 0}, {"\xb5" "7", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ScoreTextValue(c.text), c.value) << '"' << c.text << '"';
}

// Five lines fill five of the 100 entries, and "x" counts as 0 like the 95 unfilled ones. That
// makes 96 zeros, in rows 4 to 99, and pushes -3 down to row 100.
TEST(ShowHighScores, WritesTheSortedValuesBackIntoTheTable) {
  test_support::TempWorkDir dir;
  test_support::WriteBytes("wyniki.ini", Lines({"5", "-3", "12", "x", "$1F"}));
  testing_support::Machine m(testing_support::Machine::Traced("ab"));
  const Table t = ShowTable(m);
  EXPECT_EQ(ScoreLines[1], "31");
  EXPECT_EQ(ScoreLines[2], "12");
  EXPECT_EQ(ScoreLines[3], "5");
  for (int i = 4; i <= 99; ++i) EXPECT_EQ(ScoreLines[i], "0") << i;
  EXPECT_EQ(ScoreLines[100], "-3");
  // The row counter ends one past the last of the 100 rows.
  EXPECT_EQ(TableRow, 101);
  // ScoreValues runs from lowest to highest, the opposite way to ScoreLines, where entry 1 is the
  // best.
  for (int i = 1; i < 100; ++i) EXPECT_GE(ScoreValues[i + 1], ScoreValues[i]);
  // The title, then all 100 rows, 45 pixels apart; rows 11 on lie below the screen.
  ASSERT_EQ(t.drawn.size(), 101u);
  EXPECT_EQ(t.drawn[0], (DrawnText{213, 2, "Wyniki"}));
  for (size_t n = 1; n <= 100; ++n)
    EXPECT_EQ(t.drawn[n], (DrawnText{220, 45 * static_cast<int>(n), std::to_string(n) + " wynik : " + ScoreLines[n]}));
  // Only the first key is taken into LastKey; the 'b' just has to be there.
  EXPECT_EQ(LastKey, 'a');
}

TEST(ShowHighScores, EntriesBehindAShortenedFileKeepThePreviousTablesValues) {
  test_support::TempWorkDir dir;
  test_support::WriteBytes("wyniki.ini", Lines({"9", "8", "7", "6", "5"}));
  testing_support::Machine m(testing_support::Machine::Traced("abcd"));
  EXPECT_EQ(ShowTable(m).visible, Rows({9, 8, 7, 6, 5}));
  // The previous call left 9, 8, 7, 6, 5 in entries 1 to 5; the new file's
  // one line takes entry 1.
  test_support::WriteBytes("wyniki.ini", Lines({"1"}));
  // The 1 replaces the 9 in entry 1, so 8, 7, 6 and 5 each move up a row and the 1 sorts in behind
  // them.
  EXPECT_EQ(ShowTable(m).visible, Rows({8, 7, 6, 5, 1}));
}

TEST(ShowHighScores, TakesTwoKeysAndLeavesTheSecondForTheMenu) {
  test_support::TempWorkDir dir;
  test_support::WriteBytes("wyniki.ini", "");
  testing_support::Machine m(testing_support::Machine::Traced("<up>s"));
  ShowTable(m);
  // One press of an arrow key is enough to leave the table: its 0 counts as the first key and its
  // scan code 72 as the second.
  EXPECT_EQ(LastKey, 0) << "an extended key gives its 0 first";
  EXPECT_EQ(pc::ReadKey(), 72) << "its scan code is still waiting";
  EXPECT_EQ(pc::ReadKey(), 's');
}

// With one key the table does not return: it waits for the second, which
// the script no longer has, so the headless host stops the run with 125.
TEST(ShowHighScores, WaitsForTheSecondKey) {
  test_support::TempWorkDir dir;
  test_support::WriteBytes("wyniki.ini", "");
  testing_support::Machine m(testing_support::Machine::Traced("a"));
  pc::Assign(ScoreFile, "wyniki.ini");
  try {
    ShowHighScores();
    ADD_FAILURE() << "the table returned after one key";
  } catch (const pc::Halted& halt) {
    EXPECT_EQ(halt.code, 125);
  }
  // The first key is stored before the wait for the second begins, so it is set even though the
  // run was stopped.
  EXPECT_EQ(LastKey, 'a');
}

// Score appended, then the table: the file's bytes and the rows shown.
struct AppendCase {
  const char* what;
  bool exists;
  std::string before, after;
  std::vector<int> rows;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.what; }

// The new score starts a line of its own: "12" first gets its missing CR LF, while a lone CR
// already counts as a line end. A Ctrl-Z within the last 128 bytes is cut off with all that
// follows it. With 100 bytes of junk behind it, it is 101 bytes from the end and goes; with 200 it
// stays, and the 9 written after it is never shown.
class AppendedScore : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendedScore, GoesOnALineOfItsOwnByTheAppendingRule) {
  test_support::TempWorkDir dir;
  if (GetParam().exists) test_support::WriteBytes("wyniki.ini", GetParam().before);
  testing_support::Machine m(testing_support::Machine::Traced("ab"));
  Score = 9;
  const size_t from = m.Host().TraceCalls().size();
  AppendScore();
  ShowHighScores();
  // The bytes are compared after the table has run, because the appended line may reach the disk
  // only when the table reopens the file.
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), GetParam().after);
  EXPECT_EQ(Drawn(m.Host().TraceCalls(), from).visible, Rows(GetParam().rows));
}

std::string Junk(int n) { return std::string(static_cast<size_t>(n), 'j'); }

INSTANTIATE_TEST_SUITE_P(
    Files, AppendedScore,
    testing::Values(
        AppendCase{"missing file created", false, "", "9\r\n", {9}}, AppendCase{"empty file", true, "", "9\r\n", {9}},
        AppendCase{"after a line", true, "5\r\n", "5\r\n9\r\n", {9, 5}},
        AppendCase{"last line without a line end", true, "12", "12\r\n9\r\n", {12, 9}},
        AppendCase{"last line ended by CR alone", true, "5\r", "5\r9\r\n", {9, 5}},
        AppendCase{"Ctrl-Z in the last 128 bytes cuts the file", true, "5\r\n\x1a" + Junk(100), "5\r\n9\r\n", {9, 5}},
        AppendCase{"Ctrl-Z right behind a score", true, "5\r\n12\x1a", "5\r\n12\r\n9\r\n", {12, 9, 5}},
        AppendCase{"Ctrl-Z further back stays, the line is never read",
                   true,
                   "5\r\n\x1a" + Junk(200),
                   "5\r\n\x1a" + Junk(200) + "\r\n9\r\n",
                   {5}}),
    [](const testing::TestParamInfo<AppendCase>& test) {
      // The same rule as for the table cases: only letters, digits and underscores, and names that
      // stay distinct.
      std::string name;
      for (char c : std::string(test.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A game of round 1 won twice and ended with "k": 2 points stored, then the
// table and the menu's "k".
Plan StoredGame() {
  // "round end" is taken before the "k" that stores the score and "table" after it, so the two
  // bracket the storing and the drawing. The "q" is the key the table takes; the last "k" is the
  // one it waits for and leaves to the menu.
  return Plan().Keys("sa").Hit().Keys("x").Hit().Keys("x").Snapshot("round end").Keys("k").Snapshot("table").Keys("qk");
}

TEST(ScoreFile, AFinishedGameIsAppendedAndShownWhiteOnRed) {
  test_support::TempWorkDir dir;
  test_support::WriteBytes("wyniki.ini", Lines({"5", "12", "7"}));
  const Game g = player::PlayGameWith(StoredGame());
  EXPECT_EQ(g.exit_code, 0);
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), Lines({"5", "12", "7", "2"}));
  // The whole screen: the title and ten rows, white on red.
  testing_support::Machine m;
  // The expected screen is drawn with the same graphics calls on a fresh machine and then compared
  // pixel by pixel with the game's snapshot.
  pc::SetBkColor(4);
  pc::SetColor(15);
  pc::SetTextStyle(0, 0, 3);
  pc::OutTextXY(213, 2, "Wyniki");
  pc::SetTextStyle(0, 0, 2);
  const std::vector<std::string> rows = Rows({12, 7, 5, 2});
  for (size_t n = 1; n <= 10; ++n) pc::OutTextXY(220, static_cast<int16_t>(45 * n), rows[n - 1]);
  const host::Picture& shown = g.snaps.at("table").picture;
  int apart = 0;
  for (int y = 0; y < host::kScreenHeight; ++y)
    for (int x = 0; x < host::kScreenWidth; ++x) {
      const uint8_t v = pc::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
      // GetPixel gives 0 for the background, while the snapshot holds the colour shown, which is 4
      // after SetBkColor(4). Differences are counted so that a mismatch gives one failure, not one
      // per pixel.
      apart += shown.Shown(x, y) != (v == 0 ? 4 : v);
    }
  EXPECT_EQ(apart, 0);
}

// A small file system of its own for one test, unmounted afterwards.
class SmallFileSystem {
 public:
  // A failed mount does not throw, since it usually needs root. Callers must ask Mounted() before
  // relying on the size limit; the directory exists either way.
  explicit SmallFileSystem(const std::filesystem::path& at, const char* size) : at_(at) {
    std::filesystem::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    // errno is read at once, before another call can change it.
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    // The lazy unmount works even if the working directory is still inside, as after an ASSERT
    // that left the test early. Declared after the TempWorkDir, this object is destroyed before
    // it.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // A remount changes only the flags and keeps the contents, so files have to be written before
  // this call.
  bool MakeReadOnly() { return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string error_;
};

// A run that fails at the file: the error report and its number as the exit
// code, and the file exactly as it was.
void ExpectRunTimeError(const Game& g, int code, const std::string& file_before) {
  // The file is read by its relative name, so the caller must still be in the directory where the
  // game ran.
  EXPECT_EQ(g.exit_code, code);
  char line[40];
  // The number is padded to three digits: 5 is looked for as "Runtime error 005 at ".
  std::snprintf(line, sizeof line, "Runtime error %03d at ", code);
  EXPECT_NE(g.output.find(line), std::string::npos) << "output:\n" << g.output;
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), file_before);
  EXPECT_EQ(g.snaps.count("table"), 0u) << "the table is not shown";
}

// A read-only mount is preferred because it holds for root too. Without it, file mode 0444 serves
// for an ordinary user, and root has to skip the test.
TEST(ScoreFile, AReadOnlyFileStaysAsItWasAndEndsTheProgramWithError5) {
  test_support::TempWorkDir dir;
  const std::string before = Lines({"5", "12"});
  SmallFileSystem fs(dir.path() / "ro", "64k");
  if (fs.Mounted()) {
    test_support::WriteBytes("ro/wyniki.ini", before);
    ASSERT_TRUE(fs.MakeReadOnly());
  } else if (::geteuid() != 0) {
    // The directory is already there from the failed mount attempt; create_directory accepts that
    // without an error.
    std::filesystem::create_directory("ro");
    test_support::WriteBytes("ro/wyniki.ini", before);
    ::chmod("ro/wyniki.ini", 0444);
  } else {
    GTEST_SKIP() << "no read-only file system can be mounted here (" << fs.Error()
                 << ") and a read-only mode does not stop root";
  }
  std::filesystem::current_path("ro");
  const Game g = player::PlayGameWith(StoredGame());
  ExpectRunTimeError(g, 5, before);
  // The working directory is moved back out before the file system and the temporary directory are
  // removed.
  std::filesystem::current_path(dir.path());
}

TEST(ScoreFile, AFullDiskLeavesTheFileWholeAndEndsTheProgramWithError101) {
  test_support::TempWorkDir dir;
  SmallFileSystem fs(dir.path() / "full", "64k");
  // Without the 64k limit the filler loop below would run until the real disk was full.
  if (!fs.Mounted()) GTEST_SKIP() << "no small file system can be mounted here: " << fs.Error();
  // The file fills its blocks exactly, so the appended line needs a new one.
  const std::string before = Repeat("1", 1364) + "12\r\n";
  ASSERT_EQ(before.size(), 4096u);
  test_support::WriteBytes("full/wyniki.ini", before);
  {
    std::ofstream filler("full/filler", std::ios::binary);
    const std::string block(4096, 'f');
    // Each block is flushed so that a full disk shows up in the stream's state and ends the loop;
    // buffered data alone would not reveal it.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  std::filesystem::current_path("full");
  const Game g = player::PlayGameWith(StoredGame());
  ExpectRunTimeError(g, 101, before);
  // The line was to be written out as the table reopened the file: its title
  // is drawn, no row is.
  const auto texts = player::TextsDrawn(g.trace, g.snaps.at("round end").trace_at);
  // This has to stop the test if nothing was drawn, since back() on an empty list is undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "Wyniki");
  std::filesystem::current_path(dir.path());
}

TEST(ScoreFile, ADirectoryInTheFilesPlaceEndsTheProgramWithError5) {
  test_support::TempWorkDir dir;
  std::filesystem::create_directory("wyniki.ini");
  const Game g = player::PlayGameWith(StoredGame());
  // The checks are written out here because ExpectRunTimeError compares the file's bytes, and a
  // directory has none to compare.
  EXPECT_EQ(g.exit_code, 5);
  EXPECT_NE(g.output.find("Runtime error 005 at "), std::string::npos) << "output:\n" << g.output;
  EXPECT_TRUE(std::filesystem::is_directory("wyniki.ini"));
}

TEST(ScoreFile, AMissingFileIsCreatedByTheFirstStoredGame) {
  test_support::TempWorkDir dir;
  const Game g = player::PlayGameWith(StoredGame());
  EXPECT_EQ(g.exit_code, 0);
  EXPECT_EQ(test_support::ReadBytes("wyniki.ini"), "2\r\n");
  // The two snapshots limit the trace to what was drawn from the round's end up to the table, so
  // entry 0 is the title and entry 1 the first row.
  const auto texts = player::TextsDrawn(g.trace, g.snaps.at("round end").trace_at, g.snaps.at("table").trace_at);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1], (DrawnText{220, 45, "1 wynik : 2"}));
}

}  // namespace
