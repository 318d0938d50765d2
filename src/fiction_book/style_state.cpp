/*
 * Tracks the text attributes, indents and alignment in force while elements nest. ApplyStyle saves
 * the current values on a fixed stack and then lays the element's style over them, so an inner
 * element starts from what the outer one set. Pop brings the saved values back.
 */
#include "fiction_book/style_state.h"

#include "document/paragraph.h"

namespace korvo {

namespace {

// A negative indent is relative to the one in force; zero or more replaces it.
void ApplyIndent(int32_t& indent, int32_t value) {
  if (value == kInherit) return;
  if (value < 0) {
    // Subtracting a negative value widens the indent: 10 in force and -5 in the style give 15.
    const int64_t sum = static_cast<int64_t>(indent) - value;  // saturates: nesting has no bound
    indent = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  } else {
    indent = value;
  }
}

inline uint16_t SetBit(uint16_t word, uint16_t bit, uint8_t value) {
  return static_cast<uint16_t>((value & 1) ? word | bit : word & ~bit);
}

}  // namespace

void StyleState::Push() {
  if (depth_ >= kMaxDepth) return;
  stack_[depth_++] = Saved{attrs, leftIndent, rightIndent, firstIndent, align};
}

void StyleState::Pop() {
  if (depth_ <= 0) return;
  const Saved& s = stack_[--depth_];
  attrs = s.attrs;
  leftIndent = s.leftIndent;
  rightIndent = s.rightIndent;
  firstIndent = s.firstIndent;
  align = s.align;
}

void StyleState::ApplyStyle(const ElementStyle& style) {
  Push();
  if (style.sizeDelta != kInherit) {
    // The step replaces the outer one and is not added to it; a negative step keeps the low bits
    // of its two's complement, as many as the mask holds.
    attrs = static_cast<uint16_t>((attrs & ~attr::kSizeMask) | (static_cast<uint8_t>(style.sizeDelta) & attr::kSizeMask));
  }
  if (style.bold != kInherit) attrs = SetBit(attrs, attr::kBold, style.bold);
  if (style.italic != kInherit) attrs = SetBit(attrs, attr::kItalic, style.italic);
  if (style.underline != kInherit) attrs = SetBit(attrs, attr::kUnderline, style.underline);
  if (style.colour != kInherit) {
    attrs = static_cast<uint16_t>((attrs & ~attr::kColorMask) | ((style.colour & 7) << attr::kColorShift));
  }
  if (style.align != kInherit) align = style.align;
  ApplyIndent(leftIndent, style.leftIndent);
  ApplyIndent(rightIndent, style.rightIndent);
  ApplyIndent(firstIndent, style.firstIndent);
}

}  // namespace korvo
