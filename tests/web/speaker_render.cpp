// Renders speaker changes with the platform's synthesiser, as the headless
// host renders its WAV: the browser test checks the page's sound against it.
//   speaker_render OUT.wav < changes     (first line: the end in ms; then
//                                         one "t hz" change a line)
#include <fstream>
#include <iostream>
#include <vector>

#include "host/headless/headless.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: speaker_render OUT.wav < changes\n";
    return 64;
  }
  double end_ms = 0;
  if (!(std::cin >> end_ms)) {
    std::cerr << "speaker_render: no end time on the first line\n";
    return 65;
  }
  std::vector<host::SpeakerChange> changes;
  host::SpeakerChange change{};
  while (std::cin >> change.t >> change.hz) changes.push_back(change);
  if (!std::cin.eof()) {
    std::cerr << "speaker_render: a change is not two numbers\n";
    return 65;
  }
  std::ofstream out(argv[1], std::ios::binary);
  host::WriteWav(changes, end_ms, out);
  out.close();
  if (!out) {
    std::cerr << "speaker_render: cannot write " << argv[1] << '\n';
    return 74;
  }
  return 0;
}
