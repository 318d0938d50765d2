/*
 * Reads images pixel by pixel to find where something was drawn, which colors occur and whether
 * two images match.
 */
#include "support/ink.h"

#include <algorithm>

namespace korvo::testing {

Rect InkBounds(const RasterImage& image, ColorRef background) {
  // Starts inside out, so the first differing pixel sets all four edges. Right and bottom are
  // exclusive: a lone pixel at (3, 4) gives 3, 4, 4, 5.
  Rect ink{image.Width(), image.Height(), 0, 0};
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) != background) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink.IsEmpty() ? Rect() : ink;
}

std::set<ColorRef> ColorsOf(const RasterImage& image) {
  std::set<ColorRef> colors;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) colors.insert(image.Pixel(x, y));
  return colors;
}

bool SamePixels(const RasterImage& a, const RasterImage& b) {
  // Sizes go first, which keeps the reads from the second image within its bounds.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

}  // namespace korvo::testing
