/*
 * Wraps one device context from Open or OpenOn to Close and remembers what is selected into it, so
 * that repeated requests are skipped. The first font and pen it displaces are kept, and Close puts
 * them back. Line metrics and hyphen width are stored in the cache's font entry rather than here,
 * so contexts using the same entry share them.
 */
#include "layout/draw_context.h"

namespace korvo {

bool DrawContext::Open(WindowHost* window, PaintInfo* paint, ColorRef textColor, ColorRef backColor) {
  Close();
  if (!window) return false;
  DeviceContext* dc = paint ? window->BeginPaint(paint) : window->GetDc();
  if (!dc) return false;
  window_ = window;
  paint_ = paint;
  dc_ = dc;
  Start(textColor, backColor);
  return true;
}

void DrawContext::OpenOn(DeviceContext* dc, ColorRef textColor, ColorRef backColor) {
  // Leaves window_ null, so the next Close neither ends a paint nor releases the caller's context.
  Close();
  dc_ = dc;
  if (dc_) Start(textColor, backColor);
}

void DrawContext::Start(ColorRef textColor, ColorRef backColor) {
  dc_->SetBkMode(kTransparent);
  textColor_ = textColor;
  backColor_ = backColor;
  dc_->SetTextColor(textColor);
  dc_->SetBkColor(backColor);
  penColor_ = 0;
  pixelsPerInch_ = 0;
}

void DrawContext::Close() {
  if (!dc_) return;
  // The earlier font goes back first, so that the cached one is no longer selected when it is
  // released, and both steps come before the window takes its context back.
  if (fontSaved_) dc_->SelectFont(savedFont_);
  if (savedPen_) dc_->SelectPen(*savedPen_);
  if (font_) cache_.Release(font_);
  if (window_) {
    if (paint_)
      window_->EndPaint(paint_);
    else
      window_->ReleaseDc(dc_);
  }
  dc_ = nullptr;
  font_ = nullptr;
  savedFont_ = nullptr;
  fontSaved_ = false;
  savedPen_.reset();
  window_ = nullptr;
  paint_ = nullptr;
}

void DrawContext::SelectFontSize(int32_t size, uint32_t flags, bool unrotated) {
  if (!dc_) return;
  if (cache_.Bold() && !(flags & fontflag::kNeverBold)) flags |= fontflag::kBold;
  int32_t escapement = unrotated ? 0 : cache_.Orientation();
  if (font_ && font_->valid && font_->size == size && font_->fontFlags == flags && font_->escapement == escapement)
    return;
  if (font_) cache_.Release(font_);
  font_ = cache_.Acquire(size, flags, escapement);
  ++font_->refs;
  Font* previous = dc_->SelectFont(font_->font.get());
  // Only the first font displaced is the context's own; later ones come from the cache. The flag
  // tells a saved null font from none saved.
  if (!fontSaved_) {
    savedFont_ = previous;
    fontSaved_ = true;
  }
}

void DrawContext::SelectFont(int32_t step, uint32_t flags, bool unrotated) {
  SelectFontSize(cache_.BaseSize() + step, flags, unrotated);
}

LineMetrics DrawContext::GetLineMetrics() {
  // A negative height marks an entry not yet measured. Ascent 12, descent 3 and external leading 1
  // give a height of 16. With no font chosen through this class, the context's current font is
  // measured and nothing is cached.
  if (font_ && font_->lineHeight >= 0) return {font_->lineHeight, font_->ascentValue};
  if (!dc_) return {};
  TextMetrics tm = dc_->GetTextMetrics();
  LineMetrics metrics{tm.ascent + tm.descent + tm.externalLeading, tm.ascent};
  if (font_) {
    font_->lineHeight = metrics.height;
    font_->ascentValue = metrics.ascent;
  }
  return metrics;
}

int32_t DrawContext::HyphenWidth() {
  if (font_ && font_->hyphenWidth >= 0) return font_->hyphenWidth;
  if (!dc_) return 0;
  int32_t fit = 0;
  int32_t extent = 0;
  // The maximum of 0 limits only the count that fits; cx is still the full width.
  int32_t width = dc_->GetTextExtentExPoint(u"-", 1, 0, &fit, &extent).cx;
  if (font_) font_->hyphenWidth = width;
  return width;
}

int32_t DrawContext::PixelsPerInch() {
  if (pixelsPerInch_ == 0 && dc_) pixelsPerInch_ = dc_->PixelsPerInch();
  return pixelsPerInch_;
}

int32_t DrawContext::MeasureText(const char16_t* text, int32_t n, int32_t maxExtent, int32_t* extents,
                                 int32_t* total) {
  int32_t fit = 0;
  Size size;
  if (dc_ && n > 0) size = dc_->GetTextExtentExPoint(text, n, maxExtent, &fit, extents);
  if (total) *total = size.cx;
  return fit;
}

void DrawContext::SetPenColor(ColorRef color) {
  if (!dc_ || color == penColor_) return;
  Pen previous = dc_->SelectPen(Pen{color, 0});
  // After a change to red and then to blue, this still holds the pen from before red.
  if (!savedPen_) savedPen_ = previous;
  penColor_ = color;
}

// Compares with the last colour set through this class, so one set directly on Dc() goes
// unnoticed.
void DrawContext::SetTextColor(ColorRef color) {
  if (!dc_ || color == textColor_) return;
  dc_->SetTextColor(color);
  textColor_ = color;
}

void DrawContext::SetBackColor(ColorRef color) {
  if (!dc_ || color == backColor_) return;
  dc_->SetBkColor(color);
  backColor_ = color;
}

}  // namespace korvo
