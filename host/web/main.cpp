// The game in a browser tab: the edition comes from the build, the rest from
// the page that loads it.
#include <emscripten.h>

#include "game/main.h"
#include "host/web/web_host.h"

// clang-format off
EM_JS(void, web_exit, (int code), { Module.host.exit(code); });
// clang-format on

int main() {
  host::web::WebHost host;
  web_exit(RunProgram(host));
  return 0;
}
