#pragma once
// The page as layout sees it, upright with its origin at the top-left, mapped onto a screen
// turned by 0, 90, 180 or 270 degrees. Layout and painting work in logical coordinates and
// draw only through this surface; fonts turn by their own escapement (the font cache) and
// pictures arrive already turned, so all that happens here is moving coordinates.
#include <cstdint>
#include <memory>

#include "platform/gdi.h"

namespace korvo {

class RotatedSurface {
 public:
  RotatedSurface();
  ~RotatedSurface();
  RotatedSurface(const RotatedSurface&) = delete;
  RotatedSurface& operator=(const RotatedSurface&) = delete;

  // 900, 1800 and 2700 turn the page counter-clockwise; any other value is upright.
  void SetOrientation(int32_t orientation);
  int32_t Orientation() const { return orientation_; }

  // In-place maps. `client` is the window's client rectangle; only its right (W) and bottom
  // (H) edges matter.
  void RectToScreen(Rect& rect, const Rect& client) const { rectToScreen_(rect, client); }
  void PointToScreen(Point& point, const Rect& client) const { pointToScreen_(point, client); }
  void PointFromScreen(Point& point, const Rect& client) const { pointFromScreen_(point, client); }
  // Both corners back to logical coordinates, reordered so left ≤ right and top ≤ bottom.
  void ScreenRectToLogical(Rect& rect, const Rect& client) const;

  // Text with its cell's top-left corner at logical (x, y), filled or clipped to the logical
  // rect as the options say (kEtoOpaque, kEtoClipped); count 0 only fills.
  void TextOut(DeviceContext& dc, int32_t x, int32_t y, const Rect& client, const Rect& rect, const char16_t* text,
               int32_t count, const int32_t* advances, uint32_t options) const;
  // The background colour over a logical rectangle (TextOut without text).
  void FillRect(DeviceContext& dc, const Rect& client, const Rect& rect) const;
  // A line between two logical points in the selected pen, without its end point.
  void DrawLine(DeviceContext& dc, const Rect& client, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  // The same from (left, top) to (right, bottom) of the record.
  void DrawLine(DeviceContext& dc, const Rect& client, const Rect& ends) const;
  // Maps the n points in place, then draws one polyline through them.
  void DrawPolyline(DeviceContext& dc, const Rect& client, Point* points, int32_t n) const;
  // Rows sliceTop … sliceTop + height − 1 of a picture shown width × pictureHeight on the
  // logical page, placed at logical (x, y). The bitmap is already turned for the orientation.
  void BlitSlice(DeviceContext& dc, const PictureBitmap& bitmap, int32_t x, int32_t y, int32_t height,
                 const Rect& client, int32_t width, int32_t pictureHeight, int32_t sliceTop);

 private:
  using RectMap = void (*)(Rect&, const Rect&);
  using PointMap = void (*)(Point&, const Rect&);

  RectMap rectToScreen_;
  PointMap pointToScreen_;
  PointMap pointFromScreen_;
  int32_t orientation_ = 0;
  std::unique_ptr<DeviceContext> memoryDc_;  // made on the first picture copy, kept for the next ones
};

}  // namespace korvo
