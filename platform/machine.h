// Powering the emulated PC on and off around one run of the program.
#pragma once

#include <functional>

namespace host {
class Host;
}  // namespace host

namespace pc {

// The run-time entry: powers the machine on attached to `h`, runs `program`
// (the program's start-up and main block), lets Halt and the run-time errors
// unwind to here, powers off and returns the exit code.
int Run(host::Host& h, const std::function<void()>& program);

// Every platform state to its power-on value, attached to `h`.
void Boot(host::Host& h);
// The program has ended: the host gets the final text screen.
void PowerOff();

}  // namespace pc
