#include "host/failing_writes.h"

namespace host {

// Windows sends no signal for either: a write to a closed pipe or past a
// quota fails with its error already.
void LetWritesFail() {}

}  // namespace host
