// Text files as the run time keeps them: lines read by the run time's rules
// through a small buffer, appended text held back until the file is closed
// and then written in one go, or not at all.
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/cp852.h"
#include "platform/file_lock.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {

struct TextFileData {
  enum class Mode { Closed, Input, Output };

  ~TextFileData() {
    if (fd >= 0) ::close(fd);
  }

  std::string name;  // code page 852
  Mode mode = Mode::Closed;
  int fd = -1;
  // Reading.
  std::array<char, 4096> buffer;
  size_t pos = 0, len = 0;
  bool at_end = false;
  // Appending: the text still to be written, and whether Append made the file.
  std::string output;
  bool created = false;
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
constexpr off_t kCutWindow = 128;
// How often a lock that another program holds is tried again.
constexpr double kLockRetryMs = 10;

// Error numbers of the run time.
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;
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

// clang-format off
int ErrorNumber(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return kAccessDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    default: return err;
  }
  // clang-format on
}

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

std::string Reason(int err) {
  switch (err) {
    case kFileNotFound: return "no such file";
    case kAccessDenied: return "access denied (not writable, or not a regular file)";
    case kDiskFull: return "no space left on device";
    default: return std::strerror(err);
  }
}

// The run-time error report for a failed file operation, and beside it a
// line on standard error in plain words: the file's full path, what was
// being done and why, so the player knows what to fix.
[[noreturn]] void FileError(const std::string& name, int err, uint16_t address, const char* doing) {
  std::error_code error;
  const std::string path = std::filesystem::absolute(ToUtf8(name), error).string();
  std::fprintf(stderr, "%s: cannot %s: %s\n", path.c_str(), doing, Reason(err).c_str());
  detail::RunErrorAt(err, address);
}

// Ends the open file; the caller reports `err` afterwards.
void Drop(TextFileData& d) {
  if (d.fd >= 0) ::close(d.fd);
  d.fd = -1;
  d.mode = Mode::Closed;
  d.output.clear();
  d.pos = d.len = 0;
  d.at_end = false;
  d.created = false;
}

// Reads up to n bytes at offset; the number read, or -1 with errno set.
ssize_t ReadAt(int fd, off_t offset, char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// 0 when all of it was written; a write that takes fewer bytes than asked
// means the disk is full.
int WriteAt(int fd, off_t offset, const char* p, size_t n) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return ErrorNumber(errno);
  for (;;) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return ErrorNumber(errno);
    return static_cast<size_t>(put) == n ? 0 : kDiskFull;
  }
}

// Writes the appended text by the appending rule. The bytes it overwrites
// are kept first, so that a failure puts the file back exactly as it was.
// Returns 0 or the error number.
//
// The whole append - the tail's search, the cut and the write - holds the
// file's exclusive lock, which its closing gives back: a second game that
// ends at the same moment waits its turn instead of writing over this line.
// The lock is tried again every kLockRetryMs while another program holds it,
// the host keeping the display live meanwhile; a request to leave made then
// ends the run there, with nothing written.
int WriteOut(TextFileData& d) {
  if (d.output.empty()) return 0;
  for (;;) {
    const detail::FileLock lock = detail::TryLockFile(d.fd);
    if (lock == detail::FileLock::Taken) break;
    if (lock == detail::FileLock::Failed) return ErrorNumber(errno);
    std::error_code error;
    const std::string path = std::filesystem::absolute(Path(d), error).string();
    host::Host& host = detail::CurrentHost();
    host.StallUntilMs(host.NowMs() + kLockRetryMs,
                      "waiting for " + path + ", which another program has locked (nothing was written to it)");
  }
  struct stat st;
  if (::fstat(d.fd, &st) != 0) return ErrorNumber(errno);
  off_t size = st.st_size;
  // The tail searched for a Ctrl-Z, and two bytes more to see whether the
  // text before the append point ends with a line end.
  const off_t kept_from = std::max<off_t>(0, size - kCutWindow - 2);
  std::string kept(static_cast<size_t>(size - kept_from), '\0');
  const ssize_t got = ReadAt(d.fd, kept_from, kept.data(), kept.size());
  if (got < 0) return ErrorNumber(errno);
  kept.resize(static_cast<size_t>(got));
  size = kept_from + got;
  const off_t search_from = std::max<off_t>(kept_from, size - kCutWindow);
  const size_t z = kept.find(kCtrlZ, static_cast<size_t>(search_from - kept_from));
  const off_t cut = z == std::string::npos ? size : kept_from + static_cast<off_t>(z);

  // The new text starts a line of its own, even after a last line that had
  // no line end (CR, or CR LF).
  std::string text;
  if (cut > kept_from) {
    const size_t last = static_cast<size_t>(cut - 1 - kept_from);
    const bool ended = kept[last] == kCr || (kept[last] == kLf && last > 0 && kept[last - 1] == kCr);
    if (!ended) text = "\r\n";
  }
  text += d.output;

  const off_t end = cut + static_cast<off_t>(text.size());
  int err = WriteAt(d.fd, cut, text.data(), text.size());
  if (err == 0 && end < size && ::ftruncate(d.fd, end) != 0) err = ErrorNumber(errno);
  if (err != 0) {
    // Back to the old length, and the overwritten bytes back in place; both
    // stay within blocks the file already had.
    if (::ftruncate(d.fd, size) == 0) {
      const size_t from = static_cast<size_t>(cut - kept_from);
      WriteAt(d.fd, cut, kept.data() + from, kept.size() - from);
    }
  }
  return err;
}

// Ends the open file, writing out what was appended; a failure is reported
// at `address`.
void CloseFile(TextFileData& d, uint16_t address) {
  int err = 0;
  const bool writing = d.mode == Mode::Output;
  if (writing) {
    err = WriteOut(d);
    if (err != 0 && d.created) ::unlink(Path(d).c_str());
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0 && err == 0) err = ErrorNumber(errno);
  Drop(d);
  if (err != 0) FileError(d.name, err, address, writing ? "write the new line to it" : "close it");
}

// The next byte, or -1 at the file's end.
int Peek(TextFileData& d, uint16_t address) {
  if (d.pos == d.len) {
    if (d.at_end) return -1;
    ssize_t got;
    do {
      got = ::read(d.fd, d.buffer.data(), d.buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int err = ErrorNumber(errno);
      Drop(d);
      FileError(d.name, err, address, "read it");
    }
    d.pos = 0;
    d.len = static_cast<size_t>(got);
    if (got == 0) {
      d.at_end = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(d.buffer[d.pos]);
}

// Opens the file and makes sure it is a regular one: a device, a pipe or a
// folder (or a link to one) is refused as access denied before a byte is
// read or written, so an endless or blocking file cannot hang the program.
// Opening does not wait for a pipe's other end; on a regular file the flag
// that ensures it changes nothing. 0 or the error number.
int OpenRegular(TextFileData& d, int flags) {
  d.fd = ::open(Path(d).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (d.fd < 0) return ErrorNumber(errno);
  struct stat st;
  if (::fstat(d.fd, &st) != 0) return ErrorNumber(errno);
  return S_ISREG(st.st_mode) ? 0 : kAccessDenied;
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
  int err = OpenRegular(d, O_RDWR);
  if (err == kFileNotFound) {
    err = OpenRegular(d, O_RDWR | O_CREAT | O_EXCL);
    d.created = err == 0;
    // Another game that ended at the same moment made it first.
    if (err == EEXIST) err = OpenRegular(d, O_RDWR);
  }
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
  const int err = OpenRegular(d, O_RDONLY);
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
