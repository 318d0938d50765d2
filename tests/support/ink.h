#pragma once
// Looking at what was drawn into an offscreen image.
#include <cstdint>
#include <set>

#include "platform/gdi.h"

namespace korvo::testing {

// The smallest rectangle holding every pixel that differs from the background; empty when none.
Rect InkBounds(const RasterImage& image, ColorRef background = 0xFFFFFF);
std::set<ColorRef> ColorsOf(const RasterImage& image);
// True when both images have the same size and pixels.
bool SamePixels(const RasterImage& a, const RasterImage& b);

}  // namespace korvo::testing
