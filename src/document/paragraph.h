#pragma once
// One paragraph as layout receives it. Its arrays are shared: copying a paragraph only
// adds references, so layout may ask for the same paragraph again and again cheaply.
#include <cstdint>

#include "platform/shared_array.h"

namespace korvo {

// The per-character attribute word.
namespace attr {
constexpr uint16_t kSizeMask = 0x003F;  // signed size step, 6 bits
constexpr uint16_t kBold = 0x0040;
constexpr uint16_t kItalic = 0x0080;
constexpr uint16_t kPhonetic = 0x0100;
constexpr uint16_t kPicture = 0x0200;
constexpr uint16_t kUnderline = 0x0400;
constexpr uint16_t kColorMask = 0x3800;
constexpr int kColorShift = 11;
constexpr uint16_t kHighlight = 0x4000;
constexpr uint16_t kHyphenPoint = 0x8000;
constexpr uint16_t kFontMask = 0x03FF;  // runs that agree on these bits share one font

inline int SizeStep(uint16_t a) { return (static_cast<int>(a & kSizeMask) ^ 0x20) - 0x20; }
inline uint16_t WithSizeStep(uint16_t a, int step) {
  return static_cast<uint16_t>((a & ~kSizeMask) | (static_cast<unsigned>(step) & kSizeMask));
}
inline int ColorIndex(uint16_t a) { return (a & kColorMask) >> kColorShift; }
}  // namespace attr

// Paragraph flags.
namespace para {
constexpr uint8_t kRight = 0x01;
constexpr uint8_t kCenter = 0x02;
constexpr uint8_t kJustify = 0x04;
// Right and centre together: set flush left and never justified, a wrapped line hanging
// (verse, code).
constexpr uint8_t kRagged = kRight | kCenter;
inline bool IsRagged(uint8_t flags) { return (flags & kRagged) == kRagged; }
constexpr uint8_t kPicture = 0x40;
constexpr uint8_t kHyphenated = 0x80;
}  // namespace para

// A link (characters start .. start + length - 1 lead to target; "#id" is an anchor of the
// same document) or a picture (target names it). The target belongs to the document.
struct Reference {
  int32_t start;
  int32_t length;
  const char16_t* target;
};

struct Paragraph {
  SharedArray<char16_t> text;
  SharedArray<uint16_t> attrs;
  uint32_t length = 0;
  uint8_t flags = 0;
  uint32_t leftIndent = 0;
  uint32_t rightIndent = 0;
  uint32_t firstIndent = 0;
  SharedArray<Reference> refs;

  bool Empty() const { return length == 0; }
};

}  // namespace korvo
