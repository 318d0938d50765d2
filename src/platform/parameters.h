#pragma once
// The values of the "Parameters" and "Colors" sections: names, defaults and the rules that
// bring a stored value back into range. Every value has a default, so an empty store
// gives a working reader.
#include <cstdint>

namespace korvo {

namespace param {
constexpr char16_t kSection[] = u"Parameters";
constexpr char16_t kAllowOnlyOneInstance[] = u"AllowOnlyOneInstance";
constexpr char16_t kFileBufSize[] = u"FileBufSize";
constexpr char16_t kFontCacheSize[] = u"FontCacheSize";
constexpr char16_t kNumBookmarks[] = u"NumBookmarks";
constexpr char16_t kRotateButtons[] = u"RotateButtons";
constexpr char16_t kAutoRepeatLimit[] = u"AutoRepeatLimit";
constexpr char16_t kShowProgress[] = u"ShowProgress";
constexpr char16_t kProgressBar[] = u"ProgressBar";
constexpr char16_t kColumns[] = u"Columns";
constexpr char16_t kOrientation[] = u"Orientation";
constexpr char16_t kMargins[] = u"Margins";
constexpr char16_t kJustify[] = u"Justify";
constexpr char16_t kHyphenate[] = u"Hyphenate";
// The language hyphenated in when a book does not tell its own (a tag: "en", "de", "pt-BR").
constexpr char16_t kHyphenLanguage[] = u"HyphenLanguage";
// Russian: 0 = the built-in rule for Cyrillic, 1 = the hyphenation patterns.
constexpr char16_t kRussianHyphenation[] = u"RussianHyphenation";
// The look of FictionBook elements the user's "Styles" apply on top of: "Handheld" or "Desktop".
constexpr char16_t kStylePreset[] = u"StylePreset";
constexpr char16_t kFontFace[] = u"FontFace";
constexpr char16_t kFontSize[] = u"FontSize";
constexpr char16_t kFontBold[] = u"FontBold";
constexpr char16_t kFontCleartype[] = u"FontCleartype";
constexpr char16_t kAutoScrollDelay[] = u"AutoScrollDelay";
constexpr char16_t kGamma[] = u"Gamma";
constexpr char16_t kColorTheme[] = u"ColorTheme";        // the colour set in use: "Custom" or a theme's name
constexpr char16_t kDayColorTheme[] = u"DayColorTheme";  // the set night mode goes back to
constexpr char16_t kDimPictures[] = u"DimPictures";      // pictures dimmed while the night theme is shown
constexpr char16_t kDefEncoding[] = u"DefEncoding";
constexpr char16_t kOpenPath[] = u"OpenPath";
constexpr char16_t kDictionary[] = u"Dictionary";
constexpr char16_t kZipEncoding[] = u"ZipEncoding";
constexpr char16_t kLineSpacing[] = u"LineSpacing";
}  // namespace param

struct ParameterDefault {
  const char16_t* name;
  bool isNumber;
  int32_t number;
  const char16_t* text;
};

// Every "Parameters" value with its type and default, in the order of the settings table.
extern const ParameterDefault kParameterDefaults[];
extern const int kParameterDefaultCount;
const ParameterDefault* FindParameterDefault(const char16_t* name);

// "ProgressBar" bits: which items the status bar shows.
enum ProgressBarItem : uint32_t {
  kProgressPosition = 0x01,
  kProgressTime = 0x02,
  kProgressAutoscrollSpeed = 0x04,
  kProgressBattery = 0x08,
  kProgressDocumentLength = 0x10,
  kProgressChapterTitle = 0x20,
  kProgressPercent = 0x40,  // the position as a per cent of the part, not in 2048-character steps
};

// "FileBufSize" at start: at least 8192, at most 1048576, rounded down to a power of two.
uint32_t NormaliseFileBufSize(uint32_t bytes);
// The options dialog's file buffer in KB: max(8, min(KB, 1024)) KB rounded down to a power of two.
uint32_t FileBufSizeFromKilobytes(int32_t kilobytes);
// "Columns" outside 1..4 reads as 1.
int32_t NormaliseColumns(int32_t columns);
// "FontCacheSize" read outside 1..99 leaves the cache as it is (false); the dialog clamps to 2..32.
bool IsUsableFontCacheSize(int32_t fonts);
// "LineSpacing", per cent of the font's line height, brought into 80..250.
constexpr int32_t kLeastLineSpacing = 80;
constexpr int32_t kMostLineSpacing = 250;
int32_t ClampLineSpacing(int32_t percent);
int32_t ClampDialogFontCacheSize(int32_t fonts);

// The colour table: 16 named slots (colour references 0x00BBGGRR) in the painter's order.
constexpr int kColorCount = 16;
constexpr char16_t kColorsSection[] = u"Colors";
struct ColorDefault {
  const char16_t* name;
  uint32_t color;
};
extern const ColorDefault kColorDefaults[kColorCount];

}  // namespace korvo
