// A run recorded as its seed and keys at their looks, and played back: the
// same pictures, tones and calls, however the keys came; the file's format
// and what is refused.

#include "platform/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/common/pacing.h"
#include "game/main.h"
#include "host/headless/headless.h"

namespace {

using pc::KeyStroke;
using pc::LookKind;
using pc::RecordedEvent;

constexpr KeyStroke kUp{0, 72};
constexpr KeyStroke kSpace{32, 57};

// A player who also types while the program is busy: each key of the
// schedule is pressed at the first wait that ends at or after its time, as
// a window's keys arrive during delays and retrace waits.
class TypingHost : public host::HeadlessHost {
 public:
  TypingHost(const host::HeadlessOptions& options, std::vector<std::pair<double, KeyStroke>> schedule)
      : HeadlessHost(options), schedule_(std::move(schedule)) {}
  void SleepUntilMs(double t) override {
    HeadlessHost::SleepUntilMs(t);
    Type();
  }
  void WaitVerticalBlank() override {
    HeadlessHost::WaitVerticalBlank();
    Type();
  }

 private:
  void Type() {
    while (next_ < schedule_.size() && schedule_[next_].first <= NowMs()) pc::PressKey(schedule_[next_++].second);
  }
  std::vector<std::pair<double, KeyStroke>> schedule_;
  size_t next_ = 0;
};

struct GameRun {
  int code = 0;
  std::vector<nlohmann::json> trace;
  std::vector<host::SpeakerChange> speaker;
  std::vector<uint8_t> picture;
  std::string output;
};

GameRun RunOn(host::HeadlessHost& h) {
  GameRun run;
  run.code = RunProgram(h);
  run.trace = h.TraceCalls();
  run.speaker = h.SpeakerChanges();
  run.picture = h.Displayed().pixels;
  run.output = h.Output();
  return run;
}

host::HeadlessOptions Options(const std::string& keys, uint32_t seed) {
  host::HeadlessOptions options;
  options.keys = keys;
  options.seed = seed;
  options.keep_trace = true;
  return options;
}

// Plays a game with keys at key reads from `keys` and typed ones from
// `schedule`, recording it; gives the run and the recording's text.
std::pair<GameRun, std::string> Record(const std::string& keys, std::vector<std::pair<double, KeyStroke>> schedule,
                                       uint32_t seed = 7) {
  std::string text;
  pc::RecordRun(kEditionName, [&text](const std::string& line) { text += line; });
  TypingHost h(Options(keys, seed), std::move(schedule));
  GameRun run = RunOn(h);
  return {std::move(run), text};
}

// Plays `text` back on a host with no keys of its own and another seed.
GameRun PlayBack(const std::string& text, std::vector<uint64_t>* key_waits = nullptr) {
  pc::PlayBackRun(pc::ParseRecording(text, kEditionName), [key_waits](uint64_t look) {
    if (key_waits != nullptr) key_waits->push_back(look);
  });
  host::HeadlessHost h(Options("", 99));
  return RunOn(h);
}

void ExpectSameRun(const GameRun& played, const GameRun& recorded) {
  EXPECT_EQ(played.code, recorded.code);
  ASSERT_EQ(played.trace.size(), recorded.trace.size());
  for (size_t i = 0; i < played.trace.size(); ++i) ASSERT_EQ(played.trace[i], recorded.trace[i]) << "call " << i;
  ASSERT_EQ(played.speaker.size(), recorded.speaker.size());
  for (size_t i = 0; i < played.speaker.size(); ++i) {
    EXPECT_EQ(played.speaker[i].t, recorded.speaker[i].t) << i;
    EXPECT_EQ(played.speaker[i].hz, recorded.speaker[i].hz) << i;
  }
  EXPECT_TRUE(played.picture == recorded.picture);
  EXPECT_EQ(played.output, recorded.output);
}

std::vector<std::pair<double, KeyStroke>> Burst(double t, KeyStroke key, int n) {
  return std::vector<std::pair<double, KeyStroke>>(static_cast<size_t>(n), {t, key});
}

// Three exchanges of aiming and firing, each ended by a key.
const std::string kGame = "xsa <up><up><pgup><space> <space> <down><space> <space> <right><space> <space>";

TEST(Recording, PlaysBackTheSameCallsTonesAndPicturesWithKeysTypedAnyTime) {
  // Keys typed over the title, over a flight or tune, and a burst of 20
  // while the program is busy: 5 of them at least find the buffer full.
  std::vector<std::pair<double, KeyStroke>> typed = {{500, {'z', 44}}, {9000, kUp}, {9100, kUp}};
  for (const auto& key : Burst(14000, kUp, 20)) typed.push_back(key);
  const auto [recorded, text] = Record(kGame, typed);
  const pc::Recording recording = pc::ParseRecording(text, kEditionName);
  EXPECT_EQ(recording.seed, 7u);
  int drops = 0, kinds[4] = {};
  for (const RecordedEvent& event : recording.events) {
    drops += event.kind == RecordedEvent::Drop;
    ++kinds[static_cast<int>(event.look_kind)];
  }
  EXPECT_GE(drops, 5) << text;
  EXPECT_GT(kinds[static_cast<int>(LookKind::KeyWait)], 0) << text;
  EXPECT_GT(kinds[static_cast<int>(LookKind::Delay)] + kinds[static_cast<int>(LookKind::Retrace)], 2) << text;

  ExpectSameRun(PlayBack(text), recorded);
  EXPECT_EQ(pc::PlaybackMismatch(), std::nullopt);
}

TEST(Recording, LinesAreWrittenAsTheyHappen) {
  std::vector<std::string> lines;
  pc::RecordRun(kEditionName, [&lines](const std::string& line) { lines.push_back(line); });
  TypingHost h(Options("xk", 1234), Burst(500, {'q', 16}, 1));
  RunProgram(h);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "PELTRAVONIX recording 1\n");
  EXPECT_EQ(lines[1], std::string("edition ") + kEditionName + "\n");
  EXPECT_EQ(lines[2], "seed 1234\n");
  EXPECT_TRUE(lines[3].starts_with("key ") && lines[3].ends_with(" 113 16\n")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("key ") && lines[4].find(" wait ") != std::string::npos &&
              lines[4].ends_with(" 120 45\n"))
      << lines[4];
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

TEST(Recording, CutShortPlaysBackUpToItsLastKey) {
  const auto [recorded, text] = Record(kGame, Burst(9000, kUp, 3));
  // The file as a killed program leaves it: whole lines up to some key, and
  // perhaps the start of the next.
  const size_t cut = text.find("key ", text.find("key ", text.find("seed")) + 1);
  const std::string kept = text.substr(0, text.find('\n', cut) + 1);
  const GameRun played = PlayBack(kept + "key 99");
  EXPECT_EQ(played.code, 125);
  // Everything the recorded run did up to the key read that the shorter
  // recording does not answer.
  ASSERT_LT(played.trace.size(), recorded.trace.size());
  for (size_t i = 0; i < played.trace.size(); ++i) ASSERT_EQ(played.trace[i], recorded.trace[i]) << "call " << i;
  EXPECT_EQ(pc::PlaybackMismatch(), std::nullopt);
}

// A host that notes, at each wait for a key, whether the recording played
// back still has events to come.
class OverWatchingHost : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void WaitForKeys() override {
    over.push_back(pc::PlaybackOver());
    HeadlessHost::WaitForKeys();
  }
  std::vector<bool> over;
};

TEST(Recording, APlaybackIsOverOnceItsLastKeyHasEntered) {
  const auto [recorded, text] = Record("xsa<up><space>", {});
  std::vector<bool> over_at_keys;
  pc::PlayBackRun(pc::ParseRecording(text, kEditionName),
                  [&over_at_keys](uint64_t) { over_at_keys.push_back(pc::PlaybackOver()); });
  OverWatchingHost h(Options("", 99));
  EXPECT_EQ(RunProgram(h), 125);
  // Each recorded key wait is answered before the host is asked to wait;
  // the one after the shot is not, and the playback is over by then.
  EXPECT_EQ(over_at_keys, std::vector<bool>(4, false));
  EXPECT_EQ(h.over, std::vector<bool>{true});
  EXPECT_FALSE(pc::PlaybackOver()) << "no run is played back any more";
}

TEST(Recording, KeyWaitsAreTheReadsThatGetKeys) {
  const auto [recorded, text] = Record(kGame, {});
  std::vector<uint64_t> waits;
  PlayBack(text, &waits);
  std::vector<uint64_t> reads;
  for (const RecordedEvent& event : pc::ParseRecording(text, kEditionName).events) {
    if (event.look_kind == LookKind::KeyWait && (reads.empty() || reads.back() != event.look))
      reads.push_back(event.look);
  }
  EXPECT_EQ(waits, reads);
  EXPECT_GE(waits.size(), 10u);
}

// A recording edited, or played by a program that does not follow it, is
// caught at the first place it departs.
TEST(Recording, ADepartureFromTheRecordingIsFound) {
  const auto [recorded, text] = Record(kGame, Burst(9000, kUp, 20));
  struct Case {
    const char* what;
    std::string from, to;
    std::string mismatch;
  };
  const size_t drop = text.find("drop ");
  const std::string drop_line = text.substr(drop, text.find('\n', drop) - drop);
  const size_t read = text.find(" wait ");
  const size_t read_start = text.rfind('\n', read) + 1;
  const std::string read_line = text.substr(read_start, text.find('\n', read) - read_start);
  const Case cases[] = {
      {"a dropped key kept", drop_line, "key" + drop_line.substr(4), "a key recorded as kept was dropped"},
      {"a key wait as a delay", read_line, std::string(read_line).replace(read_line.find(" wait "), 6, " delay "),
       "recorded at a delay"},
      {"another seed", "seed 7\n", "seed 8\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string edited = text;
    edited.replace(edited.find(c.from), c.from.size(), c.to);
    PlayBack(edited);
    ASSERT_TRUE(pc::PlaybackMismatch().has_value());
    EXPECT_NE(pc::PlaybackMismatch()->find(c.mismatch), std::string::npos) << *pc::PlaybackMismatch();
  }
}

TEST(RecordingFormat, LinesSayLookKindTimeAndKey) {
  EXPECT_EQ(pc::RecordingLine({RecordedEvent::Key, 212, LookKind::KeyWait, 4031.25, {115, 31}}),
            "key 212 wait 4031.25 115 31\n");
  EXPECT_EQ(pc::RecordingLine({RecordedEvent::Drop, 980, LookKind::Retrace, 20310, {0, 72}}),
            "drop 980 retrace 20310 0 72\n");
  EXPECT_EQ(pc::RecordingLine({RecordedEvent::Quit, 1024, LookKind::Delay, 21002.5, {}}), "quit 1024 delay 21002.5\n");
  // Every time reads back as the very same number.
  const double t = 1000.0 / 59.94 * 7;
  const std::string line = pc::RecordingLine({RecordedEvent::Key, 3, LookKind::Poll, t, {0, 0}});
  const std::string head = "PELTRAVONIX recording 1\nedition 1.01\nseed 5\n";
  EXPECT_EQ(pc::ParseRecording(head + line, "1.01").events.at(0).t, t) << line;
}

TEST(RecordingFormat, ReadsWhatItWrites) {
  const std::string text =
      "PELTRAVONIX recording 1\nedition 1.01\n"
      "seed 4294967295\n"
      "key 1 wait 10.500 115 31\n"
      "drop 1 wait 10.500 0 72\n"
      "quit 9 poll 99.000\n"
      "key 9 poll 99.000 255 255\n"
      "key 10 del";  // the start of a line whose write was cut short
  const pc::Recording r = pc::ParseRecording(text, "1.01");
  EXPECT_EQ(r.edition, "1.01");
  EXPECT_EQ(r.seed, 4294967295u);
  const std::vector<RecordedEvent> expected = {
      {RecordedEvent::Key, 1, LookKind::KeyWait, 10.5, {115, 31}},
      {RecordedEvent::Drop, 1, LookKind::KeyWait, 10.5, {0, 72}},
      {RecordedEvent::Quit, 9, LookKind::Poll, 99, {}},
      {RecordedEvent::Key, 9, LookKind::Poll, 99, {255, 255}},
  };
  EXPECT_EQ(r.events, expected);
}

// A file that passed through a system whose lines end in CR LF reads as the
// file that was written.
TEST(RecordingFormat, ReadsLinesEndedByCrLf) {
  const std::string text =
      "PELTRAVONIX recording 1\nedition 1.01\nseed 7\nkey 3 wait 10.5 115 31\nquit 9 poll 99\nkey 10 del";
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const pc::Recording lf = pc::ParseRecording(text, "1.01");
  const pc::Recording r = pc::ParseRecording(crlf, "1.01");
  EXPECT_EQ(r.edition, lf.edition);
  EXPECT_EQ(r.seed, 7u);
  EXPECT_EQ(r.events, lf.events);
  EXPECT_EQ(r.events.size(), 2u);
}

// What a message quotes of the file is a short excerpt in printable ASCII:
// a line made to move a terminal's cursor, retitle its window and clear its
// screen, or one of a megabyte, reaches the terminal as plain text.
TEST(RecordingFormat, QuotesAShortExcerptWithControlBytesEscaped) {
  const std::string head = "PELTRAVONIX recording 1\nedition 1.01\nseed 5\n";
  const std::string long_line(1 << 20, 'k');
  const std::pair<std::string, std::string> cases[] = {
      {head + "key 1 wait 1 115 31\x1b]0;owned\x07\x1b[2J\\\xc4\x85\n",
       "line 4: not an event: key 1 wait 1 115 31\\x1B]0;owned\\x07\\x1B[2J\\x5C\\xC4\\x85"},
      {head + long_line + "\n", "line 4: not an event: " + long_line.substr(0, 64) + "... (1048576 bytes)"},
      {"PELTRAVONIX recording \x1b[2J\n", "a recording of version \\x1B[2J; this program plays version 1"},
      {"PELTRAVONIX recording 1\nedition \x9b"
       "1m\nseed 5\n",
       "recorded by edition \\x9B1m; this is edition 1.01"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(reason);
    try {
      pc::ParseRecording(text, "1.01");
      ADD_FAILURE() << "accepted";
    } catch (const pc::RecordingError& e) {
      EXPECT_EQ(e.what(), reason);
    }
  }
}

TEST(RecordingFormat, RefusesWhatItCannotPlayWithAReason) {
  const std::string head = "PELTRAVONIX recording 1\nedition 1.01\nseed 5\n";
  using Kind = pc::RecordingError::Kind;
  const std::tuple<std::string, Kind, std::string> cases[] = {
      {"", Kind::NotARecording, "not a PELTRAVONIX recording"},
      {"PELTRAVONIX recording 1", Kind::NotARecording, "not a PELTRAVONIX recording"},  // not even its first line whole
      {"wyniki\n", Kind::NotARecording, "not a PELTRAVONIX recording"},
      {"PELTRAVONIX recording 2\nedition 1.01\nseed 5\n", Kind::OtherVersion,
       "a recording of version 2; this program plays version 1"},
      {"PELTRAVONIX recording x\n", Kind::OtherVersion, "a recording of version x; this program plays version 1"},
      {"PELTRAVONIX recording 1\nedition 1.0\nseed 5\n", Kind::OtherEdition,
       "recorded by edition 1.0; this is edition 1.01"},
      {"PELTRAVONIX recording 1\n", Kind::Damaged, "line 2: no edition"},
      {"PELTRAVONIX recording 1\nedition 1.01\n", Kind::Damaged, "line 3: no seed"},
      {"PELTRAVONIX recording 1\nedition 1.01\nseed -1\n", Kind::Damaged, "line 3: no seed"},
      {"PELTRAVONIX recording 1\nedition 1.01\nseed 4294967296\n", Kind::Damaged, "line 3: no seed"},
      {head + "key 1 wait 1.0 115\n", Kind::Damaged, "line 4: not an event: key 1 wait 1.0 115"},
      {head + "key 1 wait 1.0 115 31 7\n", Kind::Damaged, "line 4: not an event: key 1 wait 1.0 115 31 7"},
      {head + "key 1 sleep 1.0 115 31\n", Kind::Damaged, "line 4: not an event: key 1 sleep 1.0 115 31"},
      {head + "press 1 read 1.0 115 31\n", Kind::Damaged, "line 4: not an event: press 1 read 1.0 115 31"},
      {head + "key 0 wait 1.0 115 31\n", Kind::Damaged, "line 4: not an event: key 0 wait 1.0 115 31"},
      {head + "key 1 wait nan 115 31\n", Kind::Damaged, "line 4: not an event: key 1 wait nan 115 31"},
      {head + "key 1 wait 1.0 256 31\n", Kind::Damaged, "line 4: not an event: key 1 wait 1.0 256 31"},
      {head + "quit 1 wait 1.0 0 0\n", Kind::Damaged, "line 4: not an event: quit 1 wait 1.0 0 0"},
      {head + "\n", Kind::Damaged, "line 4: not an event: "},
      {head + "key 5 wait 1.0 115 31\nkey 4 wait 2.0 115 31\n", Kind::Damaged, "line 5: out of order"},
      {head + "key 5 wait 2.0 115 31\nkey 5 wait 1.0 115 31\n", Kind::Damaged, "line 5: out of order"},
  };
  for (const auto& [text, kind, reason] : cases) {
    SCOPED_TRACE(text);
    try {
      pc::ParseRecording(text, "1.01");
      ADD_FAILURE() << "accepted";
    } catch (const pc::RecordingError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(reason, 0), 0u) << e.what();
      EXPECT_EQ(e.kind, kind) << e.what();
    }
  }
}

}  // namespace
