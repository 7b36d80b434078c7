// The run-time services: stopping, the run-time error report, the random
// generator, heap blocks and decimal text.
#include "platform/system.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {

uint32_t HeapLimit = 0;

namespace {

constexpr uint32_t kHeapBytes = 200000;

// The generator: a 64-bit linear congruential sequence whose high half is
// the output word, reduced to 0..n-1 by taking the high 32 bits of word * n
// (an even spread with no division).
constexpr uint64_t kMultiplier = 0x5851F42D4C957F2DULL;
constexpr uint64_t kIncrement = 0x14057B7EF767814FULL;
uint64_t g_random_state = 0;

std::map<const void*, std::pair<std::unique_ptr<uint8_t[]>, uint16_t>> g_blocks;

// Where the report says the failing operation stands.
constexpr uint16_t kGetMemAddress = 0x0001;
constexpr uint16_t kFreeMemAddress = 0x0002;

}  // namespace

void Halt(int code) {
  detail::Operation("Halt", "n", code);
  throw Halted{code};
}

void RunError(int code) { detail::RunErrorAt(code, 0); }

void Randomize() {
  const uint32_t seed = detail::SeedTaken(detail::CurrentHost().ClockSeed());
  g_random_state = seed;
  detail::Operation("Randomize", "result", seed);
}

uint16_t Random(uint16_t n) {
  g_random_state = g_random_state * kMultiplier + kIncrement;
  const auto word = static_cast<uint32_t>(g_random_state >> 32);
  const auto r = static_cast<uint16_t>((static_cast<uint64_t>(word) * n) >> 32);
  detail::Operation("Random", "n", n, "result", r);
  return r;
}

void* GetMem(uint16_t size) {
  detail::Operation("GetMem", "n", size);
  if (size > HeapLimit) detail::RunErrorAt(203, kGetMemAddress);
  HeapLimit -= size;
  // A block of no bytes still gets an address of its own, so it can be freed.
  auto bytes = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
  void* block = bytes.get();
  g_blocks[block] = {std::move(bytes), size};
  return block;
}

void FreeMem(void* block, uint16_t size) {
  detail::Operation("FreeMem", "n", size);
  const auto it = g_blocks.find(block);
  if (it == g_blocks.end() || it->second.second != size) detail::RunErrorAt(204, kFreeMemAddress);
  g_blocks.erase(it);
  HeapLimit += size;
}

int32_t Round(double x) { return static_cast<int32_t>(std::lround(x)); }

std::string Str(long n) {
  std::string s = std::to_string(n);
  detail::Operation("Str", "n", n, "result", s);
  return s;
}

namespace detail {

void ResetSystem() {
  HeapLimit = kHeapBytes;
  g_blocks.clear();
  g_random_state = 0;
}

// The report goes to the console like any other output, so while graphics
// are shown through the BIOS path it is painted over the picture; the host
// also gets it as a line of standard output then, since the picture stays on
// the display. Otherwise it stands on the text screen, which the host prints.
void RunErrorAt(int code, uint16_t address) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.", code, address);
  detail::Operation("RunError", "n", code);
  Write(line);
  WriteLn();
  if (GraphicsOpen() && !DirectVideo) SetStdoutLine(line);
  throw Halted{code};
}

}  // namespace detail
}  // namespace pc
