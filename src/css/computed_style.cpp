/*
 * Works out the style of one element from its parent's style and the declarations that won for it.
 * ComputeStyle runs in a fixed order: the parent's inherited values, then the font size, then the
 * other properties through Apply, and last the adjustments that need the finished display and font
 * size. The font size comes early because em lengths and line heights are measured against it.
 * Lengths go through Pixels to CSS pixels and from there into indent units or thousandths of
 * medium, with Rounded keeping them in range. A field added to the struct belongs in both
 * operator== and Hash.
 */
#include "css/computed_style.h"

#include <cmath>

#include "css/declaration.h"

namespace korvo::css {

namespace {

constexpr double kPxPerInch = 96;
constexpr double kMediumPx = 16;
constexpr int32_t kLargestLength = 10000;  // units: 400 inches
constexpr int32_t kLargestFontSize = 100000;  // a hundred times medium

// The range is checked before lround, whose result is unspecified for numbers a long cannot hold.
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Rounded(double value, int32_t lowest, int32_t highest) {
  if (!(value >= lowest)) return lowest;  // NaN too
  if (value > highest) return highest;
  return static_cast<int32_t>(std::lround(value));
}

// A length in CSS pixels; `em` is the font size it is relative to, in thousandths of medium.
double Pixels(const Value& value, double em, double rootEm) {
  const double n = value.number;
  switch (value.unit) {
    case Unit::kPx: return n;
    case Unit::kPt: return n * kPxPerInch / 72;
    case Unit::kPc: return n * kPxPerInch / 6;
    case Unit::kIn: return n * kPxPerInch;
    case Unit::kCm: return n * kPxPerInch / 2.54;
    case Unit::kMm: return n * kPxPerInch / 25.4;
    case Unit::kQ: return n * kPxPerInch / 101.6;
    // With em in thousandths of medium, 1.5em at 2000 is 1.5 * 2000 / 1000 * 16 = 48 px.
    case Unit::kEm: return n * em / kMediumSize * kMediumPx;
    case Unit::kRem: return n * rootEm / kMediumSize * kMediumPx;
    // Both are taken as half an em, without a look at the font: 2ex at medium is 16 px.
    case Unit::kEx:
    case Unit::kCh: return n * em / kMediumSize * kMediumPx / 2;
    // Units multiplies by 25 / 96 again, so n comes back as n units: 10 gives 38.4 px and then 10
    // units, the same as 10%.
    case Unit::kViewport: return n * kPxPerInch * 100 / kUnitsPerInch / 100;  // of a page 100 units wide
  }
  return 0;
}

// A length or a percentage in units: a percentage of a page 100 units wide.
int32_t Units(const Value& value, const ComputedStyle& style) {
  if (value.kind == ValueKind::kPercentage) return Rounded(value.number, -kLargestLength, kLargestLength);
  if (value.kind != ValueKind::kLength) return 0;
  // style.fontSize must be final by now, since em is measured against it: 2em at medium is 32 px,
  // 32 * 25 / 96 = 8.33, so 8 units. Negative lengths are kept.
  return Rounded(Pixels(value, style.fontSize, style.rootFontSize) * kUnitsPerInch / kPxPerInch, -kLargestLength,
                 kLargestLength);
}

// Em and percentages refer to the parent's size, not the element's own: 1.5em and 150% under a
// parent of 2000 both give 3000. A value that is neither a length nor a percentage keeps the
// parent's size.
int32_t FontSize(const Value& value, int32_t parentSize, int32_t rootSize) {
  double size = parentSize;
  if (value.kind == ValueKind::kPercentage) {
    size = parentSize * static_cast<double>(value.number) / 100;
  } else if (value.kind == ValueKind::kLength) {
    size = Pixels(value, parentSize, rootSize) / kMediumPx * kMediumSize;
  }
  // The floor of 1 matters later, when ComputeStyle divides a line height by the font size.
  return Rounded(size, 1, kLargestFontSize);
}

// The relative words step from the parent's weight: nested bolder climbs from 400 to 700 to 900
// and stays there, while lighter turns 700 into 400 and 400 into 100. Any other keyword gives 400.
int32_t Weight(const Value& value, int32_t parent) {
  if (value.kind == ValueKind::kNumber) return Rounded(value.number, 1, 1000);
  if (value.keyword == keyword::kBolder) return parent < 350 ? 400 : parent < 550 ? 700 : parent < 900 ? 900 : parent;
  if (value.keyword == keyword::kLighter) return parent < 100 ? parent : parent < 550 ? 100 : parent < 750 ? 400 : 700;
  return 400;
}

// The property as the parent has it, or as nobody set it.
void Inherit(Property property, const ComputedStyle& from, ComputedStyle* style) {
  // Serves for the parent's value and, with a default ComputedStyle as the source, for the initial
  // one. A property without a case here would keep what the style already has.
  switch (property) {
    case Property::kFontSize: style->fontSize = from.fontSize; break;
    case Property::kFontWeight: style->fontWeight = from.fontWeight; break;
    case Property::kFontStyle: style->italic = from.italic; break;
    case Property::kFontVariant: style->smallCaps = from.smallCaps; break;
    case Property::kFontFamily: style->fontFamily = from.fontFamily; break;
    case Property::kTextAlign: style->textAlign = from.textAlign; break;
    case Property::kTextIndent: style->textIndent = from.textIndent; break;
    // Both fields travel together, because ComputeStyle works the factor out again from the fixed
    // size for the child's own font size.
    case Property::kLineHeight:
      style->lineHeight = from.lineHeight;
      style->lineHeightSize = from.lineHeightSize;
      break;
    case Property::kWhiteSpace: style->whiteSpace = from.whiteSpace; break;
    case Property::kListStyleType: style->listStyle = from.listStyle; break;
    case Property::kHyphens: style->hyphens = from.hyphens; break;
    case Property::kDisplay: style->display = from.display; break;
    case Property::kBreakBefore: style->pageBreakBefore = from.pageBreakBefore; break;
    case Property::kMarginTop: style->marginTop = from.marginTop; break;
    case Property::kMarginRight: style->marginRight = from.marginRight; break;
    case Property::kMarginBottom: style->marginBottom = from.marginBottom; break;
    case Property::kMarginLeft: style->marginLeft = from.marginLeft; break;
    case Property::kPaddingLeft: style->paddingLeft = from.paddingLeft; break;
    case Property::kTextDecoration: style->textDecoration = from.textDecoration; break;
    case Property::kVerticalAlign: style->verticalAlign = from.verticalAlign; break;
  }
}

void Apply(Property property, const Value& value, const ComputedStyle* parent, ComputedStyle* style) {
  // The defaults of the struct double as the initial values, so changing one changes what initial
  // means here.
  static const ComputedStyle kInitial;
  const bool global = value.kind == ValueKind::kInherit || value.kind == ValueKind::kUnset ||
                      value.kind == ValueKind::kInitial;
  // What is in effect from outside stays so, whatever the element says of its own.
  if (global && (property == Property::kTextDecoration || property == Property::kVerticalAlign)) return;
  switch (value.kind) {
    case ValueKind::kInherit:
      Inherit(property, parent ? *parent : kInitial, style);
      return;
    case ValueKind::kUnset:
      // Unset acts as inherit for inherited properties and as initial for the others, and for
      // everything on the root.
      Inherit(property, parent && IsInherited(property) ? *parent : kInitial, style);
      return;
    case ValueKind::kInitial:
      Inherit(property, kInitial, style);
      return;
    default:
      break;
  }
  // The casts below take the keyword's number as it is, so the enums must keep the numbering the
  // declarations carry.
  const uint8_t word = value.keyword;
  switch (property) {
    case Property::kFontSize: break;  // done first, on its own
    case Property::kFontWeight: style->fontWeight = Weight(value, parent ? parent->fontWeight : 400); break;
    case Property::kFontStyle: style->italic = word != 0; break;
    case Property::kFontVariant: style->smallCaps = word != 0; break;
    case Property::kFontFamily: style->fontFamily = static_cast<FontFamily>(word); break;
    case Property::kTextAlign: style->textAlign = static_cast<TextAlign>(word); break;
    case Property::kTextIndent: style->textIndent = Units(value, *style); break;
    case Property::kLineHeight:
      // Both are cleared so that only the form given now counts. A keyword leaves them at 0, which
      // means normal.
      style->lineHeight = 0;
      style->lineHeightSize = 0;
      if (value.kind == ValueKind::kNumber) {
        // A plain number stays a factor that a child applies to its own size: 1.5 is kept as 1500.
        style->lineHeight = Rounded(value.number * 1000.0, 0, kLargestFontSize);
      } else if (value.kind == ValueKind::kPercentage) {
        // A percentage is fixed against this element's size and passed on as a size: 150% at 2000
        // gives 3000, and a child of size 1000 gets 3000 too.
        style->lineHeightSize = Rounded(style->fontSize * static_cast<double>(value.number) / 100, 0,
                                        kLargestFontSize);
      } else if (value.kind == ValueKind::kLength) {
        style->lineHeightSize = Rounded(Pixels(value, style->fontSize, style->rootFontSize) / kMediumPx * kMediumSize,
                                        0, kLargestFontSize);
      }
      break;
    case Property::kWhiteSpace: style->whiteSpace = static_cast<WhiteSpace>(word); break;
    case Property::kListStyleType: style->listStyle = static_cast<ListStyle>(word); break;
    case Property::kHyphens: style->hyphens = word != 0; break;
    case Property::kDisplay: style->display = static_cast<Display>(word); break;
    case Property::kBreakBefore: style->pageBreakBefore = word != 0; break;
    case Property::kMarginTop: style->marginTop = Units(value, *style); break;
    case Property::kMarginRight: style->marginRight = Units(value, *style); break;
    case Property::kMarginBottom: style->marginBottom = Units(value, *style); break;
    case Property::kMarginLeft: style->marginLeft = Units(value, *style); break;
    case Property::kPaddingLeft: style->paddingLeft = Units(value, *style); break;
    // Bits are added and never taken away, so a word of 0 leaves the outer lines in place;
    // line-through inside an underline gives 1 | 2 = 3.
    case Property::kTextDecoration: style->textDecoration |= word; break;
    case Property::kVerticalAlign: {
      const auto align = static_cast<VerticalAlign>(word);
      // Baseline does not bring inline text back from a raised or lowered parent; sub and super
      // replace what came from outside.
      if (align != VerticalAlign::kBaseline) style->verticalAlign = align;
      break;
    }
  }
}

}  // namespace

// rootFontSize and lineHeightSize count too, because they change what children make of rem and
// line heights: equal parents must give equal children for the same winners.
bool ComputedStyle::operator==(const ComputedStyle& o) const {
  return fontSize == o.fontSize && fontWeight == o.fontWeight && italic == o.italic && smallCaps == o.smallCaps &&
         hyphens == o.hyphens && fontFamily == o.fontFamily && textAlign == o.textAlign &&
         whiteSpace == o.whiteSpace && listStyle == o.listStyle && textIndent == o.textIndent &&
         lineHeight == o.lineHeight && display == o.display && pageBreakBefore == o.pageBreakBefore &&
         marginTop == o.marginTop && marginRight == o.marginRight && marginBottom == o.marginBottom &&
         marginLeft == o.marginLeft && paddingLeft == o.paddingLeft && textDecoration == o.textDecoration &&
         verticalAlign == o.verticalAlign && rootFontSize == o.rootFontSize && lineHeightSize == o.lineHeightSize;
}

// Equal styles must hash alike, so only fields that operator== compares may go in.
size_t ComputedStyle::Hash() const {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](int64_t value) { hash = (hash ^ static_cast<uint64_t>(value)) * 0x100000001b3ull; };
  mix(fontSize);
  mix(fontWeight);
  mix(italic | smallCaps << 1 | hyphens << 2 | pageBreakBefore << 3 | textDecoration << 4);
  // Each enum gets four bits; the largest, ListStyle, ends at 10. A value past 15 would overlap
  // its neighbour, which costs collisions but not correctness.
  mix(static_cast<int>(fontFamily) | static_cast<int>(textAlign) << 4 | static_cast<int>(whiteSpace) << 8 |
      static_cast<int>(listStyle) << 12 | static_cast<int>(display) << 16 | static_cast<int>(verticalAlign) << 20);
  mix(textIndent);
  mix(lineHeight);
  mix(marginTop);
  mix(marginRight);
  mix(marginBottom);
  mix(marginLeft);
  mix(paddingLeft);
  mix(rootFontSize);
  mix(lineHeightSize);
  return static_cast<size_t>(hash);
}

ComputedStyle ComputeStyle(const ComputedStyle* parent, const Declaration* const* winners) {
  ComputedStyle style;
  if (parent) {
    for (size_t i = 0; i < kPropertyCount; ++i) {
      const auto property = static_cast<Property>(i);
      if (IsInherited(property)) Inherit(property, *parent, &style);
    }
    // Needed before the font size is worked out, because a size in rem reads it.
    style.rootFontSize = parent->rootFontSize;
    style.textDecoration = parent->textDecoration;
    style.verticalAlign = parent->verticalAlign;
  }
  const int32_t parentSize = parent ? parent->fontSize : kMediumSize;
  // Inherit and unset need no branch: the size is already the parent's, or medium on the root.
  if (const Declaration* size = winners[static_cast<size_t>(Property::kFontSize)]) {
    const ValueKind kind = size->value.kind;
    if (kind == ValueKind::kInitial) {
      style.fontSize = kMediumSize;
    } else if (kind == ValueKind::kLength || kind == ValueKind::kPercentage) {
      style.fontSize = FontSize(size->value, parentSize, style.rootFontSize);
    }
  }
  // Set only after the root's own size, so rem in that size still means medium. With a font size
  // of 2rem on the root, a margin of 1rem there is 32 px.
  if (!parent) style.rootFontSize = style.fontSize;
  // Starting at 1 counts on the font size being property 0. The order of the rest is free, as each
  // reads only the font sizes and the parent.
  for (size_t i = 1; i < kPropertyCount; ++i) {
    if (winners[i]) Apply(static_cast<Property>(i), winners[i]->value, parent, &style);
  }
  // What rides on a raised or lowered line stays inside the line.
  if (style.display != Display::kInline) {
    // The winner is looked up again because style.verticalAlign may hold the parent's value by
    // now. A global word such as inherit gives baseline here.
    const Declaration* own = winners[static_cast<size_t>(Property::kVerticalAlign)];
    style.verticalAlign = own && own->value.kind == ValueKind::kKeyword ? static_cast<VerticalAlign>(own->value.keyword)
                                                                         : VerticalAlign::kBaseline;
  }
  // A line height given as a length stays that length in larger or smaller text inside.
  if (style.lineHeightSize > 0) {
    // Replaces any inherited factor: 24 px is a size of 1500, which makes 1500 at font size 1000
    // but 750 at 2000.
    style.lineHeight = Rounded(style.lineHeightSize * 1000.0 / style.fontSize, 0, kLargestFontSize);
  }
  return style;
}

int32_t SizeStep(int32_t fontSize, int32_t bodyFontSize) {
  // A body size of 0 would divide by zero below, so medium stands in.
  if (bodyFontSize <= 0) bodyFontSize = kMediumSize;
  // With a body of 1000, size 2000 gives 12, 1100 gives 1.2 and so 1, and 250 gives -9, held at
  // -6.
  return Rounded(12.0 * (fontSize - bodyFontSize) / bodyFontSize, -6, 31);
}

}  // namespace korvo::css
