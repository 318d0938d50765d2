/*
 * Checks how a logical page is turned onto a 240 × 320 screen by 0, 90, 180 or 270 degrees. The
 * first tests fix the mapping of rectangles and points with plain numbers. The drawing tests then
 * put text, picture slices and lines through the surface into raster images and compare the
 * painted pixels with that mapping. The surface keeps its orientation between calls, so each round
 * sets it before mapping or drawing.
 */
#include "layout/rotated_surface.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gui_application.h"
#include "support/ink.h"

namespace korvo {
namespace {

using testing::InkBounds;

// In tenths of a degree, the unit that is also given to the font's escapement and orientation
// below.
constexpr int32_t kOrientations[] = {0, 900, 1800, 2700};

// The screen is 240 × 320 in every case; the logical page is 320 × 240 when turned by 90 or 270.
const Rect kClient{0, 0, 240, 320};

Rect LogicalPage(int32_t orientation) {
  return orientation == 900 || orientation == 2700 ? Rect{0, 0, 320, 240} : Rect{0, 0, 240, 320};
}

std::string Text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Rectangles map by their edges. At 900 the screen top is 320 - right and the bottom 320 - left,
// so {10, 2, 30, 5} becomes {2, 290, 5, 310}. The two point maps have columns of their own because
// at 900 they are not exact inverses: (10, 2) goes to (2, 309), while it is (2, 310) that comes
// back as (10, 2).
TEST(RotatedSurface, MapsRectanglesAndPointsPerOrientation) {
  struct Case {
    int32_t orientation;
    Rect logical;
    Rect screen;
    Point point;
    Point pointOnScreen;
    Point screenPoint;
    Point screenPointLogical;
  } cases[] = {
      {0, {1, 2, 11, 22}, {1, 2, 11, 22}, {5, 7}, {5, 7}, {5, 7}, {5, 7}},
      {900, {0, 0, 320, 20}, {0, 0, 20, 320}, {0, 0}, {0, 319}, {0, 0}, {320, 0}},
      {900, {10, 2, 30, 5}, {2, 290, 5, 310}, {10, 2}, {2, 309}, {2, 310}, {10, 2}},
      {1800, {10, 2, 30, 5}, {210, 315, 230, 318}, {10, 2}, {230, 318}, {230, 318}, {10, 2}},
      {2700, {10, 2, 30, 5}, {235, 10, 238, 30}, {10, 2}, {238, 10}, {238, 10}, {10, 2}},
      // Anything other than the three turns is upright.
      {450, {1, 2, 11, 22}, {1, 2, 11, 22}, {5, 7}, {5, 7}, {5, 7}, {5, 7}},
      {-900, {1, 2, 11, 22}, {1, 2, 11, 22}, {5, 7}, {5, 7}, {5, 7}, {5, 7}},
  };
  RotatedSurface surface;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    surface.SetOrientation(c.orientation);
    // The value is reported as it was set, even for 450 and -900, which map like 0.
    EXPECT_EQ(surface.Orientation(), c.orientation);
    // The mapping calls change their argument in place, so the table entry is copied first.
    Rect r = c.logical;
    surface.RectToScreen(r, kClient);
    EXPECT_EQ(r, c.screen) << Text(r);
    Point p = c.point;
    surface.PointToScreen(p, kClient);
    EXPECT_EQ(p.x, c.pointOnScreen.x);
    EXPECT_EQ(p.y, c.pointOnScreen.y);
    Point q = c.screenPoint;
    surface.PointFromScreen(q, kClient);
    EXPECT_EQ(q.x, c.screenPointLogical.x);
    EXPECT_EQ(q.y, c.screenPointLogical.y);
  }
}

// Includes a strip one pixel wide and the single pixel in the far corner, where an error of one
// would show. At 900, {3, 7, 50, 9} becomes {311, 3, 313, 50} on the logical page and must come
// back unchanged.
TEST(RotatedSurface, ScreenRectanglesRoundTrip) {
  const Rect screens[] = {{0, 0, 240, 320}, {3, 7, 50, 9}, {100, 0, 101, 320}, {239, 319, 240, 320}};
  RotatedSurface surface;
  for (int32_t orientation : kOrientations) {
    surface.SetOrientation(orientation);
    for (const Rect& screen : screens) {
      SCOPED_TRACE(std::to_string(orientation) + ": " + Text(screen));
      Rect r = screen;
      surface.ScreenRectToLogical(r, kClient);
      EXPECT_LE(r.left, r.right);
      EXPECT_LE(r.top, r.bottom);
      // A rectangle equal to its intersection with the page lies wholly inside it.
      EXPECT_EQ(IntersectRects(r, LogicalPage(orientation)), r);
      surface.RectToScreen(r, kClient);
      EXPECT_EQ(r, screen) << Text(r);
    }
  }
}

class RotatedSurfaceDrawing : public ::testing::Test {
 protected:
  // Fonts and raster images are used by all tests of this suite, so the application object is set
  // up once before the first of them runs.
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }
};

// Text drawn through the surface lands on the screen where the logical cell maps: the ink of
// the turned page is exactly the upright ink turned.
TEST_F(RotatedSurfaceDrawing, TurnedTextLandsOnItsMappedCell) {
  const std::u16string text = u"Turn me, Вот";
  const int32_t n = int32_t(text.size());
  LogFont description;
  description.height = -14;
  SetFaceName(&description, u"Tahoma");
  auto flat = CreateFontIndirect(description);
  const int32_t lineHeight = flat->Metrics().height;
  auto upright = CreateRasterImage(320, 320);
  {
    // The inner block ends the device context before the image is read. The same pattern is used
    // for the other images below.
    auto dc = CreateImageDc(*upright);
    dc->SelectFont(flat.get());
    dc->ExtTextOut(40, 60, 0, nullptr, text.data(), n, nullptr);
  }
  const Rect uprightInk = InkBounds(*upright);
  ASSERT_FALSE(uprightInk.IsEmpty());

  RotatedSurface surface;
  for (int32_t orientation : kOrientations) {
    SCOPED_TRACE(orientation);
    surface.SetOrientation(orientation);
    // The font gets the same turn as the surface, so the glyphs lean the way the mapped positions
    // run.
    description.escapement = description.orientation = orientation;
    auto font = CreateFontIndirect(description);
    auto screen = CreateRasterImage(kClient.right, kClient.bottom);
    auto boxed = CreateRasterImage(kClient.right, kClient.bottom);
    // Opaque and clipped to a box that cuts the text: grey exactly over the mapped box.
    Rect box{50, 60, 90, 60 + lineHeight};
    {
      auto dc = CreateImageDc(*screen);
      dc->SelectFont(font.get());
      // Position and rectangle are logical; the client rectangle is what lets the surface turn
      // them into screen coordinates.
      surface.TextOut(*dc, 40, 60, kClient, Rect{40, 60, 200, 60 + lineHeight}, text.data(), n, nullptr, 0);
      auto boxDc = CreateImageDc(*boxed);
      boxDc->SelectFont(font.get());
      boxDc->SetBkColor(Rgb(200, 200, 200));
      surface.TextOut(*boxDc, 40, 60, kClient, box, text.data(), n, nullptr, kEtoOpaque | kEtoClipped);
    }
    Rect expected = uprightInk;
    surface.RectToScreen(expected, kClient);
    Rect ink = InkBounds(*screen);
    EXPECT_EQ(ink, expected) << Text(ink) << " vs " << Text(expected);

    // `box` is turned in place, so this has to come after the drawing above, which needs it in
    // logical coordinates. The text starts at x = 40 and the box at 50, so ink outside it would
    // mean clipping had failed, and a smaller area that the background was not filled.
    surface.RectToScreen(box, kClient);
    EXPECT_EQ(InkBounds(*boxed), box) << Text(InkBounds(*boxed));
    EXPECT_EQ(boxed->Pixel(box.left, box.top), Rgb(200, 200, 200));
    EXPECT_EQ(boxed->Pixel(box.right - 1, box.bottom - 1), Rgb(200, 200, 200));
  }
}

// A picture of 6 × 10 logical pixels whose every pixel has its own colour, turned for the
// orientation the way the picture decoder turns it.
PictureBitmap TurnedPicture(int32_t orientation, int32_t width, int32_t height) {
  // A quarter turn swaps the sides: the 6 × 10 picture is stored as 10 × 6.
  bool sideways = orientation == 900 || orientation == 2700;
  PictureBitmap bitmap;
  bitmap.Allocate(PixelFormat::Rgb888, sideways ? height : width, sideways ? width : height);
  for (int32_t py = 0; py < height; ++py)
    for (int32_t px = 0; px < width; ++px) {
      int32_t bx = px, by = py;
      // Follows the surface's own map: logical x runs up the screen at 900, so the top left pixel
      // is stored at the bottom left.
      if (orientation == 900) bx = py, by = width - 1 - px;
      if (orientation == 1800) bx = width - 1 - px, by = height - 1 - py;
      if (orientation == 2700) bx = height - 1 - py, by = px;
      uint8_t* pixel = bitmap.RowFromTop(by) + bx * 3;
      // At 6 × 10 the values reach 5 * 40 = 200 and 9 * 20 = 180, so they fit a byte and each
      // pixel keeps its own colour.
      pixel[0] = uint8_t(px * 40), pixel[1] = uint8_t(py * 20), pixel[2] = 7;  // blue, green, red
    }
  return bitmap;
}

TEST_F(RotatedSurfaceDrawing, PictureSlicesJoinInEveryOrientation) {
  const int32_t width = 6, height = 10, x = 30, y = 50;
  // Uneven on purpose of the check: 3 + 4 + 3 rows cover the height of 10 without gap or overlap,
  // so a slice taken from the wrong rows changes colours that are compared below.
  const int32_t slices[][2] = {{0, 3}, {3, 4}, {7, 3}};  // sliceTop, rows
  RotatedSurface surface;
  for (int32_t orientation : kOrientations) {
    SCOPED_TRACE(orientation);
    surface.SetOrientation(orientation);
    PictureBitmap bitmap = TurnedPicture(orientation, width, height);
    auto screen = CreateRasterImage(kClient.right, kClient.bottom);
    {
      auto dc = CreateImageDc(*screen);
      for (const auto& slice : slices)
        surface.BlitSlice(*dc, bitmap, x, y + slice[0], slice[1], kClient, width, height, slice[0]);
    }
    Rect area{x, y, x + width, y + height};
    surface.RectToScreen(area, kClient);
    EXPECT_EQ(InkBounds(*screen), area);
    for (int32_t py = 0; py < height; ++py)
      for (int32_t px = 0; px < width; ++px) {
        // Mapped as a rectangle of one pixel and not as a point: at 1800 the point (10, 2) maps to
        // (230, 318), while the pixel there covers {229, 317, 230, 318}.
        Rect pixel{x + px, y + py, x + px + 1, y + py + 1};
        surface.RectToScreen(pixel, kClient);
        ASSERT_EQ(screen->Pixel(pixel.left, pixel.top), Rgb(7, uint32_t(py * 20), uint32_t(px * 40)))
            << px << "," << py;
      }
  }
}

// The rectangle given to DrawLine is read as a line from (left, top) to (right, bottom). The start
// pixel is painted and the end pixel is not, so x = 10 to 15 gives five pixels. At 900 the line
// runs from (20, 309) up to, but not including, (20, 304).
TEST_F(RotatedSurfaceDrawing, LinesUseThePointMap) {
  RotatedSurface surface;
  for (int32_t orientation : kOrientations) {
    SCOPED_TRACE(orientation);
    surface.SetOrientation(orientation);
    auto screen = CreateRasterImage(kClient.right, kClient.bottom);
    Point ends[2] = {{10, 20}, {15, 20}};
    Point start = ends[0], end = ends[1];
    surface.PointToScreen(start, kClient);
    surface.PointToScreen(end, kClient);
    {
      auto dc = CreateImageDc(*screen);
      surface.DrawLine(*dc, kClient, Rect{10, 20, 15, 20});
    }
    EXPECT_EQ(screen->Pixel(start.x, start.y), 0u);
    EXPECT_EQ(screen->Pixel(end.x, end.y), 0xFFFFFFu);
    Rect ink = InkBounds(*screen);
    // One pixel thick and five long in either direction, so the area is 5 for upright and sideways
    // lines alike.
    EXPECT_EQ(ink.Width() * ink.Height(), 5);
  }
}

}  // namespace
}  // namespace korvo
