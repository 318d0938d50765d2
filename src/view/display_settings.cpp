/*
 * Loads the display settings and colours from the store and writes the view options back. Numbers
 * pass through Number, which takes the default from the parameter table, and several are then
 * forced into a usable range, so a damaged or empty store still gives values the page can work
 * with. Colours follow the same pattern with kColorDefaults, which gives both the setting names
 * and the fallbacks.
 */
#include "view/display_settings.h"

#include <algorithm>

#include "platform/settings.h"

namespace korvo {

namespace {

// A name that the parameter table does not know falls back to 0.
int32_t Number(const char16_t* name) {
  const ParameterDefault* fallback = FindParameterDefault(name);
  return Settings::GetInt(param::kSection, name, fallback ? fallback->number : 0);
}

constexpr int32_t kLargestFontSize = 400;
constexpr int32_t kLargestMargins = 4000;

int32_t Orientation(int32_t stored) {
  // Only exact quarter turns pass; a stored 90 or 3600 becomes 0.
  return stored == 900 || stored == 1800 || stored == 2700 ? stored : 0;
}

// A stored language that is no tag (letters, digits, '-' and '_', at most 16) reads as "en".
std::string LanguageTag(const std::u16string& stored) {
  std::string tag;
  for (char16_t c : stored) {
    const bool fits = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                      c == u'-' || c == u'_';
    // A tag that is too long is refused whole, not cut: the seventeenth character gives "en". Only
    // ASCII gets past this test, so the cast to char below loses nothing.
    if (!fits || tag.size() >= 16) return "en";
    tag += static_cast<char>(c);
  }
  return tag.empty() ? "en" : tag;
}

}  // namespace

DisplaySettings DisplaySettings::Load() {
  DisplaySettings s;
  s.orientation = Orientation(Number(param::kOrientation));
  s.margins = std::clamp(Number(param::kMargins), 0, kLargestMargins);
  s.justify = Number(param::kJustify) != 0;
  s.hyphenate = Number(param::kHyphenate) != 0;
  s.lineSpacing = ClampLineSpacing(Number(param::kLineSpacing));
  s.hyphenLanguage = LanguageTag(Settings::GetString(param::kSection, param::kHyphenLanguage, u"en"));
  s.russianPatterns = Number(param::kRussianHyphenation) != 0;
  s.fontBold = Number(param::kFontBold) != 0;
  // A damaged store must not ask for fonts no screen could show.
  s.fontSize = std::clamp(Number(param::kFontSize), 1, kLargestFontSize);
  // "Tahoma" is the last resort, for a parameter table with no entry or no text for the face.
  const ParameterDefault* face = FindParameterDefault(param::kFontFace);
  s.fontFace = Settings::GetString(param::kSection, param::kFontFace, face && face->text ? face->text : u"Tahoma");
  s.fontCleartype = Number(param::kFontCleartype) != 0;
  s.columns = NormaliseColumns(Number(param::kColumns));
  s.rotateButtons = Number(param::kRotateButtons) != 0;
  s.autoRepeatLimit = Number(param::kAutoRepeatLimit) != 0;
  s.showProgress = Number(param::kShowProgress) != 0;
  // A set of flags kept in the store as a signed number; SaveViewOptions casts it the other way.
  s.progressBar = static_cast<uint32_t>(Number(param::kProgressBar));
  s.autoScrollDelay = Number(param::kAutoScrollDelay);
  s.fontCacheSize = Number(param::kFontCacheSize);
  return s;
}

bool DisplaySettings::SaveViewOptions() const {
  // Each later call stands left of && so that one failed write does not stop the others from being
  // tried.
  bool written = Settings::SetInt(param::kSection, param::kShowProgress, showProgress ? 1 : 0);
  written = Settings::SetInt(param::kSection, param::kProgressBar, static_cast<int32_t>(progressBar)) && written;
  written = Settings::SetInt(param::kSection, param::kColumns, columns) && written;
  written = Settings::SetInt(param::kSection, param::kRotateButtons, rotateButtons ? 1 : 0) && written;
  return Settings::SetInt(param::kSection, param::kAutoRepeatLimit, autoRepeatLimit ? 1 : 0) && written;
}

ColorTable::ColorTable() {
  for (int i = 0; i < kColorCount; ++i) colors[i] = kColorDefaults[i].color;
}

ColorTable ColorTable::Load() {
  ColorTable table;
  for (int i = 0; i < kColorCount; ++i) {
    // The mask keeps the three colour bytes and clears the top one: a stored -1 becomes
    // 0x00FFFFFF.
    table.colors[i] = static_cast<ColorRef>(
                          Settings::GetInt(kColorsSection, kColorDefaults[i].name,
                                           static_cast<int32_t>(kColorDefaults[i].color))) &
                      0x00FFFFFF;
  }
  return table;
}

}  // namespace korvo
