// Standard output on Windows: the console's size and its terminal sequences,
// UTF-16 to a console and the bytes as they are to a file or a pipe.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/terminal.h"
#include "platform/file.h"
#include "platform/utf8.h"

namespace host {
namespace {

HANDLE g_console_output = nullptr;  // standard output's console, its mode changed
DWORD g_saved_mode = 0;

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

void RestoreConsoleMode() { SetConsoleMode(g_console_output, g_saved_mode); }

// One of the standard streams, now that its console is gone, to nowhere.
void ToNowhere(FILE* stream, DWORD which) {
  if (!IsConsole(GetStdHandle(which))) return;
  if (std::freopen("NUL", "wb", stream) != nullptr) {
    SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
  }
}

int Failure(std::string& why) {
  const DWORD error = GetLastError();
  why = pc::SystemErrorText(static_cast<int>(error));
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? 101 : static_cast<int>(error);
}

}  // namespace

void SetUpStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Started from a console, the program shares it with the shell it was
  // started from; started from the desktop, the system made one for it
  // alone, which would stand beside the window to the end.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1 && FreeConsole()) {
    ToNowhere(stdout, STD_OUTPUT_HANDLE);
    ToNowhere(stderr, STD_ERROR_HANDLE);
  }
}

// Terminal sequences are on while the program runs, and the console's mode
// is put back as it was at the program's end.
bool StdoutTerminal(int& columns, int& rows) {
  columns = rows = 0;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return false;
  if (!SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  if (g_console_output == nullptr) {
    g_console_output = out;
    g_saved_mode = mode;
    std::atexit(RestoreConsoleMode);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(out, &info)) {
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  return true;
}

// A console takes characters, whatever its code page; anything else the
// bytes. With no standard output at all, the text goes nowhere.
int WriteStdout(const std::string& bytes, std::string& why) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return 0;
  if (IsConsole(out)) {
    const std::u16string text = pc::ToUtf16(bytes);
    for (size_t done = 0; done < text.size();) {
      DWORD put = 0;
      const auto ask = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(out, text.data() + done, ask, &put, nullptr)) return Failure(why);
      if (put == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return Failure(why);
      }
      done += put;
    }
    return 0;
  }
  for (size_t done = 0; done < bytes.size();) {
    DWORD put = 0;
    const auto ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(out, bytes.data() + done, ask, &put, nullptr)) return Failure(why);
    if (put == 0) {
      SetLastError(ERROR_DISK_FULL);
      return Failure(why);
    }
    done += put;
  }
  return 0;
}

}  // namespace host
