/*
 * Holds the default settings and colours as constant tables, and the integer rules that pull a
 * number back into range. Lookup walks the settings table by name, while both file buffer rules
 * end in one shared rounding helper. Nothing here reads or writes a store or keeps changing state,
 * so the functions can be called in any order.
 */
#include "platform/parameters.h"

#include <cstring>

namespace korvo {

// The flag says which field counts: number rows leave the text null, and text rows leave the
// number at 0.
const ParameterDefault kParameterDefaults[] = {
    {param::kAllowOnlyOneInstance, true, 1, nullptr},
    {param::kFileBufSize, true, 16384, nullptr},
    {param::kFontCacheSize, true, 6, nullptr},
    {param::kNumBookmarks, true, 64, nullptr},
    {param::kRotateButtons, true, 1, nullptr},
    {param::kAutoRepeatLimit, true, 0, nullptr},
    {param::kShowProgress, true, 1, nullptr},
    {param::kProgressBar, true, 5, nullptr},
    {param::kColumns, true, 1, nullptr},
    {param::kOrientation, true, 0, nullptr},
    {param::kMargins, true, 3, nullptr},
    {param::kJustify, true, 1, nullptr},
    {param::kHyphenate, true, 0, nullptr},
    {param::kHyphenLanguage, false, 0, u"en"},
    {param::kRussianHyphenation, true, 0, nullptr},
    {param::kStylePreset, false, 0, u"Handheld"},
    {param::kFontFace, false, 0, u"Tahoma"},
    {param::kFontSize, true, 12, nullptr},
    {param::kFontBold, true, 1, nullptr},
    {param::kFontCleartype, true, 1, nullptr},
    {param::kAutoScrollDelay, true, 800000, nullptr},
    {param::kGamma, true, 2200000, nullptr},
    {param::kColorTheme, false, 0, u"Custom"},
    {param::kDayColorTheme, false, 0, u"Custom"},
    {param::kDimPictures, true, 0, nullptr},
    {param::kDefEncoding, true, -1, nullptr},
    {param::kOpenPath, false, 0, u""},
    {param::kDictionary, false, 0, u""},
    {param::kZipEncoding, false, 0, u""},
    {param::kLineSpacing, true, 100, nullptr},
};
const int kParameterDefaultCount = sizeof(kParameterDefaults) / sizeof(kParameterDefaults[0]);

const ParameterDefault* FindParameterDefault(const char16_t* name) {
  // Folds ASCII letters only, so the result does not depend on the locale.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (const ParameterDefault& p : kParameterDefaults) {
    const char16_t* a = p.name;
    const char16_t* b = name;
    while (*a && lower(*a) == lower(*b)) ++a, ++b;
    // Both strings must end together, otherwise a prefix would match: "Font" stops inside
    // "FontFace" and is refused. The name must be non-null and terminated.
    if (*a == 0 && *b == 0) return &p;
  }
  return nullptr;
}

namespace {
// Doubles from 8192 while the next step still fits: 100000 gives 65536, because 131072 is too
// large. The cap also keeps the doubling from overflowing. An argument below 8192 would still
// return 8192.
uint32_t LargestBlockNotAbove(uint32_t bytes) {
  uint32_t size = 8192;
  while (size * 2 <= bytes && size * 2 <= 1048576) size *= 2;
  return size;
}
}  // namespace

uint32_t NormaliseFileBufSize(uint32_t bytes) { return LargestBlockNotAbove(bytes < 8192 ? 8192 : bytes); }

uint32_t FileBufSizeFromKilobytes(int32_t kilobytes) {
  // Clamping while the value is still signed keeps a negative entry from turning into a huge
  // unsigned size. For example, 100 KB becomes 102400 bytes and then 65536.
  int32_t kb = kilobytes < 8 ? 8 : kilobytes > 1024 ? 1024 : kilobytes;
  return LargestBlockNotAbove(static_cast<uint32_t>(kb) * 1024);
}

int32_t NormaliseColumns(int32_t columns) { return columns >= 1 && columns <= 4 ? columns : 1; }

bool IsUsableFontCacheSize(int32_t fonts) { return fonts >= 1 && fonts <= 99; }

int32_t ClampLineSpacing(int32_t percent) {
  return percent < kLeastLineSpacing ? kLeastLineSpacing : percent > kMostLineSpacing ? kMostLineSpacing : percent;
}

// This range lies inside the 1 to 99 that IsUsableFontCacheSize accepts, so a clamped value passes
// that check.
int32_t ClampDialogFontCacheSize(int32_t fonts) { return fonts < 2 ? 2 : fonts > 32 ? 32 : fonts; }

// A row's position is its slot number, so the order must stay. Blue is the high byte: 0xC00000 is
// a blue and 0x0000FF is pure red.
const ColorDefault kColorDefaults[kColorCount] = {
    {u"Text", 0x000000},
    {u"Highlight 1", 0xC00000},
    {u"Highlight 2", 0x000081},
    {u"Highlight 3", 0xC000C0},
    {u"Highlight 4", 0x007000},
    {u"Highlight 5", 0x707000},
    {u"Highlight 6", 0x00C000},
    {u"Highlight 7", 0x808080},
    {u"Background", 0xFFFFFF},
    {u"Highlighted Background", 0xFFC010},
    {u"Gauge", 0x969696},
    {u"Section Tick", 0x000000},
    {u"Bookmark Tick", 0x0000FF},
    {u"User input color", 0x008000},
    {u"User input background", 0xC7E0CB},
    {u"Autoscroll underline", 0x000000},
};

}  // namespace korvo
