// What the player does, gathered from the window's thread and the signal
// watcher and handed to the emulated PC on the program's own thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/keyboard.h"

namespace host::sdl {

class Inbox {
 public:
  // Any thread.
  void Key(pc::KeyStroke key);
  void Quit();

  // The program's thread: hands the keystrokes (to pc::PressKey) and a quit
  // request (to pc::RequestQuit) that arrived; true if there was anything.
  bool Deliver();
  // The program's thread: blocks until something arrives.
  void Wait();
  // After the program's end: whether a key or a quit request arrived, which
  // goes nowhere.
  bool Discard();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<pc::KeyStroke> keys_;
  bool quit_ = false;
};

}  // namespace host::sdl
