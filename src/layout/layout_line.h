#pragma once
// One laid-out line of a page. Its three arrays are shared buffers, so a line moves between
// line arrays without copying characters.
#include <cstdint>
#include <string>
#include <vector>

#include "document/text_position.h"
#include "platform/shared_array.h"

namespace korvo {

namespace lineflag {
constexpr uint32_t kFirst = 0x1;    // first line of its paragraph
constexpr uint32_t kLast = 0x2;     // last line of its paragraph
constexpr uint32_t kPlain = 0x4;    // every attribute word is 0
constexpr uint32_t kPicture = 0x8;  // a slice of a picture paragraph
// Taller than a whole column: it stands alone at the top of a column and is drawn clipped to
// the height it was given there.
constexpr uint32_t kClipped = 0x10;
}  // namespace lineflag

struct LayoutLine {
  SharedArray<char16_t> text;  // with an added "-" after a hyphenation break
  SharedArray<uint16_t> attrs;
  SharedArray<int32_t> widths;  // advance of each character, justification included
  TextPosition start;
  uint32_t flags = lineflag::kFirst | lineflag::kLast | lineflag::kPlain;
  int32_t x = 0;       // from the column's text edge to the first character
  int32_t height = 1;
  int32_t ascent = 0;  // a picture slice keeps here the width limit its picture was asked with
  int32_t length = 0;  // paragraph characters covered; an added hyphen does not count
  std::u16string picture;  // picture slices: the picture's name
  int32_t sliceTop = 0;          // picture slices: the first picture row shown
  int32_t pictureMaxHeight = 0;  // picture slices: the height limit the picture was asked with

  int32_t Size() const { return static_cast<int32_t>(text.Count()); }
  bool IsPictureSlice() const { return (flags & lineflag::kPicture) != 0; }
  // The sum of the advances of the first n characters.
  int32_t Advance(int32_t n) const {
    int32_t sum = 0;
    const int32_t size = static_cast<int32_t>(widths.Count());
    for (int32_t i = 0; i < n && i < size; ++i) sum += widths[i];
    return sum;
  }
};

using LineArray = std::vector<LayoutLine>;

}  // namespace korvo
