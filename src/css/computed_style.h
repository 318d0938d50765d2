#pragma once
// What the style sheets finally say about one element: the values of the properties a page of
// the reader can show, inheritance done. A value type: elements that end up alike compare equal,
// which is what lets the cascade share its work between them.
//
// Units. Sizes of text are thousandths of the CSS "medium" size (16 px, 12 pt); SizeStep turns
// one into the size step of the reader's attribute word, relative to the body's size. Lengths
// (indents, margins) are in the reader's indent unit, 1/25 inch, converted as CSS does: a px is
// 1/96 inch and an em the element's font size (16 px at medium, so 1em is about 4 units); a
// percentage, which in CSS is of the page's width, is taken of a page 100 units (4 inches) wide,
// so 1% is one unit; vw, vh, vmin and vmax are percentages too.
#include <cstddef>
#include <cstdint>

namespace korvo::css {

constexpr int32_t kMediumSize = 1000;  // the font size of text nobody sized
constexpr int32_t kUnitsPerInch = 25;

// kDefault: the reader's own face, for families the sheet names but nobody can class.
enum class FontFamily : uint8_t { kDefault, kSerif, kSansSerif, kMonospace };
// kStart: nothing said, which reads left (or justified, as the reader's option says).
enum class TextAlign : uint8_t { kStart, kLeft, kRight, kCenter, kJustify };
// kPre keeps spaces and lines (pre, pre-wrap, break-spaces); kPreLine keeps only the lines.
enum class WhiteSpace : uint8_t { kNormal, kPre, kPreLine };
// Inline-block and the other boxes that sit inside a line are kInline; flex, grid, flow-root,
// run-in and the table parts other than these are kBlock.
enum class Display : uint8_t { kInline, kBlock, kListItem, kTable, kTableRow, kTableCell, kNone };
enum class VerticalAlign : uint8_t { kBaseline, kSub, kSuper };
// A counter style the reader does not draw counts in decimal, as CSS says of unknown ones; a
// string for a marker is a bullet.
enum class ListStyle : uint8_t {
  kDisc, kCircle, kSquare, kDecimal, kDecimalLeadingZero, kLowerAlpha, kUpperAlpha,
  kLowerRoman, kUpperRoman, kLowerGreek, kNone,
};
namespace decoration {
constexpr uint8_t kUnderline = 1;
constexpr uint8_t kLineThrough = 2;
}  // namespace decoration

struct ComputedStyle {
  // Inherited from the parent unless the element's own rules say otherwise.
  int32_t fontSize = kMediumSize;
  int32_t fontWeight = 400;  // 1 ... 1000; bold from 600 up
  bool italic = false;       // italic or oblique
  bool smallCaps = false;
  bool hyphens = true;       // false for "hyphens: none": no automatic hyphenation here
  FontFamily fontFamily = FontFamily::kDefault;
  TextAlign textAlign = TextAlign::kStart;
  WhiteSpace whiteSpace = WhiteSpace::kNormal;
  ListStyle listStyle = ListStyle::kDisc;
  int32_t textIndent = 0;    // first-line indent, units
  int32_t lineHeight = 0;    // thousandths of the element's font size; 0 for normal

  // The element's own, never inherited...
  Display display = Display::kInline;
  bool pageBreakBefore = false;
  int32_t marginTop = 0;     // units; space before
  int32_t marginRight = 0;
  int32_t marginBottom = 0;  // space after
  int32_t marginLeft = 0;
  int32_t paddingLeft = 0;
  // ...but these are in effect on everything inside the element: text under an underlined
  // element is underlined whatever it says itself, and text inside a superscript rides with it.
  uint8_t textDecoration = 0;  // decoration:: bits
  VerticalAlign verticalAlign = VerticalAlign::kBaseline;

  // How the cascade carries what CSS inherits as it was given: the root's size for rem, and a
  // line height given as a length rather than as a factor (thousandths of medium, else 0).
  int32_t rootFontSize = kMediumSize;
  int32_t lineHeightSize = 0;

  bool Bold() const { return fontWeight >= 600; }
  bool operator==(const ComputedStyle& other) const;
  bool operator!=(const ComputedStyle& other) const { return !(*this == other); }
  size_t Hash() const;
};

struct Declaration;

// The style of an element whose parent's is `parent` (null for the root), given the declaration
// that won the cascade for each property (`winners`, kPropertyCount of them, null where none did).
ComputedStyle ComputeStyle(const ComputedStyle* parent, const Declaration* const* winners);

// The size step for text of `fontSize` in a body of `bodyFontSize`: a step is one pixel of the
// reader's default text of 12 pixels, so 2em is 12 steps larger. Kept to -6 (half the size) ... 31.
int32_t SizeStep(int32_t fontSize, int32_t bodyFontSize);

}  // namespace korvo::css
