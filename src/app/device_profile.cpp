#include "app/device_profile.h"

#include <algorithm>
#include <cmath>

#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace korvo {

const char16_t kFrameRectName[] = u"FrameRect";

namespace {

// Serif faces for long reading, best first; fontconfig's own names.
const char16_t* const kSerifFaces[] = {u"DejaVu Serif",   u"Noto Serif",    u"Liberation Serif",
                                       u"Source Serif 4", u"Gentium Book Plus", u"FreeSerif",
                                       u"Nimbus Roman",   u"Georgia",       u"Times New Roman"};

constexpr double kBodyPoints = 11;
constexpr double kPageShare = 0.85;  // of the available height
constexpr double kMarginShare = 0.05;  // of the page width, at each side
constexpr int32_t kLongestLine = 75;   // characters
// A single column that would have to waste more than this many characters' room on margins
// becomes two, when each of them still holds a line of kShortestColumnLine.
constexpr int32_t kWideLine = 110;
constexpr int32_t kShortestColumnLine = 45;
constexpr double kSerifCharWidth = 0.5;  // average advance per pixel of size

// The values the profile writes: a store holding any of them has display settings already.
const char16_t* const kDisplayNames[] = {param::kFontFace, param::kFontSize,     param::kFontBold,
                                         param::kFontCleartype, param::kOrientation, param::kMargins,
                                         param::kJustify,  param::kHyphenate,    param::kShowProgress,
                                         param::kProgressBar, param::kColumns};

bool Stored(const char16_t* name) {
  Registry::Value value;
  return TheRegistry().GetValue(Settings::RootKey() + u"\\" + param::kSection, name, &value);
}

bool SameFace(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsDesktopScreen(const ScreenRect& available) {
  return available.width > kHandheldScreenLimit && available.height > kHandheldScreenLimit;
}

std::u16string ChooseSerifFace(const std::vector<std::u16string>& installed) {
  for (const char16_t* wanted : kSerifFaces) {
    for (const std::u16string& face : installed) {
      if (SameFace(face, wanted)) return face;
    }
  }
  for (const std::u16string& face : installed) {
    if (face.find(u"Serif") != std::u16string::npos && face.find(u"Sans") == std::u16string::npos) return face;
  }
  return installed.empty() ? std::u16string() : installed.front();
}

int32_t FontPixelsForDpi(double dotsPerInch) {
  if (!(dotsPerInch >= 48 && dotsPerInch <= 600)) dotsPerInch = 96;
  return static_cast<int32_t>(std::lround(kBodyPoints * dotsPerInch / 72));
}

ScreenRect PageFrame(const ScreenRect& available) {
  ScreenRect page;
  page.height = std::max<int32_t>(1, static_cast<int32_t>(available.height * kPageShare));
  page.width = std::max<int32_t>(1, std::min<int32_t>(page.height * 3 / 4, available.width));
  page.height = std::min(page.height, available.height);
  page.x = available.x + (available.width - page.width) / 2;
  page.y = available.y + (available.height - page.height) / 2;
  return page;
}

DesktopProfile MakeDesktopProfile(const ScreenFacts& screen) {
  DesktopProfile p;
  p.frame = PageFrame(screen.available);
  p.fontFace = ChooseSerifFace(screen.faces);
  p.fontSize = FontPixelsForDpi(screen.dotsPerInch);
  const double perPixel = screen.charWidthPerPixel > 0 ? screen.charWidthPerPixel : kSerifCharWidth;
  const double charWidth = std::max(1.0, perPixel * p.fontSize);
  const int32_t least = static_cast<int32_t>(std::lround(p.frame.width * kMarginShare));
  auto lineOf = [&](int32_t columnWidth) { return (columnWidth - 2 * least) / charWidth; };
  p.columns = lineOf(p.frame.width) > kWideLine && lineOf(p.frame.width / 2) >= kShortestColumnLine ? 2 : 1;
  const int32_t column = p.frame.width / p.columns;
  const int32_t forLine = static_cast<int32_t>(std::ceil((column - kLongestLine * charWidth) / 2));
  p.margins = std::max(least, forLine);
  // The chapter's title in place of the gauge and the position; the clock where the bar has room
  // for it beside a title, the battery only on a machine that has one.
  p.progressBar = kProgressPosition | kProgressPercent | kProgressChapterTitle;
  if (p.frame.width >= 480) p.progressBar |= kProgressTime;
  if (screen.hasBattery) p.progressBar |= kProgressBattery;
  return p;
}

bool HasDisplaySettings() {
  for (const char16_t* name : kDisplayNames) {
    if (Stored(name)) return true;
  }
  return false;
}

bool WriteDesktopProfile(const DesktopProfile& p) {
  bool written = true;
  auto number = [&](const char16_t* name, int32_t value) {
    if (!Stored(name)) written = Settings::SetInt(param::kSection, name, value) && written;
  };
  auto text = [&](const char16_t* name, const std::u16string& value) {
    if (!Stored(name)) written = Settings::SetString(param::kSection, name, value) && written;
  };
  // In the order the display options dialog writes them, then the view options.
  if (!p.fontFace.empty()) text(param::kFontFace, p.fontFace);
  number(param::kFontSize, p.fontSize);
  number(param::kFontBold, 0);
  number(param::kFontCleartype, 1);
  number(param::kOrientation, 0);
  number(param::kMargins, p.margins);
  number(param::kJustify, 1);
  number(param::kHyphenate, 1);
  number(param::kShowProgress, 1);
  number(param::kProgressBar, static_cast<int32_t>(p.progressBar));
  number(param::kColumns, p.columns);
  number(param::kRotateButtons, 1);
  number(param::kAutoRepeatLimit, 0);
  text(param::kStylePreset, u"Desktop");
  // Note pop-ups join the profile here once the reader has them.
  text(kFrameRectName, FormatText("%d,%d,%d,%d", p.frame.x, p.frame.y, p.frame.width, p.frame.height));
  return written;
}

bool ApplyDeviceProfile(const ScreenFacts& screen) {
  if (!IsDesktopScreen(screen.available) || HasDisplaySettings()) return false;
  return WriteDesktopProfile(MakeDesktopProfile(screen));
}

ScreenRect ClampToScreen(const ScreenRect& frame, const ScreenRect& available) {
  if (available.width <= 0 || available.height <= 0) return frame;
  ScreenRect r = frame;
  r.width = std::min(r.width, available.width);
  r.height = std::min(r.height, available.height);
  r.x = std::clamp(r.x, available.x, available.x + available.width - r.width);
  r.y = std::clamp(r.y, available.y, available.y + available.height - r.height);
  return r;
}

}  // namespace korvo
