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
  // A click in the window: it ends the wait at the program's end (Discard),
  // nothing else.
  void Click();

  // The program's thread: hands the keystrokes (to pc::PressKey) and a quit
  // request (to pc::RequestQuit) that arrived; true if there was anything.
  bool Deliver();
  // The program's thread: blocks until something arrives.
  void Wait();
  // The same, for at most `ms` milliseconds.
  void WaitFor(double ms);
  // After the program's end: whether a key, a click or a quit request
  // arrived, which goes nowhere.
  bool Discard();
  // A quit request has arrived at some time (the window closed, a signal).
  bool QuitEverRequested();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<pc::KeyStroke> keys_;
  bool quit_ = false;
  bool clicked_ = false;
  bool quit_ever_ = false;
};

}  // namespace host::sdl
