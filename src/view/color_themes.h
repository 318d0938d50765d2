#pragma once
// The colour themes: ready-made sets of the sixteen colours (Day, Night, Sepia, High contrast)
// beside the user's own set, "Custom", which the "Colors" section holds and no theme ever
// overwrites. "ColorTheme" names the set in use; night mode is the Night theme, and
// "DayColorTheme" remembers the set it goes back to.
#include <cstdint>
#include <string>

#include "view/display_settings.h"

namespace korvo {

class ColorThemes {
 public:
  enum Theme { kCustom = 0, kDay, kNight, kSepia, kHighContrast };
  static constexpr int kCount = 5;

  // "Custom", "Day", "Night", "Sepia", "High contrast": the names stored and shown.
  static const char16_t* Name(int theme);
  // The theme of a stored name; Custom for any name that is no theme's.
  static int FromName(const std::u16string& name);
  // The sixteen colours of a theme; Custom gives the user's own set from "Colors".
  static ColorTable Colors(int theme);

  // The set in use, and the colours it gives.
  static int Current();
  static ColorTable InUse();
  // The day set night mode returns to: never Night.
  static int DayTheme();
  // Makes `theme` the set in use; going to Night from a day set remembers that set. False when
  // a write failed.
  static bool Select(int theme);

  static bool NightMode() { return Current() == kNight; }
  // Night mode on (the day set is remembered) or off (back to the remembered day set).
  static bool ToggleNightMode();
  // Pictures are dimmed only at night, and only when "DimPictures" asks for it.
  static bool DimPictures();
};

}  // namespace korvo
