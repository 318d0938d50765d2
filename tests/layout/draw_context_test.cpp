/*
 * Checks that a DrawContext sets up a device, caches what it selects and measures, and puts the
 * device back on Close. Fonts come from a FontCache, whose entries the context holds by reference
 * count while they are selected. Measurements are compared with direct calls on the same device.
 */
#include "layout/draw_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/gui_application.h"

namespace korvo {
namespace {

class DrawContextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }
  // The orientation of 900 makes rotated and unrotated fonts differ, which the last argument of
  // SelectFont chooses between.
  void SetUp() override { cache_.SetParameters(u"Tahoma", 12, false, false, 900); }

  FontCache cache_;
  OffscreenHost host_{120, 80};
};

TEST_F(DrawContextTest, PaintContextStartsCleanAndRestoresTheDeviceOnClose) {
  // Clears the update area first, so that the paint rectangle can be exactly the one invalidated
  // next.
  host_.Validate();
  Rect dirty{10, 10, 30, 20};
  host_.Invalidate(&dirty);
  PaintInfo paint;
  DrawContext context(cache_);
  ASSERT_TRUE(context.Open(&host_, &paint, Rgb(1, 2, 3), Rgb(4, 5, 6)));
  DeviceContext* dc = context.Dc();
  EXPECT_EQ(paint.dc, dc);
  EXPECT_EQ(paint.paintRect, dirty);
  EXPECT_EQ(dc->BkMode(), kTransparent);
  EXPECT_EQ(dc->TextColor(), Rgb(1, 2, 3));
  EXPECT_EQ(dc->BkColor(), Rgb(4, 5, 6));
  EXPECT_EQ(context.PenColor(), 0u);

  Font* before = dc->SelectedFont();
  Pen penBefore = dc->SelectedPen();
  // The first argument is a step from the base size of 12, so 2 asks for size 14.
  context.SelectFont(2, 0, false);
  FontEntry* entry = context.SelectedFont();
  EXPECT_EQ(entry->size, 14);
  EXPECT_EQ(entry->escapement, 900);
  EXPECT_EQ(dc->SelectedFont(), entry->font.get());
  // The same key again changes nothing, not even the reference count.
  context.SelectFontSize(14, 0, false);
  EXPECT_EQ(context.SelectedFont(), entry);
  // One reference belongs to the cache and one to this context.
  EXPECT_EQ(entry->refs, 2);
  context.SelectFont(2, 0, true);
  EXPECT_EQ(context.SelectedFont()->escapement, 0);

  context.SetPenColor(0);  // already black: no pen is made
  EXPECT_EQ(dc->SelectedPen(), penBefore);
  context.SetPenColor(Rgb(255, 0, 0));
  context.SetPenColor(Rgb(0, 255, 0));
  EXPECT_EQ(dc->SelectedPen().color, Rgb(0, 255, 0));
  context.SetTextColor(Rgb(9, 9, 9));
  EXPECT_EQ(dc->TextColor(), Rgb(9, 9, 9));

  // The host's image has one context at a time: a nested user shares it (and here keeps it
  // alive past Close, to look at what Close left in it).
  EXPECT_EQ(host_.GetDc(), dc);
  context.Close();
  EXPECT_FALSE(context.IsOpen());
  EXPECT_EQ(dc->SelectedFont(), before);
  EXPECT_EQ(dc->SelectedPen(), penBefore);
  EXPECT_TRUE(host_.UpdateRect().IsEmpty());
  // The context has let go of this entry, and the cache's own reference is left.
  EXPECT_EQ(entry->refs, 1);
  // Pairs with the GetDc above.
  host_.ReleaseDc(dc);
}

TEST_F(DrawContextTest, MeasuresOnceAndAgreesWithTheDevice) {
  DrawContext context(cache_);
  ASSERT_TRUE(context.Open(&host_, nullptr, 0, 0xFFFFFF));
  context.SelectFont(0, fontflag::kBold, true);
  FontEntry* entry = context.SelectedFont();
  // -1 marks a value not measured yet.
  EXPECT_EQ(entry->lineHeight, -1);
  TextMetrics tm = context.Dc()->GetTextMetrics();
  LineMetrics metrics = context.GetLineMetrics();
  EXPECT_EQ(metrics.height, tm.ascent + tm.descent + tm.externalLeading);
  EXPECT_EQ(metrics.ascent, tm.ascent);
  EXPECT_EQ(entry->lineHeight, metrics.height);
  EXPECT_EQ(entry->ascentValue, metrics.ascent);
  // Later answers come from the entry.
  entry->lineHeight = 99;
  EXPECT_EQ(context.GetLineMetrics().height, 99);

  int32_t hyphen = context.HyphenWidth();
  EXPECT_EQ(hyphen, context.Dc()->GetTextExtent(u"-", 1).cx);
  EXPECT_EQ(entry->hyphenWidth, hyphen);
  EXPECT_EQ(context.PixelsPerInch(), 96);

  const std::u16string text = u"Measure me";
  std::vector<int32_t> extents(text.size()), direct(text.size());
  int32_t total = 0;
  // The limit of 30 pixels decides the returned count, while the extents and the total cover the
  // whole text.
  int32_t fit = context.MeasureText(text.data(), int32_t(text.size()), 30, extents.data(), &total);
  int32_t directFit = 0;
  Size size = context.Dc()->GetTextExtentExPoint(text.data(), int32_t(text.size()), 30, &directFit, direct.data());
  EXPECT_EQ(fit, directFit);
  EXPECT_GT(fit, 0);
  EXPECT_LT(fit, int32_t(text.size()));
  // The count is exact: the last character that fits ends within 30 pixels and the next one ends
  // beyond.
  EXPECT_LE(extents[size_t(fit - 1)], 30);
  EXPECT_GT(extents[size_t(fit)], 30);
  EXPECT_EQ(total, size.cx);
  EXPECT_EQ(extents, direct);
  context.Close();
  // A closed context measures nothing and sets the total to 0, so no old width is left in it.
  EXPECT_EQ(context.MeasureText(text.data(), 3, 100, extents.data(), &total), 0);
  EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace korvo
