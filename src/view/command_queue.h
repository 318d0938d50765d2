#pragma once
// The program's pending commands: keys, buttons, double taps and a few deferred commands
// wait here and are carried out one per idle turn of the event loop, so a slow page never
// piles up key repeats.
#include <cstdint>
#include <deque>

namespace korvo {

class CommandQueue {
 public:
  void Push(uint32_t command) { pending_.push_back(command); }
  // The oldest waiting command; false when none waits.
  bool Pop(uint32_t* command) {
    if (pending_.empty()) return false;
    *command = pending_.front();
    pending_.pop_front();
    return true;
  }
  // The most recently queued command that still waits.
  bool Last(uint32_t* command) const {
    if (pending_.empty()) return false;
    *command = pending_.back();
    return true;
  }
  bool Empty() const { return pending_.empty(); }
  size_t Size() const { return pending_.size(); }
  void Clear() { pending_.clear(); }

 private:
  std::deque<uint32_t> pending_;
};

}  // namespace korvo
