// Power on, power off, and the glue every platform module uses: the attached
// host, publishing the screen at a wait, the trace and the quit request.
#include "platform/machine.h"

#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace pc {
namespace {

host::Host* g_host = nullptr;
std::string g_stdout_line;
uint64_t g_calls = 0;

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
  g_host = &h;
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
  if (g_host == nullptr) return;
  if (GraphicsOpen()) detail::Publish();
  detail::EndRun();
  g_host->End(CurrentTextScreen(), g_stdout_line);
  g_host = nullptr;
}

namespace detail {

host::Host& CurrentHost() { return *g_host; }

void Publish() {
  if (GraphicsOpen()) {
    g_host->ShowPicture(Pixels(), CurrentDrawingState().background, TakePictureChange());
  } else {
    g_host->ShowText(CurrentTextScreen());
  }
}

bool Tracing() {
  ++g_calls;
  return g_host != nullptr && g_host->Tracing();
}

uint64_t Calls() { return g_calls; }

void Trace(TraceRecord call) {
  call.t_ms = g_host->NowMs();
  g_host->Trace(call);
}

void Trace(const char* op, TraceFields fields) { TraceAt(g_host->NowMs(), op, fields); }

void TraceAt(double start_ms, const char* op, TraceFields fields) {
  TraceRecord call{start_ms, op, {}};
  call.fields.reserve(fields.size());
  for (const auto& [name, value] : fields) call.fields.emplace_back(name, value);
  g_host->Trace(call);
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
