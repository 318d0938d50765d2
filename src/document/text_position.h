#pragma once
#include <algorithm>
#include <cstdint>

namespace korvo {

// A place in a book: paragraph of a part and a UTF-16 offset into it. Part 0 is the only
// part of a text or picture and the first body of a FictionBook; -1 is the dictionary.
struct TextPosition {
  int32_t paragraph = 0;
  int32_t offset = 0;
  int32_t part = 0;

  TextPosition() = default;
  TextPosition(int32_t paragraph, int32_t offset, int32_t part = 0)
      : paragraph(paragraph), offset(offset), part(part) {}

  // `n` units further on. Offsets come from stored records too, so one past the largest offset
  // is the start of the next paragraph: always later, never wrapped round to before.
  TextPosition Advanced(int32_t n) const {
    const int64_t moved = int64_t{offset} + n;
    if (moved > INT32_MAX) {
      return paragraph < INT32_MAX ? TextPosition(paragraph + 1, 0, part) : TextPosition(paragraph, INT32_MAX, part);
    }
    return TextPosition(paragraph, static_cast<int32_t>(std::max<int64_t>(moved, INT32_MIN)), part);
  }

  friend bool operator==(const TextPosition& a, const TextPosition& b) {
    return a.paragraph == b.paragraph && a.offset == b.offset && a.part == b.part;
  }
  friend bool operator!=(const TextPosition& a, const TextPosition& b) { return !(a == b); }
  friend bool operator<(const TextPosition& a, const TextPosition& b) {
    if (a.part != b.part) return a.part < b.part;
    if (a.paragraph != b.paragraph) return a.paragraph < b.paragraph;
    return a.offset < b.offset;
  }
  friend bool operator<=(const TextPosition& a, const TextPosition& b) { return !(b < a); }
  friend bool operator>(const TextPosition& a, const TextPosition& b) { return b < a; }
  friend bool operator>=(const TextPosition& a, const TextPosition& b) { return !(a < b); }
};

}  // namespace korvo
