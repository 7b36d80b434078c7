// The run-time services: stopping, the random generator, heap blocks,
// decimal text.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Halt and the run-time error unwind to the program's entry with this.
struct Halted {
  int code;
};

[[noreturn]] void Halt(int code);
// Writes "Runtime error NNN at XXXX:XXXX." and CR LF to standard output and
// ends the program with the error number as exit code.
[[noreturn]] void RunError(int code);

// Seeds the shared generator from the host's clock seed.
void Randomize();
// Uniform 0 <= r < n (0 when n is 0).
uint16_t Random(uint16_t n);

// Heap blocks. A reservation the heap can't hold ends the program with
// run-time error 203; freeing with a size other than the block's ends it with
// run-time error 204.
void* GetMem(uint16_t size);
void FreeMem(void* block, uint16_t size);
// Bytes the heap can still give (tests lower it to see error 203).
extern uint32_t HeapLimit;

// The nearest integer, halves away from zero. The game stores it in 16 bits,
// keeping the low 16 as the PC's assignment does.
int32_t Round(double x);

// Decimal text of an integer: minus sign when negative, no blanks or zeros
// in front.
std::string Str(long n);

}  // namespace pc
