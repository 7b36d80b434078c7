// What the player does, gathered from the window's thread and the signal
// watcher and handed to the emulated PC on the program's own thread.
//
// A request to leave that the program has not taken within two seconds
// (it is busy without waiting, or stuck) ends the process: a watchdog
// thread, started with the first request, writes one line on standard
// error and exits with the request's own code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"

namespace host::sdl {

class Inbox {
 public:
  // How long a request to leave may go untaken.
  static constexpr std::chrono::milliseconds kAnswerTime{2000};

  Inbox() = default;
  ~Inbox();
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  // Any thread.
  void Key(pc::KeyStroke key);
  // A request to leave, for `why` (the window was closed, a signal's name).
  // Untaken for kAnswerTime, it ends the process with `exit_code`. Called
  // only from threads that have the watched signals blocked, as the
  // watchdog inherits their mask.
  void Quit(const std::string& why, int exit_code);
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
  // With mutex_ held: the pending request is taken.
  void Answered();
  void Watch();

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<pc::KeyStroke> keys_;
  bool quit_ = false;
  bool clicked_ = false;
  bool quit_ever_ = false;

  // The oldest request not yet taken, and what ends the process if it stays so.
  std::condition_variable answered_;
  std::chrono::steady_clock::time_point asked_at_{};
  bool asked_ = false;
  std::string asked_why_;
  int asked_code_ = 0;
  bool closing_ = false;
  std::thread watchdog_;
};

}  // namespace host::sdl
