/*
 * Keeps the visited page tops in a list with a cursor, which stands at the end when there is
 * nothing to go forward to. Back and Forward swap the caller's current top with the entry they
 * reach.
 */
#include "view/history.h"

#include <iterator>

namespace korvo {

void History::Clear() {
  entries_.clear();
  cursor_ = entries_.end();
}

void History::Push(const TextPosition& top) {
  // The cursor's own entry goes too, not just those after it.
  entries_.erase(cursor_, entries_.end());
  entries_.push_back(top);
  if (entries_.size() > kLimit) entries_.pop_front();
  cursor_ = entries_.end();
}

bool History::Back(const TextPosition& current, TextPosition* target) {
  if (!CanBack()) return false;
  --cursor_;
  *target = *cursor_;
  *cursor_ = current;
  return true;
}

bool History::Forward(const TextPosition& current, TextPosition* target) {
  if (!CanForward()) return false;
  *target = *cursor_;
  *cursor_ = current;
  ++cursor_;
  return true;
}

// Each place passed becomes the top left by the next step, so Forward later retraces them in
// order.
bool History::BackOutOfDictionary(const TextPosition& current, TextPosition* target) {
  TextPosition left = current;
  bool stepped = false;
  while (Back(left, target)) {
    stepped = true;
    if (target->part != -1) return true;
    left = *target;
  }
  return stepped;
}

bool History::LastOutsideDictionary(TextPosition* position) const {
  for (auto it = std::make_reverse_iterator(cursor_); it != entries_.rend(); ++it) {
    if (it->part != -1) {
      *position = *it;
      return true;
    }
  }
  return false;
}

void History::ForgetDictionary() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->part < 0) {
      // Erasing invalidates iterators to that entry, so the cursor must step off it first.
      if (it == cursor_) ++cursor_;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

int32_t History::CursorIndex() const {
  if (cursor_ == entries_.end()) return -1;
  return static_cast<int32_t>(std::distance(entries_.begin(), std::list<TextPosition>::const_iterator(cursor_)));
}

}  // namespace korvo
