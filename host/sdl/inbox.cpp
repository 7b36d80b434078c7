#include "host/sdl/inbox.h"

#include <unistd.h>

#include <cstdio>

namespace host::sdl {

Inbox::~Inbox() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  answered_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

void Inbox::Key(pc::KeyStroke key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
  }
  arrived_.notify_all();
}

void Inbox::Quit(const std::string& why, int exit_code) {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    quit_ever_ = true;
    if (!asked_) {
      asked_ = true;
      asked_at_ = std::chrono::steady_clock::now();
      asked_why_ = why;
      asked_code_ = exit_code;
    }
    if (!watchdog_.joinable()) watchdog_ = std::thread(&Inbox::Watch, this);
  }
  arrived_.notify_all();
  answered_.notify_all();
}

void Inbox::Answered() {
  asked_ = false;
  answered_.notify_all();
}

void Inbox::Watch() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (!asked_) {
      answered_.wait(lock);
      continue;
    }
    const auto asked_at = asked_at_;
    const auto deadline = asked_at + kAnswerTime;
    answered_.wait_until(lock, deadline, [&] { return closing_ || !asked_ || asked_at_ != asked_at; });
    if (closing_ || !asked_ || asked_at_ != asked_at || std::chrono::steady_clock::now() < deadline) continue;
    // The terminal gets its own colours back on a line of its own first.
    static const char kReset[] = "\x1b[0m\n";
    if (isatty(STDOUT_FILENO)) (void)!write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    std::fprintf(stderr, "peltravonix: %s, and the program did not answer within %lld s; ended with exit code %d\n",
                 asked_why_.c_str(), static_cast<long long>(kAnswerTime.count() / 1000), asked_code_);
    std::fflush(stderr);
    _exit(asked_code_);
  }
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
    if (quit) Answered();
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
  if (quit_) Answered();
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
