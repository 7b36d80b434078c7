/*
 * Sets two signals to ignored for the whole process; programs it later execs inherit this.
 */
#include "host/failing_writes.h"

#include <csignal>

namespace host {

void LetWritesFail() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host
