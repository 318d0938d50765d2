#pragma once
// The settings a first start writes on a screen larger than a handheld's: a window of a page's
// shape centred on the screen, a serif face the machine has, a size in points for the screen's
// DPI, margins and columns that keep lines readable, hyphenation and a status bar for a desktop.
// A handheld's screen keeps the built-in defaults, and a store that already holds display
// settings is left as it is. No Qt here: the caller measures the screen and lists the faces.
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

// In device-independent pixels.
struct ScreenRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ScreenFacts {
  ScreenRect available;           // the screen less its panels
  double dotsPerInch = 96;        // logical: what the desktop's text scale says
  std::vector<std::u16string> faces;  // the font families installed
  bool hasBattery = false;
  // Average advance of a character of body text per pixel of font size; 0: a serif face's usual.
  double charWidthPerPixel = 0;
};

struct DesktopProfile {
  ScreenRect frame;
  std::u16string fontFace;
  int32_t fontSize = 0;  // pixels
  int32_t margins = 0;   // pixels at each side of a column
  int32_t columns = 1;
  uint32_t progressBar = 0;
};

// Wider and taller than this is a desktop's screen.
constexpr int32_t kHandheldScreenLimit = 800;

bool IsDesktopScreen(const ScreenRect& available);
// The first installed face of the serif faces a desktop is read in, else any installed face
// with "Serif" in its name, else the first installed face; empty when none is installed.
std::u16string ChooseSerifFace(const std::vector<std::u16string>& installed);
// About 11 points at the DPI, in pixels.
int32_t FontPixelsForDpi(double dotsPerInch);
// A page of 3:4 up to 85 % of the available height, centred in it, never larger than it.
ScreenRect PageFrame(const ScreenRect& available);
DesktopProfile MakeDesktopProfile(const ScreenFacts& screen);

// Whether the store holds any display setting yet (what the profile writes).
bool HasDisplaySettings();
// Writes the profile as the dialogs and menus would, leaving every value already stored as it
// is; false when a write failed.
bool WriteDesktopProfile(const DesktopProfile& profile);
// At a first start on a desktop's screen: writes the profile. True when it was written.
bool ApplyDeviceProfile(const ScreenFacts& screen);

// The frame's "x,y,width,height" value.
extern const char16_t kFrameRectName[];
// A remembered frame brought inside the available screen: no larger than it and moved in.
ScreenRect ClampToScreen(const ScreenRect& frame, const ScreenRect& available);

}  // namespace korvo
