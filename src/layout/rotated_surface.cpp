/*
 * Maps logical page coordinates onto the turned screen for text, fills, lines and picture slices.
 * SetOrientation installs three map functions together, and the drawing methods call through them;
 * TextOut adds a correction at 900, and BlitSlice works out its positions itself. Rectangles and
 * the maps back from the screen treat coordinates as edges between pixels.
 */
#include "layout/rotated_surface.h"

#include <algorithm>

namespace korvo {

namespace {

// W and H are the client rectangle's right and bottom edges.
void RectIdentity(Rect&, const Rect&) {}
void PointIdentity(Point&, const Rect&) {}

// In a client 600 wide and 800 high, {10, 20, 110, 50} becomes {20, 690, 50, 790}. Logical x runs
// up the screen, so right gives the new top.
void RectTo900(Rect& r, const Rect& c) { r = {r.top, c.bottom - r.right, r.bottom, c.bottom - r.left}; }
void PointTo900(Point& p, const Rect& c) { p = {p.y, c.bottom - p.x - 1}; }
// Takes edges, hence no minus one: the corners (20, 690) and (50, 790) from above give (110, 20)
// and (10, 50).
void PointFrom900(Point& p, const Rect& c) { p = {c.bottom - p.y, p.x}; }

void RectTo1800(Rect& r, const Rect& c) {
  r = {c.right - r.right, c.bottom - r.bottom, c.right - r.left, c.bottom - r.top};
}
void PointTo1800(Point& p, const Rect& c) { p = {c.right - p.x, c.bottom - p.y}; }
void PointFrom1800(Point& p, const Rect& c) { p = {c.right - p.x, c.bottom - p.y}; }

// The same rectangle becomes {550, 10, 580, 110}: logical y runs leftwards from the right edge.
void RectTo2700(Rect& r, const Rect& c) { r = {c.right - r.bottom, r.left, c.right - r.top, r.right}; }
void PointTo2700(Point& p, const Rect& c) { p = {c.right - p.y, p.x}; }
void PointFrom2700(Point& p, const Rect& c) { p = {p.y, c.right - p.x}; }

}  // namespace

// The map pointers have no initialisers, so they must be set here before anything calls through
// them.
RotatedSurface::RotatedSurface() { SetOrientation(0); }

RotatedSurface::~RotatedSurface() = default;

void RotatedSurface::SetOrientation(int32_t orientation) {
  // Kept as passed, even if it is none of the three angles; BlitSlice also treats such a value as
  // upright.
  orientation_ = orientation;
  switch (orientation) {
    case 900:
      rectToScreen_ = RectTo900, pointToScreen_ = PointTo900, pointFromScreen_ = PointFrom900;
      break;
    case 1800:
      rectToScreen_ = RectTo1800, pointToScreen_ = PointTo1800, pointFromScreen_ = PointFrom1800;
      break;
    case 2700:
      rectToScreen_ = RectTo2700, pointToScreen_ = PointTo2700, pointFromScreen_ = PointFrom2700;
      break;
    default:
      rectToScreen_ = RectIdentity, pointToScreen_ = PointIdentity, pointFromScreen_ = PointIdentity;
      break;
  }
}

void RotatedSurface::ScreenRectToLogical(Rect& rect, const Rect& client) const {
  Point a{rect.left, rect.top};
  Point b{rect.right, rect.bottom};
  pointFromScreen_(a, client);
  pointFromScreen_(b, client);
  rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void RotatedSurface::TextOut(DeviceContext& dc, int32_t x, int32_t y, const Rect& client, const Rect& rect,
                             const char16_t* text, int32_t count, const int32_t* advances, uint32_t options) const {
  Rect screen = rect;
  rectToScreen_(screen, client);
  Point origin{x, y};
  pointToScreen_(origin, client);
  // The device turns text about the corner of its cell, so the origin must be the screen
  // position of the logical cell's top-left corner. The point map at 900 names the pixel
  // below that corner (it maps pixels, not edges), hence the one-pixel step back up.
  if (orientation_ == 900) origin.y += 1;
  dc.ExtTextOut(origin.x, origin.y, options, &screen, text, count, advances);
}

void RotatedSurface::FillRect(DeviceContext& dc, const Rect& client, const Rect& rect) const {
  TextOut(dc, rect.left, rect.top, client, rect, nullptr, 0, nullptr, kEtoOpaque);
}

void RotatedSurface::DrawLine(DeviceContext& dc, const Rect& client, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1) const {
  // A local copy, because DrawPolyline overwrites the points it is given.
  Point points[2] = {{x0, y0}, {x1, y1}};
  DrawPolyline(dc, client, points, 2);
}

void RotatedSurface::DrawLine(DeviceContext& dc, const Rect& client, const Rect& ends) const {
  DrawLine(dc, client, ends.left, ends.top, ends.right, ends.bottom);
}

void RotatedSurface::DrawPolyline(DeviceContext& dc, const Rect& client, Point* points, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) pointToScreen_(points[i], client);
  dc.Polyline(points, n);
}

// Sideways, the slice's rows are columns of the bitmap, so width and height swap and the offset
// moves to sx. At 1800 and 2700 the last row comes first: rows 30 to 49 of a picture 100 high
// start at 100 - 20 - 30 = 50.
void RotatedSurface::BlitSlice(DeviceContext& dc, const PictureBitmap& bitmap, int32_t x, int32_t y, int32_t height,
                               const Rect& client, int32_t width, int32_t pictureHeight, int32_t sliceTop) {
  int32_t W = client.right;
  int32_t H = client.bottom;
  int32_t left, top, w, h, sx, sy;
  switch (orientation_) {
    case 900:
      left = y, top = H - x - width, w = height, h = width, sx = sliceTop, sy = 0;
      break;
    case 1800:
      left = W - x - width, top = H - y - height, w = width, h = height, sx = 0;
      sy = pictureHeight - height - sliceTop;
      break;
    case 2700:
      left = W - y - height, top = x, w = height, h = width, sx = pictureHeight - height - sliceTop, sy = 0;
      break;
    default:
      left = x, top = y, w = width, h = height, sx = 0, sy = sliceTop;
      break;
  }
  if (!memoryDc_) memoryDc_ = dc.CreateCompatibleDc();
  // The memory context outlives this call and the bitmap may not, so the earlier selection is put
  // back after the copy.
  const PictureBitmap* previous = memoryDc_->SelectBitmap(&bitmap);
  dc.BitBlt(left, top, w, h, *memoryDc_, sx, sy);
  memoryDc_->SelectBitmap(previous);
}

}  // namespace korvo
