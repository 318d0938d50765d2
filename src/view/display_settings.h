#pragma once
// What the reader view reads from the settings store when it is made: the display settings
// and the colour table, each value with its default, so an empty store gives a working page.
#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/parameters.h"

namespace korvo {

struct DisplaySettings {
  std::u16string fontFace = u"Tahoma";
  int32_t fontSize = 12;
  bool fontBold = true;
  bool fontCleartype = true;
  int32_t margins = 3;
  bool justify = true;
  bool hyphenate = false;
  int32_t lineSpacing = 100;  // per cent of the font's line height, 80 … 250
  std::string hyphenLanguage = "en";  // for books that do not tell their language
  bool russianPatterns = false;       // Russian by the patterns, not the built-in rule
  int32_t orientation = 0;  // 0, 900, 1800 or 2700
  int32_t columns = 1;      // 1 … 4
  bool rotateButtons = true;     // the arrows follow the screen rotation
  bool autoRepeatLimit = false;  // presses within 200 ms of the previous one are ignored
  bool showProgress = true;
  uint32_t progressBar = kProgressPosition | kProgressAutoscrollSpeed;
  int32_t autoScrollDelay = 800000;  // microseconds per line
  int32_t fontCacheSize = 6;  // as stored; only 1 … 99 change the cache

  // From the "Parameters" section; a missing value keeps its default.
  static DisplaySettings Load();
  // "ShowProgress", "ProgressBar", "Columns", "RotateButtons" and "AutoRepeatLimit" always
  // go out together, in this order, whichever of them changed; false when a write failed.
  bool SaveViewOptions() const;
};

// The 16 colour slots in the painter's order (kColorDefaults).
struct ColorTable {
  enum Slot {
    kText = 0,
    kBackground = 8,
    kHighlightedBackground = 9,
    kGauge = 10,
    kSectionTick = 11,
    kBookmarkTick = 12,
    kUserInputColor = 13,
    kUserInputBackground = 14,
    kAutoscrollUnderline = 15,
  };

  ColorRef colors[kColorCount];

  ColorTable();  // the defaults
  // From the "Colors" section; a missing value keeps its default.
  static ColorTable Load();
  ColorRef operator[](int slot) const { return colors[slot & (kColorCount - 1)]; }
};

}  // namespace korvo
