/*
 * Turns theme numbers into names and colours, and keeps the choice of theme in the settings store.
 * The store holds a theme by its name, so a read goes from the stored string through FromName to a
 * number, and a write goes back through Name. Nothing is cached here: the current theme is read
 * from the store at each call, so a Select shows in the next InUse. Select does the writing, and
 * ToggleNightMode goes through it.
 */
#include "view/color_themes.h"

#include "platform/parameters.h"
#include "platform/settings.h"

namespace korvo {

namespace {

// Indexed by the Theme enum, so the two must keep the same order. The store holds these strings:
// were one changed, a theme saved under the old name would read back as Custom.
const char16_t* const kNames[ColorThemes::kCount] = {u"Custom", u"Day", u"Night", u"Sepia", u"High contrast"};

// In the order of the colour table: "Text", "Highlight 1" ... "Highlight 7", "Background",
// "Highlighted Background", "Gauge", "Section Tick", "Bookmark Tick", "User input color",
// "User input background", "Autoscroll underline".
constexpr ColorRef kNightColors[kColorCount] = {
    Rgb(0xC8, 0xC4, 0xBC), Rgb(0x7C, 0xA8, 0xF0), Rgb(0xF0, 0x8C, 0x80), Rgb(0xD8, 0x96, 0xD8),
    Rgb(0x8C, 0xC8, 0x8C), Rgb(0x78, 0xC0, 0xC0), Rgb(0xA8, 0xD8, 0x78), Rgb(0x8C, 0x8C, 0x8C),
    Rgb(0x1A, 0x1A, 0x1C), Rgb(0x2C, 0x4A, 0x78), Rgb(0x5A, 0x5A, 0x5A), Rgb(0xA0, 0xA0, 0xA0),
    Rgb(0xE0, 0x5A, 0x50), Rgb(0x96, 0xDC, 0x96), Rgb(0x20, 0x3A, 0x26), Rgb(0x90, 0x90, 0x90),
};
constexpr ColorRef kSepiaColors[kColorCount] = {
    Rgb(0x5B, 0x46, 0x36), Rgb(0x2E, 0x4A, 0x86), Rgb(0x9A, 0x2A, 0x1C), Rgb(0x86, 0x32, 0x78),
    Rgb(0x3C, 0x64, 0x28), Rgb(0x2C, 0x64, 0x64), Rgb(0x5A, 0x7A, 0x1E), Rgb(0x8C, 0x7A, 0x66),
    Rgb(0xF4, 0xEC, 0xD8), Rgb(0xE0, 0xC8, 0x96), Rgb(0xA8, 0x96, 0x7E), Rgb(0x5B, 0x46, 0x36),
    Rgb(0xB0, 0x30, 0x20), Rgb(0x3C, 0x64, 0x28), Rgb(0xE6, 0xDA, 0xB8), Rgb(0x5B, 0x46, 0x36),
};
constexpr ColorRef kHighContrastColors[kColorCount] = {
    Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0xC8), Rgb(0xB4, 0x00, 0x00), Rgb(0x80, 0x00, 0x80),
    Rgb(0x00, 0x60, 0x00), Rgb(0x00, 0x50, 0x60), Rgb(0x40, 0x50, 0x00), Rgb(0x40, 0x40, 0x40),
    Rgb(0xFF, 0xFF, 0xFF), Rgb(0xFF, 0xFF, 0x00), Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0x00),
    Rgb(0xFF, 0x00, 0x00), Rgb(0x00, 0x00, 0x00), Rgb(0xFF, 0xFF, 0x00), Rgb(0x00, 0x00, 0x00),
};

int StoredTheme(const char16_t* name) {
  return ColorThemes::FromName(Settings::GetString(param::kSection, name, kNames[ColorThemes::kCustom]));
}

}  // namespace

const char16_t* ColorThemes::Name(int theme) { return kNames[theme >= 0 && theme < kCount ? theme : kCustom]; }

int ColorThemes::FromName(const std::u16string& name) {
  for (int theme = 0; theme < kCount; ++theme) {
    if (name == kNames[theme]) return theme;
  }
  return kCustom;
}

ColorTable ColorThemes::Colors(int theme) {
  if (theme == kDay) return ColorTable();  // the colours of a fresh start
  const ColorRef* colors = theme == kNight          ? kNightColors
                           : theme == kSepia        ? kSepiaColors
                           : theme == kHighContrast ? kHighContrastColors
                                                    : nullptr;
  // Custom ends up here, and so does a number outside the enum, since neither matches a theme
  // above.
  if (!colors) return ColorTable::Load();
  ColorTable table;
  for (int i = 0; i < kColorCount; ++i) table.colors[i] = colors[i];
  return table;
}

int ColorThemes::Current() { return StoredTheme(param::kColorTheme); }

ColorTable ColorThemes::InUse() { return Colors(Current()); }

int ColorThemes::DayTheme() {
  const int theme = StoredTheme(param::kDayColorTheme);
  // A stored Night counts as Custom; otherwise leaving night mode would select Night again and
  // change nothing.
  return theme == kNight ? kCustom : theme;
}

bool ColorThemes::Select(int theme) {
  if (theme < 0 || theme >= kCount) theme = kCustom;
  const int current = Current();
  bool written = true;
  // The day set is remembered only on the way in from another set. Going from Sepia to Night
  // stores "Sepia" and then "Night"; choosing Night once more writes neither, so Sepia stays
  // remembered.
  if (theme == kNight && current != kNight) {
    written = Settings::SetString(param::kSection, param::kDayColorTheme, Name(current));
  }
  // The write stands left of && so that it is tried even when the first one failed.
  if (theme != current) written = Settings::SetString(param::kSection, param::kColorTheme, Name(theme)) && written;
  return written;
}

bool ColorThemes::ToggleNightMode() { return Select(NightMode() ? DayTheme() : kNight); }

bool ColorThemes::DimPictures() {
  return NightMode() && Settings::GetInt(param::kSection, param::kDimPictures, 0) != 0;
}

}  // namespace korvo
