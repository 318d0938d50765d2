#pragma once
// One "property: value" of a style sheet, read into the properties the cascade computes. A
// shorthand (margin, padding, font, list-style, text-decoration) becomes the longhands it sets;
// the vendor spellings of hyphens count as hyphens. A property nobody computes, and a value
// that is not valid for its property, give nothing, as CSS drops an invalid declaration.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "css/computed_style.h"
#include "css/css_tokenizer.h"

namespace korvo::css {

enum class Property : uint8_t {
  kFontSize,  // first: the lengths of the others are in the element's own font size
  kFontWeight,
  kFontStyle,
  kFontVariant,
  kFontFamily,
  kTextAlign,
  kTextIndent,
  kLineHeight,
  kWhiteSpace,
  kListStyleType,
  kHyphens,
  kDisplay,
  kBreakBefore,
  kMarginTop,
  kMarginRight,
  kMarginBottom,
  kMarginLeft,
  kPaddingLeft,
  kTextDecoration,
  kVerticalAlign,
};
constexpr size_t kPropertyCount = static_cast<size_t>(Property::kVerticalAlign) + 1;
bool IsInherited(Property property);

enum class ValueKind : uint8_t {
  kKeyword,     // `keyword` holds the property's own value: a Display, a ListStyle, a weight rule...
  kLength,      // `number` in `unit`
  kPercentage,  // `number` percent
  kNumber,      // `number` without a unit
  kInherit,
  kInitial,
  kUnset,       // also "revert": there is no sheet of the reader's own below the book's to go back to
};

enum class Unit : uint8_t { kPx, kPt, kPc, kIn, kCm, kMm, kQ, kEm, kRem, kEx, kCh, kViewport };

// The keywords of properties whose values are not one of the enums of computed_style.h.
namespace keyword {
constexpr uint8_t kBolder = 1;  // font-weight
constexpr uint8_t kLighter = 2;
constexpr uint8_t kNormal = 0;  // line-height
constexpr uint8_t kAuto = 0;    // margins: no page width to share out, so nothing
}  // namespace keyword

struct Value {
  ValueKind kind = ValueKind::kKeyword;
  Unit unit = Unit::kPx;
  uint8_t keyword = 0;
  float number = 0;
};

struct Declaration {
  Property property;
  bool important;
  Value value;
};

// Reads the declaration `name` with the tokens of its value (whitespace and "!important"
// already taken off) and appends the longhands it sets to `out`; false when it sets nothing.
bool ReadDeclaration(std::string_view name, const Token* value, size_t count, bool important,
                     std::vector<Declaration>* out);

}  // namespace korvo::css
