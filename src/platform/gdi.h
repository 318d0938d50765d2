#pragma once
// The reader's drawing layer: device contexts, fonts, pens and bitmaps with the semantics the
// page code was written against. Text origins are the top-left corner of the character cell,
// rectangles exclude their right and bottom edges, lines do not draw their end point, angles
// are tenths of a degree counter-clockwise, colours are 0x00BBGGRR references. Coordinates
// are the device-independent pixels of the surface. The Qt implementation is gdi_qt.cpp;
// nothing here needs Qt, so layout and the view stay free of it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixel_buffer.h"

class QPaintDevice;  // only the Qt side of the program hands one in

namespace korvo {

using ColorRef = uint32_t;  // 0x00BBGGRR

constexpr ColorRef Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }
constexpr uint32_t RedOf(ColorRef c) { return c & 0xFF; }
constexpr uint32_t GreenOf(ColorRef c) { return c >> 8 & 0xFF; }
constexpr uint32_t BlueOf(ColorRef c) { return c >> 16 & 0xFF; }

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
};

// Right and bottom are exclusive: (0, 0, 2, 1) covers the two pixels (0, 0) and (1, 0).
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  // Each one's left is less than the other's right and each one's top less than the other's bottom.
  bool Intersects(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The common part of two rectangles; an empty rectangle (all zero) when they do not meet.
Rect IntersectRects(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one does not count.
Rect UnionRects(const Rect& a, const Rect& b);

// ---- fonts ----

enum FontQuality : uint8_t {
  kDefaultQuality = 0,  // drawn without antialiasing, as the handheld did by default
  kDraftQuality = 1,
  kProofQuality = 2,
  kNonAntialiasedQuality = 3,
  kAntialiasedQuality = 4,
  kClearTypeQuality = 5,  // smoothed glyphs (grey-level antialiasing here)
};

constexpr int32_t kFontWeightNormal = 400;
constexpr int32_t kFontWeightBold = 700;
constexpr int kFaceNameSize = 32;

// What a font is created from. Fields not listed have no meaning on this platform.
struct LogFont {
  int32_t height = 0;       // < 0: character height in pixels; > 0: cell height; 0: 12-pixel characters
  int32_t escapement = 0;   // direction of the text in tenths of a degree, counter-clockwise
  int32_t orientation = 0;  // kept with the record; glyphs turn with the escapement
  int32_t weight = 0;       // 0 is normal (400); 700 and above are bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t quality = kDefaultQuality;
  char16_t faceName[kFaceNameSize] = {};  // zero-terminated; a face missing here is substituted by fontconfig
};

// Copies at most 31 characters of the face into the record and zeroes the rest of the field.
void SetFaceName(LogFont* font, const std::u16string& face);

struct TextMetrics {
  int32_t height = 0;           // ascent + descent
  int32_t ascent = 0;           // cell top to baseline
  int32_t descent = 0;          // baseline to cell bottom
  int32_t internalLeading = 0;  // height minus the character height
  int32_t externalLeading = 0;  // space the face suggests between lines
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t weight = 0;
  bool italic = false;
  bool underlined = false;
};

// A created font. It may be selected into any number of contexts; it must outlive them.
class Font {
 public:
  virtual ~Font() = default;
  virtual const LogFont& Description() const = 0;
  virtual const TextMetrics& Metrics() const = 0;
  // The family the font really draws with (the substitute when the requested face is missing).
  virtual std::u16string ResolvedFace() const = 0;
};

// Never fails: an unknown face draws in the substitute fontconfig picks.
std::unique_ptr<Font> CreateFontIndirect(const LogFont& description);

// ---- device contexts ----

// A solid pen. Width 0 and 1 both draw one-pixel lines.
struct Pen {
  ColorRef color = 0;
  int32_t width = 0;
  bool operator==(const Pen& o) const { return color == o.color && width == o.width; }
};

// Options of ExtTextOut.
constexpr uint32_t kEtoOpaque = 0x0002;   // fill the rectangle with the background colour first
constexpr uint32_t kEtoClipped = 0x0004;  // draw nothing outside the rectangle

// Background modes: whether text cells are filled behind the glyphs.
constexpr int kTransparent = 1;
constexpr int kOpaque = 2;

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // Selecting null selects the device's own default font. Returns the font selected before
  // (null for the default font).
  virtual Font* SelectFont(Font* font) = 0;
  virtual Font* SelectedFont() const = 0;
  virtual Pen SelectPen(const Pen& pen) = 0;  // returns the pen selected before
  virtual const Pen& SelectedPen() const = 0;
  virtual ColorRef SetTextColor(ColorRef color) = 0;  // these three return the previous value
  virtual ColorRef SetBkColor(ColorRef color) = 0;
  virtual int SetBkMode(int mode) = 0;
  virtual ColorRef TextColor() const = 0;
  virtual ColorRef BkColor() const = 0;
  virtual int BkMode() const = 0;

  // Metrics of the selected font.
  virtual TextMetrics GetTextMetrics() const = 0;
  // Width and height of `count` characters. When `fit` is given it receives how many of them
  // fit into maxExtent; `partialExtents`, when given, receives for every character the width
  // from the first character through that one (all `count` of them). Drawing the text with
  // the differences of these extents as advances puts every glyph where measuring said.
  virtual Size GetTextExtentExPoint(const char16_t* text, int32_t count, int32_t maxExtent, int32_t* fit,
                                    int32_t* partialExtents) const = 0;
  Size GetTextExtent(const char16_t* text, int32_t count) const {
    return GetTextExtentExPoint(text, count, 0, nullptr, nullptr);
  }
  // Text with its cell's top-left corner at (x, y), turned by the font's escapement about that
  // point. `advances` (one per character, may be null for the font's own) place each next
  // character. kEtoOpaque fills `rect` first with the background colour, kEtoClipped keeps the
  // glyphs inside it; `rect` may be null when neither is asked. count 0 only fills.
  virtual void ExtTextOut(int32_t x, int32_t y, uint32_t options, const Rect* rect, const char16_t* text,
                          int32_t count, const int32_t* advances) = 0;

  virtual void FillSolidRect(const Rect& rect, ColorRef color) = 0;
  // Lines through the points in the selected pen; the last point is not drawn.
  virtual void Polyline(const Point* points, int32_t count) = 0;

  // Clipping. Null removes the clip; the clip box of an unclipped context is the whole device.
  virtual void SetClipRect(const Rect* rect) = 0;
  virtual void IntersectClipRect(const Rect& rect) = 0;
  virtual Rect ClipBox() const = 0;

  virtual int32_t PixelsPerInch() const = 0;  // GetDeviceCaps(LOGPIXELSX)
  virtual Size DeviceSize() const = 0;        // zero for a memory context

  // A memory context whose drawing surface is the bitmap selected into it; its use is as the
  // source of BitBlt. Any context can create one.
  virtual std::unique_ptr<DeviceContext> CreateCompatibleDc() const = 0;
  // Memory contexts only: select a picture's pixels (null deselects) and return the previous.
  // The bitmap is not copied and must stay alive while selected.
  virtual const PictureBitmap* SelectBitmap(const PictureBitmap* bitmap) = 0;
  // SRCCOPY of the w × h block at (sx, sy) of the source's bitmap (rows counted from the top
  // of the picture as it is shown) to (x, y). False when the source holds no bitmap.
  virtual bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext& source, int32_t sx,
                      int32_t sy) = 0;
  // The same copy straight from a bitmap, without a memory context.
  virtual void DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, const PictureBitmap& bitmap, int32_t sx,
                          int32_t sy) = 0;
};

// An offscreen page: 32-bit RGB pixels, top row first.
class RasterImage {
 public:
  virtual ~RasterImage() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual ColorRef Pixel(int32_t x, int32_t y) const = 0;  // 0 outside the image
  virtual void Fill(ColorRef color) = 0;
  virtual bool SavePng(const std::string& path) const = 0;
  // The Qt image (QImage*) behind it, for the Qt side of the program.
  virtual void* NativeImage() = 0;
};

// A white image of the given size (sizes below 1 become 1).
std::unique_ptr<RasterImage> CreateRasterImage(int32_t width, int32_t height);
// A context drawing into the image; only one context may be open on an image at a time.
// When `drawn` is given, it grows by the bounds of every pixel the context may change (more
// rather than less), so a window knows which part of its picture to show again.
std::unique_ptr<DeviceContext> CreateImageDc(RasterImage& image, Rect* drawn = nullptr);
// The same on a widget or other Qt paint device, open for as long as it lives.
std::unique_ptr<DeviceContext> CreatePaintDeviceDc(QPaintDevice* device, Rect* drawn = nullptr);
// A context with no surface: measures text and serves as a blit source.
std::unique_ptr<DeviceContext> CreateMemoryDc();

}  // namespace korvo
