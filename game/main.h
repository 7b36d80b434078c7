// The program's entry, its outer loop and its two ways out.
#pragma once

#include <cstdint>

namespace host {
class Host;
}

// Runs the whole program on `h` and returns its exit code.
int RunProgram(host::Host& h);

void OpenGraphics();
void MainMenu();
[[noreturn]] void QuitToDos();
