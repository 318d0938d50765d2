/*
 * Draws text, rectangles, lines and bitmaps into small images in memory and checks the pixels,
 * bounds and measurements that result. Fonts are made from a request with defaults, and two
 * helpers measure or draw a string in a context of their own. Where a test opens an image context
 * itself, an inner scope ends that context before the image is read. Most expectations are worked
 * out from the font's own metrics and extents, so they do not depend on which face is installed.
 */
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/gui_application.h"
#include "support/ink.h"

namespace korvo {
namespace {

using testing::ColorsOf;
using testing::InkBounds;
using testing::SamePixels;

// Sets up the GUI application once, before the first test of the suite. The leading colons on
// ::testing matter: inside korvo the plain name finds korvo::testing first.
class Gdi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }
};

// The tests fill this by position, as in {16, quality, 900}, so the order of the fields is part of
// its use.
struct FontRequest {
  int32_t size = 16;
  uint8_t quality = kDefaultQuality;
  int32_t escapement = 0;
  int32_t weight = kFontWeightNormal;
  bool underline = false;
  std::u16string face = u"Tahoma";
  bool italic = false;
};

std::unique_ptr<Font> MakeFont(const FontRequest& request) {
  LogFont description;
  // A negative height asks for the character height without the internal leading, a positive one
  // for the whole cell. Escapement is in tenths of a degree, and orientation is kept equal to it
  // so that the letters turn with their line.
  description.height = -request.size;
  description.escapement = description.orientation = request.escapement;
  description.weight = request.weight;
  description.underline = request.underline;
  description.italic = request.italic;
  description.quality = request.quality;
  SetFaceName(&description, request.face);
  return CreateFontIndirect(description);
}

std::vector<int32_t> PartialExtents(Font* font, const std::u16string& text) {
  auto dc = CreateMemoryDc();
  dc->SelectFont(font);
  std::vector<int32_t> extents(text.size());
  // With no place for a fit count, the limit of 0 does not cut the measuring; the extents of the
  // whole text are wanted. Entry i is the width from the start through unit i, so the last entry
  // is the full width.
  dc->GetTextExtentExPoint(text.data(), int32_t(text.size()), 0, nullptr, extents.data());
  return extents;
}

void DrawText(RasterImage& image, Font* font, int32_t x, int32_t y, const std::u16string& text,
              const int32_t* advances = nullptr, uint32_t options = 0, const Rect* rect = nullptr) {
  // A fresh context for each call, so nothing selected for one string carries over to the next.
  auto dc = CreateImageDc(image);
  dc->SelectFont(font);
  dc->SetBkMode(kTransparent);
  dc->ExtTextOut(x, y, options, rect, text.data(), int32_t(text.size()), advances);
}

// Text drawn in one call with advances (widened at the spaces, as justification does) must be
// pixel for pixel the text drawn character by character at the partial extents.
TEST_F(Gdi, TextDrawnWithMeasuredAdvancesLinesUp) {
  const std::u16string text = u"Hello, мир — wide text: fjord!";
  for (uint8_t quality : {kDefaultQuality, kClearTypeQuality}) {
    SCOPED_TRACE(int(quality));
    auto font = MakeFont({16, quality});
    std::vector<int32_t> extents = PartialExtents(font.get(), text);
    std::vector<int32_t> advances, starts;
    int32_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Extents are running totals, so an advance is the difference of neighbours: extents 10 and
      // 14 for a letter and a space give advances 10 and 4 + 3 = 7, and starts 0 and 10.
      advances.push_back(extents[i] - (i ? extents[i - 1] : 0) + (text[i] == u' ' ? 3 : 0));
      starts.push_back(pen);
      pen += advances.back();
    }
    auto whole = CreateRasterImage(400, 40);
    DrawText(*whole, font.get(), 5, 10, text, advances.data());
    auto pieces = CreateRasterImage(400, 40);
    // Each character is placed by its start alone. Any rounding that built up along the line drawn
    // in one call would show as a difference in pixels.
    for (size_t i = 0; i < text.size(); ++i) DrawText(*pieces, font.get(), 5 + starts[i], 10, text.substr(i, 1));
    EXPECT_TRUE(SamePixels(*whole, *pieces));

    Rect ink = InkBounds(*whole);
    EXPECT_GE(ink.left, 5);
    // The right edge is exclusive; one pixel of overhang past the last advance is allowed.
    EXPECT_LE(ink.right, 5 + pen + 1);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + font->Metrics().height);
  }
}

TEST_F(Gdi, FitCountAndPartialExtents) {
  auto font = MakeFont({});
  auto dc = CreateMemoryDc();
  dc->SelectFont(font.get());
  // The pair of surrogates is one character: both units share its extent and fit together.
  const std::u16string text = u"Wide ok\U0001F600z";
  // Ten UTF-16 units: seven for "Wide ok", the pair at 7 and 8, and z at 9.
  const int32_t n = int32_t(text.size());
  std::vector<int32_t> e(text.size());
  int32_t fit = -1;
  // The limit is far wider than the text, so everything fits and the size must agree with the last
  // extent.
  Size size = dc->GetTextExtentExPoint(text.data(), n, 1 << 20, &fit, e.data());
  EXPECT_EQ(fit, n);
  EXPECT_EQ(size.cx, e[size_t(n - 1)]);
  EXPECT_EQ(size.cy, font->Metrics().height);
  EXPECT_GT(e[0], 0);
  for (int32_t i = 1; i < n; ++i) EXPECT_GE(e[size_t(i)], e[size_t(i - 1)]);
  EXPECT_GT(e[7], e[6]);
  EXPECT_EQ(e[8], e[7]);

  // The limit is inclusive: e[3] fits four units, while one pixel less than e[4] still fits only
  // four. At e[7] the count jumps from 7 to 9, as the pair is not split. A negative limit fits
  // nothing.
  struct Case {
    int32_t maxExtent;
    int32_t fit;
  } cases[] = {{-5, 0}, {0, 0}, {e[0] - 1, 0}, {e[0], 1}, {e[3], 4}, {e[4] - 1, 4},
               {e[6], 7}, {e[7] - 1, 7}, {e[7], 9}, {size.cx, n}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxExtent);
    dc->GetTextExtentExPoint(text.data(), n, c.maxExtent, &fit, nullptr);
    EXPECT_EQ(fit, c.fit);
  }
  EXPECT_EQ(dc->GetTextExtent(text.data(), 0).cx, 0);
}

// The escapement turns the text counter-clockwise about its origin: 900 runs up, 1800 runs
// left upside down, 2700 runs down.
TEST_F(Gdi, EscapementTurnsTextAboutItsOrigin) {
  const std::u16string text = u"Hello";
  struct Case {
    int32_t escapement;
    int32_t dirX, dirY;  // the direction of writing on the screen
  } cases[] = {{0, 1, 0}, {900, 0, -1}, {1800, -1, 0}, {2700, 0, 1}};
  auto upright = MakeFont({});
  const int32_t width = PartialExtents(upright.get(), text).back();
  const int32_t height = upright->Metrics().height;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    auto font = MakeFont({16, kDefaultQuality, c.escapement});
    auto image = CreateRasterImage(200, 200);
    // The origin is the middle of the image, which leaves 100 pixels for the text in whichever
    // direction it runs.
    DrawText(*image, font.get(), 100, 100, text);
    Rect ink = InkBounds(*image);
    // The cell, turned: writing runs along (dirX, dirY), the cell's height to its right-hand side.
    Rect cell;
    // For 900 the writing runs up from y = 100 to 100 - width and the cell's height extends to the
    // right, from x = 100. For 1800 both width and height are taken off the origin.
    if (c.dirX) {
      cell = c.dirX > 0 ? Rect{100, 100, 100 + width, 100 + height} : Rect{100 - width, 100 - height, 100, 100};
    } else {
      cell = c.dirY < 0 ? Rect{100, 100 - width, 100 + height, 100} : Rect{100 - height, 100, 100, 100 + width};
    }
    EXPECT_FALSE(ink.IsEmpty());
    // The intersection equals the ink only when the ink lies wholly inside the cell.
    EXPECT_EQ(IntersectRects(ink, cell), ink) << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    // The ink spans most of the writing direction.
    EXPECT_GT(c.dirX ? ink.Width() : ink.Height(), width * 3 / 4);
  }
}

TEST_F(Gdi, RectanglesExcludeRightAndBottomAndLinesTheirEndPoint) {
  auto image = CreateRasterImage(20, 20);
  {
    auto dc = CreateImageDc(*image);
    dc->FillSolidRect({2, 3, 5, 7}, Rgb(255, 0, 0));
    dc->SetBkColor(Rgb(0, 0, 255));
    Rect opaque{10, 10, 12, 11};
    // With no text the call paints just the rectangle, in the background colour.
    dc->ExtTextOut(10, 10, kEtoOpaque, &opaque, nullptr, 0, nullptr);
  }
  // The red box covers x 2 to 4 and y 3 to 6, the blue one x 10 and 11 at y 10. Their union with
  // exclusive right and bottom edges is {2, 3, 12, 11}.
  EXPECT_EQ(InkBounds(*image, 0xFFFFFF), (Rect{2, 3, 12, 11}));
  EXPECT_EQ(image->Pixel(4, 6), Rgb(255, 0, 0));
  EXPECT_EQ(image->Pixel(5, 6), 0xFFFFFFu);
  EXPECT_EQ(image->Pixel(4, 7), 0xFFFFFFu);
  EXPECT_EQ(image->Pixel(11, 10), Rgb(0, 0, 255));
  EXPECT_EQ(image->Pixel(12, 10), 0xFFFFFFu);
  EXPECT_EQ(image->Pixel(10, 11), 0xFFFFFFu);

  // Points of one polyline, then pixels that must be black and pixels that must stay white. Each
  // line is also run backwards where it is straight, because the pixel left out is the end point,
  // not the right or lower one.
  struct Case {
    std::vector<Point> points;
    std::vector<Point> drawn;
    std::vector<Point> blank;
  } cases[] = {
      {{{1, 1}, {5, 1}}, {{1, 1}, {4, 1}}, {{5, 1}, {0, 1}}},
      {{{5, 1}, {1, 1}}, {{5, 1}, {2, 1}}, {{1, 1}, {6, 1}}},
      {{{3, 2}, {3, 6}}, {{3, 2}, {3, 5}}, {{3, 6}}},
      {{{3, 6}, {3, 2}}, {{3, 6}, {3, 3}}, {{3, 2}}},
      {{{0, 0}, {4, 4}}, {{0, 0}, {2, 2}, {3, 3}}, {{4, 4}, {1, 0}}},
      // A closed frame: each corner is the start of a segment, so all four are drawn.
      {{{2, 2}, {8, 2}, {8, 6}, {2, 6}, {2, 2}}, {{2, 2}, {8, 2}, {8, 6}, {2, 6}, {5, 6}}, {{5, 4}, {9, 2}}},
  };
  for (const Case& c : cases) {
    // A number that tells the cases apart: two points starting at (3, 6) give 236.
    SCOPED_TRACE(c.points.size() * 100 + c.points[0].x * 10 + c.points[0].y);
    auto lines = CreateRasterImage(12, 12);
    {
      auto dc = CreateImageDc(*lines);
      dc->SelectPen({Rgb(0, 0, 0), 0});
      dc->Polyline(c.points.data(), int32_t(c.points.size()));
    }
    for (const Point& p : c.drawn) EXPECT_EQ(lines->Pixel(p.x, p.y), 0u) << p.x << "," << p.y;
    for (const Point& p : c.blank) EXPECT_EQ(lines->Pixel(p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
  }
}

TEST_F(Gdi, ClippingKeepsDrawingInside) {
  auto font = MakeFont({20});
  auto image = CreateRasterImage(100, 40);
  Rect box{10, 5, 30, 25};
  // The text starts five pixels left of the box, so the clipping has to cut it on that side as
  // well.
  DrawText(*image, font.get(), 5, 5, u"WWWWWW", nullptr, kEtoClipped, &box);
  Rect ink = InkBounds(*image);
  EXPECT_FALSE(ink.IsEmpty());
  EXPECT_EQ(IntersectRects(ink, box), ink);

  auto filled = CreateRasterImage(20, 20);
  {
    auto dc = CreateImageDc(*filled);
    Rect clip{5, 5, 10, 10};
    dc->SetClipRect(&clip);
    // Intersecting narrows the clip already set: {5, 5, 10, 10} with {0, 0, 8, 20} leaves {5, 5,
    // 8, 10}.
    dc->IntersectClipRect({0, 0, 8, 20});
    EXPECT_EQ(dc->ClipBox(), (Rect{5, 5, 8, 10}));
    dc->FillSolidRect({0, 0, 20, 20}, 0);
    // Null lifts the clip back to the whole image. It comes after the fill, so the fill is still
    // held to the narrowed box.
    dc->SetClipRect(nullptr);
    EXPECT_EQ(dc->ClipBox(), (Rect{0, 0, 20, 20}));
  }
  EXPECT_EQ(InkBounds(*filled), (Rect{5, 5, 8, 10}));
}

TEST_F(Gdi, OnlySmoothedQualitiesAntialias) {
  // Unsmoothed text leaves exactly two colours, the paper and the text. Smoothing adds blends of
  // them, so the count is then no longer two. The turned cases check that rotation alone does not
  // bring in smoothing.
  struct Case {
    uint8_t quality;
    int32_t escapement;
    int32_t weight;
    bool twoColours;
  } cases[] = {
      {kDefaultQuality, 0, 400, true},      {kDefaultQuality, 900, 700, true},
      {kDefaultQuality, 2700, 400, true},   {kNonAntialiasedQuality, 1800, 400, true},
      {kClearTypeQuality, 0, 400, false},   {kClearTypeQuality, 900, 400, false},
      {kAntialiasedQuality, 0, 700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality * 10000 + c.escapement + c.weight);
    auto font = MakeFont({18, c.quality, c.escapement, c.weight, true});
    auto image = CreateRasterImage(200, 200);
    {
      auto dc = CreateImageDc(*image);
      dc->SelectFont(font.get());
      dc->SetTextColor(Rgb(0, 0, 128));
      dc->SetBkMode(kTransparent);
      dc->ExtTextOut(100, 100, 0, nullptr, u"Quality, Жук", 12, nullptr);
    }
    EXPECT_EQ(ColorsOf(*image).size() == 2, c.twoColours) << ColorsOf(*image).size();
  }
}

TEST_F(Gdi, MetricsAndUnderline) {
  auto font = MakeFont({16, kDefaultQuality, 0, 700, true});
  const TextMetrics& m = font->Metrics();
  EXPECT_EQ(m.height, m.ascent + m.descent);
  // The size was asked for as a character height of 16, so whatever the cell has beyond that is
  // internal leading.
  EXPECT_EQ(m.internalLeading, m.height - 16);
  EXPECT_GT(m.descent, 0);
  EXPECT_EQ(m.weight, 700);
  EXPECT_TRUE(m.underlined);
  // A positive height asks for the cell.
  LogFont cell;
  cell.height = 30;
  auto byCell = CreateFontIndirect(cell);
  EXPECT_NEAR(byCell->Metrics().height, 30, 1);

  // The underline crosses the whole advance below the baseline, inside the cell.
  std::u16string text = u"a b";
  int32_t width = PartialExtents(font.get(), text).back();
  auto image = CreateRasterImage(100, 40);
  DrawText(*image, font.get(), 10, 5, text);
  int32_t underlineRow = -1;
  // Looks from the baseline down for the first row that is black across the whole width. The space
  // in "a b" keeps the letters alone from filling a row, so a full one is the underline. If none
  // is found the row stays -1 and the check below fails.
  for (int32_t y = 5 + m.ascent; y < 5 + m.height && underlineRow < 0; ++y) {
    bool full = true;
    for (int32_t x = 10; x < 10 + width; ++x) full = full && image->Pixel(x, y) == 0;
    if (full) underlineRow = y;
  }
  EXPECT_GE(underlineRow, 5 + m.ascent);
  // The pixels just past both ends are blank, so the underline is exactly as long as the advance.
  EXPECT_EQ(image->Pixel(10 + width, underlineRow), 0xFFFFFFu);
  EXPECT_EQ(image->Pixel(9, underlineRow), 0xFFFFFFu);
}

TEST_F(Gdi, MissingFacesAndGlyphsFallBack) {
  // Neither face exists here: fontconfig picks the substitute, the record keeps the name.
  for (const char16_t* face : {u"Tahoma", u"NewtonUni"}) {
    auto font = MakeFont({12, kDefaultQuality, 0, 400, false, face});
    EXPECT_EQ(std::u16string(font->Description().faceName), face);
    EXPECT_FALSE(font->ResolvedFace().empty());
    EXPECT_GT(PartialExtents(font.get(), u"x").back(), 0);
  }
  // U+2A0C is missing from the monospaced face and drawn from another one.
  auto mono = MakeFont({20, kDefaultQuality, 0, 400, false, u"DejaVu Sans Mono"});
  // The rest makes sense only with this very face in use; a substitute might have the glyph
  // itself.
  ASSERT_EQ(mono->ResolvedFace(), u"DejaVu Sans Mono");
  EXPECT_GT(PartialExtents(mono.get(), u"\u2A0C").back(), 0);
  auto image = CreateRasterImage(60, 40);
  DrawText(*image, mono.get(), 10, 5, u"\u2A0C");
  EXPECT_FALSE(InkBounds(*image).IsEmpty());
}

// A 4 × 3 picture with a marked pixel in each corner, stored bottom-up in each format.
PictureBitmap MarkedBitmap(PixelFormat format) {
  PictureBitmap bitmap;
  bitmap.Allocate(format, 4, 3);
  // Takes y from the top and leaves it to RowFromTop to find the stored row, so the marks read the
  // same way whatever the storage order.
  auto put = [&](int32_t x, int32_t yFromTop, uint32_t r, uint32_t g, uint32_t b) {
    uint8_t* row = bitmap.RowFromTop(yFromTop);
    if (format == PixelFormat::Rgb888) {
      row[x * 3] = uint8_t(b), row[x * 3 + 1] = uint8_t(g), row[x * 3 + 2] = uint8_t(r);
      return;
    }
    // Green has six bits in 565 and five in 555: full green is 63 << 5 = 0x07E0 in the first and
    // 31 << 5 = 0x03E0 in the second. The low byte is stored first.
    uint16_t v = format == PixelFormat::Rgb565 ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                               : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    row[x * 2] = uint8_t(v), row[x * 2 + 1] = uint8_t(v >> 8);
  };
  // Four different colours, so that a flip in either direction or a swap of red and blue changes
  // some corner.
  put(0, 0, 255, 0, 0);
  put(3, 0, 0, 255, 0);
  put(0, 2, 0, 0, 255);
  put(3, 2, 255, 255, 255);
  return bitmap;
}

TEST_F(Gdi, PictureBitmapsBlitTheRightWayUp) {
  for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555, PixelFormat::Rgb888}) {
    SCOPED_TRACE(int(format));
    PictureBitmap bitmap = MarkedBitmap(format);
    auto image = CreateRasterImage(20, 20);
    // Neither black nor white, so that the picture's unmarked black pixels and its white corner
    // both count as ink against it.
    image->Fill(Rgb(1, 2, 3));
    {
      auto dc = CreateImageDc(*image);
      auto memory = dc->CreateCompatibleDc();
      // The memory context has no bitmap yet, so the copy must report failure. Selecting returns
      // the bitmap that was selected before: null at first, then this one when it is taken out.
      EXPECT_FALSE(dc->BitBlt(0, 0, 4, 3, *memory, 0, 0));
      EXPECT_EQ(memory->SelectBitmap(&bitmap), nullptr);
      EXPECT_TRUE(dc->BitBlt(10, 5, 4, 3, *memory, 0, 0));
      // A part of it: the bottom-right 2 × 2 block.
      EXPECT_TRUE(dc->BitBlt(2, 12, 2, 2, *memory, 2, 1));
      EXPECT_EQ(memory->SelectBitmap(nullptr), &bitmap);
    }
    EXPECT_EQ(image->Pixel(10, 5), Rgb(255, 0, 0));
    EXPECT_EQ(image->Pixel(13, 5), Rgb(0, 255, 0));
    EXPECT_EQ(image->Pixel(10, 7), Rgb(0, 0, 255));
    EXPECT_EQ(image->Pixel(13, 7), Rgb(255, 255, 255));
    EXPECT_EQ(image->Pixel(11, 6), Rgb(0, 0, 0));
    // The whole picture covers {10, 5, 14, 8} and the part {2, 12, 4, 14}; together they span {2,
    // 5, 14, 14}. The white corner at source (3, 2) lands at (2 + 3 - 2, 12 + 2 - 1) = (3, 13).
    EXPECT_EQ(InkBounds(*image, Rgb(1, 2, 3)), (Rect{2, 5, 14, 14}));
    EXPECT_EQ(image->Pixel(3, 13), Rgb(255, 255, 255));
    EXPECT_EQ(image->Pixel(2, 12), Rgb(0, 0, 0));
  }
}

TEST_F(Gdi, BlitsOutsideTheBitmapAreCut) {
  PictureBitmap bitmap = MarkedBitmap(PixelFormat::Rgb888);
  PictureBitmap broken = bitmap;
  broken.bits.resize(5);  // shorter than its rows claim
  auto image = CreateRasterImage(20, 20);
  {
    auto dc = CreateImageDc(*image);
    // Asks for 100 × 100 pixels from source (-1, 1). Only columns 0 to 3 and rows 1 and 2 exist,
    // so 4 × 2 pixels land at x 6 to 9 and y 5 and 6. The two calls after it, with too few bytes
    // and with a start past the last column, must leave no ink.
    dc->DrawBitmap(5, 5, 100, 100, bitmap, -1, 1);
    dc->DrawBitmap(0, 0, 4, 3, broken, 0, 0);
    dc->DrawBitmap(0, 0, 4, 3, bitmap, 9, 0);
  }
  // Source column −1 does not exist: the copy starts one pixel to the right.
  EXPECT_EQ(InkBounds(*image), (Rect{6, 5, 10, 7}));
  // Source (0, 2), the blue corner: one row below the first copied row.
  EXPECT_EQ(image->Pixel(6, 6), Rgb(0, 0, 255));
}

// A window shows again only what its context says was drawn, so every pixel a call changes
// must lie inside the drawn bounds, and measuring must draw nothing.
TEST_F(Gdi, DrawnBoundsHoldEveryChangedPixel) {
  auto upright = MakeFont({20});
  auto turned = MakeFont({20, kDefaultQuality, 900});
  FontRequest slanted{40};
  slanted.italic = true;
  auto italic = MakeFont(slanted);  // its "f" leans out past its advance
  const PictureBitmap bitmap = MarkedBitmap(PixelFormat::Rgb888);
  const std::u16string text = u"Wolf";
  const int32_t n = int32_t(text.size());
  // exact stays empty where the extent depends on the font or on how a wide line is joined; those
  // cases check only that the bounds contain the ink.
  struct Case {
    const char* name;
    std::function<void(DeviceContext&)> draw;
    Rect exact;  // when not empty, what the bounds must be
  } cases[] = {
      {"fill", [](DeviceContext& dc) { dc.FillSolidRect({3, 4, 20, 9}, 0); }, {3, 4, 20, 9}},
      {"clipped fill",
       [](DeviceContext& dc) {
         const Rect clip{10, 10, 30, 20};
         dc.SetClipRect(&clip);
         dc.FillSolidRect({0, 0, 100, 100}, 0);
       },
       {10, 10, 30, 20}},
      {"opaque box",
       [&](DeviceContext& dc) {
         const Rect box{5, 5, 60, 30};
         dc.SelectFont(upright.get());
         dc.SetBkColor(Rgb(0, 0, 255));
         dc.ExtTextOut(8, 6, kEtoOpaque, &box, text.data(), n, nullptr);
       },
       {}},
      {"text",
       [&](DeviceContext& dc) {
         dc.SelectFont(upright.get());
         dc.SetBkMode(kTransparent);
         dc.ExtTextOut(30, 40, 0, nullptr, text.data(), n, nullptr);
       },
       {}},
      {"italic text",
       [&](DeviceContext& dc) {
         dc.SelectFont(italic.get());
         dc.ExtTextOut(4, 40, 0, nullptr, u"jiff", 4, nullptr);
       },
       {}},
      {"turned text",
       [&](DeviceContext& dc) {
         dc.SelectFont(turned.get());
         dc.ExtTextOut(40, 90, 0, nullptr, text.data(), n, nullptr);
       },
       {}},
      {"clipped text",
       [&](DeviceContext& dc) {
         const Rect box{30, 40, 45, 55};
         dc.SelectFont(upright.get());
         dc.ExtTextOut(30, 40, kEtoClipped, &box, text.data(), n, nullptr);
       },
       {}},
      {"wide line",
       [](DeviceContext& dc) {
         // The pen is three pixels wide, so its ink reaches beyond the points, and bounds taken
         // from the points alone would be too small.
         const Point points[] = {{10, 80}, {60, 95}, {90, 20}};
         dc.SelectPen({Rgb(255, 0, 0), 3});
         dc.Polyline(points, 3);
       },
       {}},
      {"bitmap", [&](DeviceContext& dc) { dc.DrawBitmap(50, 50, 4, 3, bitmap, 0, 0); }, {50, 50, 54, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = CreateRasterImage(100, 100);
    Rect drawn;
    {
      // The context reports through the pointer, so drawn is declared outside the scope and read
      // once the context is gone.
      auto dc = CreateImageDc(*image, &drawn);
      c.draw(*dc);
    }
    const Rect ink = InkBounds(*image);
    // Without ink the containment check below would hold for any bounds.
    ASSERT_FALSE(ink.IsEmpty());
    // The union equals drawn only if no ink lies outside it. The bounds may be larger than the
    // ink, but not smaller.
    EXPECT_EQ(UnionRects(drawn, ink), drawn) << drawn.left << "," << drawn.top << "," << drawn.right << ","
                                             << drawn.bottom;
    if (!c.exact.IsEmpty()) {
      EXPECT_EQ(drawn, c.exact);
    }
  }

  // Measuring and filling a rectangle of zero width change no pixel, so the bounds must still be
  // empty afterwards.
  auto image = CreateRasterImage(100, 100);
  Rect drawn;
  {
    auto dc = CreateImageDc(*image, &drawn);
    dc->SelectFont(upright.get());
    EXPECT_GT(dc->GetTextExtent(text.data(), n).cx, 0);
    dc->FillSolidRect({10, 10, 10, 50}, 0);  // an empty rectangle
  }
  EXPECT_TRUE(drawn.IsEmpty());
}

}  // namespace
}  // namespace korvo
