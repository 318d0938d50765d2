#pragma once
// Where the reader has been: the page tops left by jumps (section steps, searches, links,
// go-to), oldest first and at most 100, with a cursor for going back and forward again.
// Each step back or forward leaves in its entry the top of the page it left, so the other
// direction returns exactly there.
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "document/text_position.h"

namespace korvo {

class History {
 public:
  static constexpr size_t kLimit = 100;

  History() = default;
  History(const History&) = delete;  // the cursor points into its own list
  History& operator=(const History&) = delete;

  void Clear();
  // Before a jump from the page whose top is given: what lies after the cursor is forgotten.
  void Push(const TextPosition& top);
  bool CanBack() const { return !entries_.empty() && cursor_ != entries_.begin(); }
  bool CanForward() const { return cursor_ != entries_.end(); }
  // The place to go to from the page whose top is `current`; false when there is none.
  bool Back(const TextPosition& current, TextPosition* target);
  bool Forward(const TextPosition& current, TextPosition* target);
  // Steps back like Back until a place outside the dictionary (part -1) is reached or the
  // oldest entry has been passed; false when there was no entry to step to.
  bool BackOutOfDictionary(const TextPosition& current, TextPosition* target);
  // The newest place before the cursor that lies outside the dictionary.
  bool LastOutsideDictionary(TextPosition* position) const;
  // Every place in the dictionary is forgotten (another dictionary became current).
  void ForgetDictionary();

  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  std::vector<TextPosition> Entries() const { return {entries_.begin(), entries_.end()}; }
  // The index of the cursor's entry; -1 when the reader is at the newest place.
  int32_t CursorIndex() const;

 private:
  using Entry = std::list<TextPosition>::iterator;

  std::list<TextPosition> entries_;
  Entry cursor_ = entries_.end();  // end(): none
};

}  // namespace korvo
