// Text files as the run time keeps them: lines read by the run time's rules
// through a small buffer, appended text held back until the file is closed
// and then written in one go, or not at all.
#include "platform/textfile.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp852.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {

struct TextFileData {
  enum class Mode { Closed, Input, Output };

  std::string name;  // code page 852
  Mode mode = Mode::Closed;
  SystemFile file;
  // Reading: the buffer holds the bytes from `offset` on.
  std::array<char, 4096> buffer;
  int64_t offset = 0;
  size_t pos = 0, len = 0;
  bool at_end = false;
  // Appending: the text still to be written, whether Append made the file,
  // and whether this program holds its lock.
  std::string output;
  bool created = false;
  bool locked = false;
};

TextFile::TextFile() = default;
TextFile::~TextFile() = default;
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;

namespace {

using Mode = TextFileData::Mode;

constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr size_t kLineLimit = 255;
// The appending rule looks for a Ctrl-Z in this many bytes at the file's end.
constexpr int64_t kCutWindow = 128;
// How often a lock that another program holds is tried again.
constexpr double kLockRetryMs = 10;

// Error numbers of the run time, beside those of the files (platform/file.h).
constexpr int kNotAssigned = 102;
constexpr int kNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;

// Where the error report says the failing operation stands.
enum Address : uint16_t {
  kAppendAddress = 0x0011,
  kResetAddress = 0x0012,
  kEofAddress = 0x0013,
  kReadLnAddress = 0x0014,
  kWriteAddress = 0x0015,
  kWriteLnAddress = 0x0016,
  kCloseAddress = 0x0017,
};

TextFileData& Assigned(TextFile& f, uint16_t address) {
  if (!f.data) detail::RunErrorAt(kNotAssigned, address);
  return *f.data;
}

TextFileData& OpenAs(TextFile& f, Mode mode, int error, uint16_t address) {
  TextFileData& d = Assigned(f, address);
  if (d.mode != mode) detail::RunErrorAt(error, address);
  return d;
}

std::string Path(const TextFileData& d) { return ToUtf8(d.name); }

// The run-time error report for a failed file operation, and beside it a
// line on standard error in plain words: the file's full path, what was
// being done and why, so the player knows what to fix.
[[noreturn]] void FileError(const std::string& name, int err, uint16_t address, const char* doing) {
  std::fprintf(stderr, "%s: cannot %s: %s\n", FullName(ToUtf8(name)).c_str(), doing, FileErrorText(err).c_str());
  detail::RunErrorAt(err == kFileTooLarge ? kDiskFull : err, address);
}

// Ends the open file; the caller reports `err` afterwards.
void Drop(TextFileData& d) {
  d.file.Close();
  d.mode = Mode::Closed;
  d.output.clear();
  d.offset = 0;
  d.pos = d.len = 0;
  d.at_end = false;
  d.created = false;
}

// The program waits kLockRetryMs for the system, the host keeping the
// display live meanwhile; a request to leave made then ends the run there.
void StallFor(const std::string& waiting_for) {
  host::Host& host = detail::CurrentHost();
  host.StallUntilMs(host.NowMs() + kLockRetryMs, waiting_for);
}

// Waits until what was written under the lock is kept for good: at once
// where the kernel has it, once its storage has it in a browser's page. 0 or
// the error number.
int SaveOut(TextFileData& d) {
  for (;;) {
    int err = 0;
    const FileSave save = d.file.TrySave(err);
    if (save == FileSave::Kept) return 0;
    if (save == FileSave::Failed) return err;
    StallFor("saving the new line of " + FullName(Path(d)));
  }
}

// Opens the file the name stands for to append to it; a missing file is
// made. 0 or the error number.
int OpenToAppend(TextFileData& d) {
  d.created = false;
  int err = d.file.OpenExisting(Path(d), true);
  if (err == kFileNotFound) {
    err = d.file.CreateNew(Path(d));
    d.created = err == 0;
    // Another game that ended at the same moment made it first.
    if (err == kFileExists) err = d.file.OpenExisting(Path(d), true);
  }
  return err;
}

// Whether the file's name still stands for the open file: a game whose
// first write failed removes the file it made, and a file may be put in
// another's place. 0 or the error number.
int StillNamed(TextFileData& d, bool& named) {
  FileIdentity open, now;
  if (const int err = d.file.Identity(open)) return err;
  const int err = IdentityOf(Path(d), now);
  if (err != 0 && err != kFileNotFound) return err;
  named = err == 0 && now == open;
  return 0;
}

// Writes the appended text by the appending rule. The bytes it overwrites
// are kept first, so that a failure puts the file back exactly as it was.
// Returns 0 or the error number.
//
// The whole append - the tail's search, the cut, the write and its saving -
// holds the file's exclusive lock, given back when the file is closed: a
// second game that ends at the same moment waits its turn instead of
// writing over this line. The lock is tried again every kLockRetryMs while
// another program holds it; a request to leave made then ends the run
// there, with nothing written.
int WriteOut(TextFileData& d) {
  if (d.output.empty()) return 0;
  for (;;) {
    int err = 0;
    const FileLock lock = d.file.TryLock(err);
    if (lock == FileLock::Failed) return err;
    if (lock == FileLock::Taken) {
      d.locked = true;
      bool named = false;
      if ((err = StillNamed(d, named)) != 0) return err;
      if (named) break;
      // The game that held the lock removed the file, or another took its
      // name: the line goes to the file the name stands for now.
      d.file.Unlock();
      d.locked = false;
      if ((err = OpenToAppend(d)) != 0) return err;
      continue;
    }
    StallFor("waiting for " + FullName(Path(d)) + ", which another program has locked (nothing was written to it)");
  }
  int64_t size = 0;
  if (const int err = d.file.Size(size)) return err;
  // The tail searched for a Ctrl-Z, and two bytes more to see whether the
  // text before the append point ends with a line end.
  const int64_t kept_from = std::max<int64_t>(0, size - kCutWindow - 2);
  std::string kept(static_cast<size_t>(size - kept_from), '\0');
  size_t got = 0;
  if (const int err = d.file.ReadAt(kept_from, kept.data(), kept.size(), got)) return err;
  kept.resize(got);
  size = kept_from + static_cast<int64_t>(got);
  const int64_t search_from = std::max<int64_t>(kept_from, size - kCutWindow);
  const size_t z = kept.find(kCtrlZ, static_cast<size_t>(search_from - kept_from));
  const int64_t cut = z == std::string::npos ? size : kept_from + static_cast<int64_t>(z);

  // The new text starts a line of its own, even after a last line that had
  // no line end (CR, or CR LF).
  std::string text;
  if (cut > kept_from) {
    const size_t last = static_cast<size_t>(cut - 1 - kept_from);
    const bool ended = kept[last] == kCr || (kept[last] == kLf && last > 0 && kept[last - 1] == kCr);
    if (!ended) text = "\r\n";
  }
  text += d.output;

  const int64_t end = cut + static_cast<int64_t>(text.size());
  int err = d.file.WriteAt(cut, text.data(), text.size());
  if (err == 0 && end < size) err = d.file.Truncate(end);
  if (err == 0) err = SaveOut(d);
  if (err != 0) {
    // Back to the old length, and the overwritten bytes back in place; both
    // stay within blocks the file already had.
    if (d.file.Truncate(size) == 0) {
      const size_t from = static_cast<size_t>(cut - kept_from);
      d.file.WriteAt(cut, kept.data() + from, kept.size() - from);
    }
    // A file this game made goes again, so that a failed first score leaves
    // no empty file behind; but only while the lock keeps other games out,
    // the file is still empty (no other game has stored a line in it) and
    // its name still stands for it.
    bool named = false;
    if (d.created && size == 0 && StillNamed(d, named) == 0 && named) RemoveFile(Path(d));
  }
  return err;
}

// Ends the open file, writing out what was appended; a failure is reported
// at `address`.
void CloseFile(TextFileData& d, uint16_t address) {
  int err = 0;
  const bool writing = d.mode == Mode::Output;
  if (writing) err = WriteOut(d);
  // The lock goes back before the file is closed: where closing does not
  // give it back (a browser's page), the next program waits for it.
  if (d.locked) d.file.Unlock();
  d.locked = false;
  const int closed = d.file.Close();
  if (err == 0) err = closed;
  Drop(d);
  if (err != 0) FileError(d.name, err, address, writing ? "write the new line to it" : "close it");
}

// The next byte, or -1 at the file's end.
int Peek(TextFileData& d, uint16_t address) {
  if (d.pos == d.len) {
    if (d.at_end) return -1;
    d.offset += static_cast<int64_t>(d.len);
    size_t got = 0;
    if (const int err = d.file.ReadAt(d.offset, d.buffer.data(), d.buffer.size(), got)) {
      Drop(d);
      FileError(d.name, err, address, "read it");
    }
    d.pos = 0;
    d.len = got;
    if (got == 0) {
      d.at_end = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(d.buffer[d.pos]);
}

// The file's name as the trace shows it; none before Assign.
std::string_view NameOf(const TextFile& f) { return f.data ? std::string_view(f.data->name) : std::string_view(); }

bool AtEof(TextFileData& d, uint16_t address) {
  const int c = Peek(d, address);
  return c < 0 || c == kCtrlZ;
}

}  // namespace

// An open file is closed first, so nothing it holds is lost.
void Assign(TextFile& f, const std::string& name) {
  detail::Operation("Assign", "text", name);
  if (f.data && f.data->mode != Mode::Closed) CloseFile(*f.data, kCloseAddress);
  if (!f.data) f.data = std::make_unique<TextFileData>();
  f.data->name = name;
}

// A missing file is created, so a first score is not lost.
void Append(TextFile& f) {
  detail::Operation("Append");
  TextFileData& d = Assigned(f, kAppendAddress);
  if (d.mode != Mode::Closed) CloseFile(d, kAppendAddress);
  const int err = OpenToAppend(d);
  if (err != 0) {
    Drop(d);
    FileError(d.name, err, kAppendAddress, "open it for appending");
  }
  d.mode = Mode::Output;
}

void Reset(TextFile& f) {
  detail::Operation("Reset");
  TextFileData& d = Assigned(f, kResetAddress);
  if (d.mode != Mode::Closed) CloseFile(d, kResetAddress);
  const int err = d.file.OpenExisting(Path(d), false);
  if (err != 0) {
    Drop(d);
    FileError(d.name, err, kResetAddress, "open it for reading");
  }
  d.mode = Mode::Input;
}

bool Eof(TextFile& f) {
  const bool eof = AtEof(OpenAs(f, Mode::Input, kNotOpenForInput, kEofAddress), kEofAddress);
  detail::Operation("Eof", "result", eof);
  return eof;
}

// A line ends at CR, with an LF right after it; any other LF is part of the
// line. A Ctrl-Z ends the text and stays unread.
void ReadLn(TextFile& f, std::string& line) {
  TextFileData& d = OpenAs(f, Mode::Input, kNotOpenForInput, kReadLnAddress);
  line.clear();
  for (int c = Peek(d, kReadLnAddress); c >= 0 && c != kCtrlZ; c = Peek(d, kReadLnAddress)) {
    ++d.pos;
    if (c == kCr) {
      if (Peek(d, kReadLnAddress) == kLf) ++d.pos;
      break;
    }
    if (line.size() < kLineLimit) line.push_back(static_cast<char>(c));
  }
  detail::Operation("ReadLn", "text", line);
}

void Write(TextFile& f, std::string_view s) {
  detail::Operation("Write", "file", NameOf(f), "text", s);
  OpenAs(f, Mode::Output, kNotOpenForOutput, kWriteAddress).output.append(s);
}

void WriteLn(TextFile& f) {
  detail::Operation("WriteLn", "file", NameOf(f));
  OpenAs(f, Mode::Output, kNotOpenForOutput, kWriteLnAddress).output.append("\r\n");
}

void Close(TextFile& f) {
  detail::Operation("Close");
  TextFileData& d = Assigned(f, kCloseAddress);
  if (d.mode == Mode::Closed) detail::RunErrorAt(kNotOpen, kCloseAddress);
  CloseFile(d, kCloseAddress);
}

}  // namespace pc
