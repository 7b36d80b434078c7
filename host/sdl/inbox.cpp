#include "host/sdl/inbox.h"

namespace host::sdl {

void Inbox::Key(pc::KeyStroke key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
  }
  arrived_.notify_all();
}

void Inbox::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    quit_ever_ = true;
  }
  arrived_.notify_all();
}

void Inbox::Click() {
  {
    std::lock_guard lock(mutex_);
    clicked_ = true;
  }
  arrived_.notify_all();
}

bool Inbox::Deliver() {
  std::vector<pc::KeyStroke> keys;
  bool quit;
  {
    std::lock_guard lock(mutex_);
    keys.swap(keys_);
    quit = quit_;
    quit_ = false;
    clicked_ = false;  // clicks mean nothing to the program
  }
  // The PC's buffer keeps the first 15 and drops the rest, as when keys come
  // faster than the program reads them.
  for (const pc::KeyStroke& key : keys) pc::PressKey(key);
  if (quit) pc::RequestQuit();
  return !keys.empty() || quit;
}

void Inbox::Wait() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !keys_.empty() || quit_ || clicked_; });
}

void Inbox::WaitFor(double ms) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                    [this] { return !keys_.empty() || quit_ || clicked_; });
}

}  // namespace host::sdl

namespace host::sdl {

bool Inbox::Discard() {
  std::lock_guard lock(mutex_);
  const bool any = !keys_.empty() || quit_ || clicked_;
  keys_.clear();
  quit_ = false;
  clicked_ = false;
  return any;
}

bool Inbox::QuitEverRequested() {
  std::lock_guard lock(mutex_);
  return quit_ever_;
}

}  // namespace host::sdl
