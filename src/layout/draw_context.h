#pragma once
// One device context for one paint or measurement pass, with the font, pen and colours
// selected into it. Fonts come from the font cache by attribute; closing the context gives
// the font back and restores what the device context held before.
#include <cstdint>
#include <optional>

#include "layout/font_cache.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace korvo {

struct LineMetrics {
  int32_t height = 0;  // ascent + descent + external leading
  int32_t ascent = 0;
};

class DrawContext {
 public:
  explicit DrawContext(FontCache& cache = FontCache::Instance()) : cache_(cache) {}
  ~DrawContext() { Close(); }
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // With a paint structure: a context for painting (BeginPaint), else one for drawing or
  // measuring outside a paint (GetDc). Background mode transparent, the given text and
  // background colours (the colour slots "Text" and "Background"), pen colour black.
  // False when the window gives no context.
  bool Open(WindowHost* window, PaintInfo* paint, ColorRef textColor, ColorRef backColor);
  // The same on a context the caller owns (a memory context, an image); Close leaves it open.
  void OpenOn(DeviceContext* dc, ColorRef textColor, ColorRef backColor);
  void Close();
  bool IsOpen() const { return dc_ != nullptr; }
  DeviceContext* Dc() const { return dc_; }
  const PaintInfo* Paint() const { return paint_; }

  // The cached font for (size, flags, escapement), escapement 0 when unrotated, else the
  // cache's orientation. The cache's `bold` adds kBold unless the flags say kNeverBold.
  void SelectFontSize(int32_t size, uint32_t flags, bool unrotated);
  // The same with the size given as a step from the cache's base size.
  void SelectFont(int32_t step, uint32_t flags, bool unrotated);
  FontEntry* SelectedFont() const { return font_; }

  // Of the selected font, measured once per font.
  LineMetrics GetLineMetrics();
  int32_t HyphenWidth();
  int32_t PixelsPerInch();  // read once per context
  // One extent query: returns how many of the n characters fit into maxExtent, fills
  // extents[0 … fit − 1] with the width from the first character through each (the array
  // needs room for n) and `total` with the width of all n.
  int32_t MeasureText(const char16_t* text, int32_t n, int32_t maxExtent, int32_t* extents, int32_t* total);

  // A solid one-pixel pen; nothing happens when the colour is the current one.
  void SetPenColor(ColorRef color);
  // Text and background colours, skipping calls that would change nothing.
  void SetTextColor(ColorRef color);
  void SetBackColor(ColorRef color);
  ColorRef TextColor() const { return textColor_; }
  ColorRef BackColor() const { return backColor_; }
  ColorRef PenColor() const { return penColor_; }

 private:
  void Start(ColorRef textColor, ColorRef backColor);

  FontCache& cache_;
  DeviceContext* dc_ = nullptr;
  FontEntry* font_ = nullptr;
  Font* savedFont_ = nullptr;
  bool fontSaved_ = false;
  std::optional<Pen> savedPen_;
  WindowHost* window_ = nullptr;
  PaintInfo* paint_ = nullptr;
  ColorRef textColor_ = 0;
  ColorRef backColor_ = 0;
  ColorRef penColor_ = 0;
  int32_t pixelsPerInch_ = 0;
};

}  // namespace korvo
