// Power on, power off, and the glue every platform module uses: the attached
// host, publishing the screen at a wait, the operations counted and traced,
// and the quit request.
#include "platform/machine.h"

#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace pc {
namespace {

std::string g_stdout_line;

}  // namespace

int Run(host::Host& h, const std::function<void()>& program) {
  Boot(h);
  int code = 0;
  try {
    program();
  } catch (const Halted& halt) {
    code = halt.code;
  }
  PowerOff();
  return code;
}

void Boot(host::Host& h) {
  detail::g_host = &h;
  detail::g_operation_count = 0;
  g_stdout_line.clear();
  detail::ResetGraph();
  detail::ResetConsole();
  detail::ResetWaits();
  detail::ResetKeyboard();
  detail::ResetSystem();
  detail::StartRun();
}

// A program that stops with graphics open (a run-time error) leaves its
// last picture on the display, the report painted over it; it reaches the
// host here, since no wait published it. The text screen goes with End.
void PowerOff() {
  if (detail::g_host == nullptr) return;
  if (GraphicsOpen()) detail::Publish();
  detail::EndRun();
  detail::g_host->End(CurrentTextScreen(), g_stdout_line);
  detail::g_host = nullptr;
}

namespace detail {

host::Host* g_host = nullptr;
uint64_t g_operation_count = 0;

void Publish() {
  if (GraphicsOpen()) {
    g_host->ShowPicture(Pixels(), CurrentDrawingState().background, TakePictureChange());
  } else {
    g_host->ShowText(CurrentTextScreen());
  }
}

// Once graphics are closed the program is on its way out anyway, so a late
// request is not acted on; a request is acted on once.
void CheckQuit() {
  if (QuitPending() && GraphicsOpen()) {
    QuitDelivered();
    throw QuitSignal{};
  }
}

void SetStdoutLine(const std::string& line) { g_stdout_line = line; }

}  // namespace detail
}  // namespace pc
