/*
 * Checks which fonts the cache keeps, in what order, and how they are made. Fonts are listed from
 * the least to the most recently used and found by size, flags and escapement. The cache holds one
 * reference to each font and a drawing context holds another while the font is selected. Passing
 * the bound drops the oldest font no context uses, so the list may outgrow it until a context
 * closes.
 */
#include "layout/font_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout/draw_context.h"
#include "support/gui_application.h"

namespace korvo {
namespace {

class FontCacheTest : public ::testing::Test {
 protected:
  // Run once before the first test of the group, ahead of the cache and device context that every
  // test makes anew.
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }

  // The order matters as much as the sizes: the first is the next to go.
  std::vector<int32_t> Sizes() const {
    std::vector<int32_t> sizes;
    for (const FontEntry* e : cache_.Entries()) sizes.push_back(e->size);
    return sizes;
  }

  FontCache cache_;
  // Declared after the cache, so it is destroyed first. The drawing contexts are locals of the
  // tests and go before both.
  std::unique_ptr<DeviceContext> dc_ = CreateMemoryDc();
};

TEST_F(FontCacheTest, KeepsTheMostRecentlyUsedUpToItsBound) {
  FontEntry* first = cache_.Acquire(10, 0, 0);
  // Made-up measurements, so that their return to -1 can be seen once the record serves another
  // font.
  first->lineHeight = first->ascentValue = first->hyphenWidth = 5;
  for (int32_t size = 11; size <= 15; ++size) cache_.Acquire(size, 0, 0);
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 11, 12, 13, 14, 15}));
  // A hit moves the font to the end without making a new one.
  EXPECT_EQ(cache_.Acquire(10, 0, 0), first);
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{11, 12, 13, 14, 15, 10}));
  // Flags and escapement are part of the key.
  FontEntry* bold = cache_.Acquire(10, fontflag::kBold, 0);
  // Two new keys on top of six fonts push out the two oldest, 11 and 12.
  FontEntry* turned = cache_.Acquire(10, 0, 900);
  EXPECT_NE(bold, first);
  EXPECT_NE(turned, first);
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{13, 14, 15, 10, 10, 10}));
  // The record of the oldest is reused, with its measurements forgotten.
  cache_.Acquire(16, 0, 0);
  cache_.Acquire(17, 0, 0);
  cache_.Acquire(18, 0, 0);
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 10, 10, 16, 17, 18}));
  // The three fonts of size 10 go in turn. The plain one is the oldest of them, so its record
  // becomes size 19, which the checks on the old pointer show.
  for (int32_t size = 19; size <= 21; ++size) cache_.Acquire(size, 0, 0);
  EXPECT_EQ(cache_.Entries().size(), 6u);
  EXPECT_EQ(cache_.Entries()[0]->size, 16);
  EXPECT_TRUE(first->valid);
  EXPECT_EQ(first->size, 19);
  EXPECT_EQ(first->lineHeight, -1);
  EXPECT_EQ(first->ascentValue, -1);
  EXPECT_EQ(first->hyphenWidth, -1);
  // The one reference is the cache's own; no context has selected the font.
  EXPECT_EQ(first->refs, 1);
}

TEST_F(FontCacheTest, BoundAcceptsOnlyOneToNinetyNine) {
  struct Case {
    int32_t requested;
    int32_t bound;
  } cases[] = {{0, 6}, {100, 6}, {-3, 6}, {1, 1}, {99, 99}, {6, 6}};
  for (const Case& c : cases) {
    // Setting 6 first makes a refused request visible: the bound stays 6 instead of falling back
    // to some default or the nearest limit.
    cache_.SetCacheSize(6);
    cache_.SetCacheSize(c.requested);
    EXPECT_EQ(cache_.Bound(), c.bound) << c.requested;
  }
}

TEST_F(FontCacheTest, OnlyAnotherFaceOrQualityEmptiesTheCache) {
  // Size, weight and rotation reach a font through its key, so fonts made under other settings can
  // stay. The face and the quality are not in the key, and a change there would leave wrong fonts
  // to be found. Faces are compared exactly: "tahoma" counts as another one.
  struct Case {
    const char16_t* face;
    int32_t baseSize;
    bool bold, cleartype;
    int32_t orientation;
    bool kept;
  } cases[] = {
      {u"Tahoma", 12, false, false, 0, true},   {u"Tahoma", 20, false, false, 0, true},
      {u"Tahoma", 12, true, false, 0, true},    {u"Tahoma", 12, false, false, 2700, true},
      {u"tahoma", 12, false, false, 0, false},  {u"DejaVu Serif", 12, false, false, 0, false},
      {u"Tahoma", 12, false, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    cache_.SetParameters(u"Tahoma", 12, false, false, 0);
    // One font is enough to tell a kept cache from an emptied one.
    cache_.Acquire(12, 0, 0);
    cache_.SetParameters(c.face, c.baseSize, c.bold, c.cleartype, c.orientation);
    EXPECT_EQ(cache_.Entries().empty(), !c.kept);
    EXPECT_EQ(cache_.BaseSize(), c.baseSize);
    EXPECT_EQ(cache_.Orientation(), c.orientation);
    cache_.Clear();
  }
}

TEST_F(FontCacheTest, ASmallerBoundTakesEffectAtOnce) {
  DrawContext context(cache_);
  context.OpenOn(dc_.get(), 0, 0xFFFFFF);
  context.SelectFontSize(10, 0, true);  // the oldest, and in use
  for (int32_t size = 11; size <= 15; ++size) cache_.Acquire(size, 0, 0);
  cache_.SetCacheSize(3);
  // Six fonts have to become three: 10 is passed over because the context holds it, so 11, 12 and
  // 13 go.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 14, 15})) << "the oldest unused fonts go, the one in use stays";
  context.Close();
  cache_.SetCacheSize(1);
  // With the context closed, 10 has no protection left and goes along with 14.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{15}));
  cache_.SetCacheSize(6);
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{15})) << "a larger bound makes nothing";
}

TEST_F(FontCacheTest, FontsInUseOutliveTheBound) {
  DrawContext context(cache_);
  context.OpenOn(dc_.get(), 0, 0xFFFFFF);
  context.SelectFontSize(10, 0, true);
  FontEntry* held = context.SelectedFont();
  // One reference for the cache and one for the context.
  EXPECT_EQ(held->refs, 2);
  for (int32_t size = 11; size <= 16; ++size) cache_.Acquire(size, 0, 0);
  // The oldest is still selected, so the cache grew instead of taking it.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(dc_->SelectedFont(), held->font.get());
  context.Close();
  // Closing gives the font back, and as the cache is one over its bound, the oldest goes at once
  // without waiting for the next request.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(dc_->SelectedFont(), nullptr);
}

TEST_F(FontCacheTest, AFontStillSharedGoesFirstWhenOneContextLetsGo) {
  cache_.Acquire(9, 0, 0);
  DrawContext a(cache_), b(cache_);
  auto otherDc = CreateMemoryDc();
  a.OpenOn(dc_.get(), 0, 0);
  b.OpenOn(otherDc.get(), 0, 0);
  a.SelectFontSize(10, 0, true);
  b.SelectFontSize(10, 0, true);
  EXPECT_EQ(a.SelectedFont(), b.SelectedFont());
  // The cache and both contexts.
  EXPECT_EQ(a.SelectedFont()->refs, 3);
  cache_.Acquire(11, 0, 0);
  a.Close();
  // The first release moves the font from between 9 and 11 to the front, although the other
  // context still uses it.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 9, 11}));
  EXPECT_EQ(b.SelectedFont()->refs, 2);
  b.Close();
  // The last release leaves it there, and within the bound nothing is dropped.
  EXPECT_EQ(Sizes(), (std::vector<int32_t>{10, 9, 11}));
  EXPECT_EQ(cache_.Entries()[0]->refs, 1);
}

TEST_F(FontCacheTest, AContextOutlivesAClear) {
  DrawContext context(cache_);
  context.OpenOn(dc_.get(), 0, 0);
  context.SelectFontSize(10, 0, true);
  FontEntry* before = context.SelectedFont();
  Font* font = before->font.get();
  cache_.Clear();
  EXPECT_TRUE(cache_.Entries().empty());
  EXPECT_FALSE(before->valid);
  // The cache has given up its reference; the one left is the context's and keeps the font alive.
  EXPECT_EQ(before->refs, 1);
  // The font is still selected and still measures.
  EXPECT_EQ(dc_->SelectedFont(), font);
  EXPECT_GT(dc_->GetTextExtent(u"x", 1).cx, 0);
  // The same key again makes a new live entry; the old one dies as it is released.
  context.SelectFontSize(10, 0, true);
  EXPECT_TRUE(context.SelectedFont()->valid);
  EXPECT_EQ(cache_.Entries().size(), 1u);
  // Clearing once more leaves the context as the sole holder, so closing has to release the font
  // and take it off the device context.
  cache_.Clear();
  context.Close();
  EXPECT_EQ(dc_->SelectedFont(), nullptr);
}

TEST_F(FontCacheTest, FontsAreMadeFromTheirKeyAndTheSettings) {
  struct Case {
    const char16_t* face;
    bool bold, cleartype;
    int32_t orientation;
    int32_t size;
    uint32_t flags;
    // When set, the font ignores the orientation: the row with 2700 expects an escapement of 0,
    // while 900 without it is kept.
    bool unrotated;
    // expected
    uint32_t keyFlags;
    // Negative, as a LogFont measures characters without their leading. Size 12 gives -12, and -14
    // for a phonetic run.
    int32_t height;
    int32_t weight;
    int32_t escapement;
    uint8_t quality;
    // A face name has room for 31 characters and a closing zero, so the long one is cut after
    // "longer" and its space.
    const char16_t* createdFace;
  } cases[] = {
      {u"DejaVu Serif", true, false, 0, 12, 0, false, 0x40, -12, 700, 0, kDefaultQuality, u"DejaVu Serif"},
      // The status bar's font is never bold and always the handheld's face.
      {u"DejaVu Serif", true, false, 0, 9, 0x30000, true, 0x30000, -9, 400, 0, kDefaultQuality, u"Tahoma"},
      // Phonetic runs use their own face, two pixels taller.
      {u"DejaVu Serif", false, false, 0, 12, 0x100, false, 0x100, -14, 400, 0, kDefaultQuality, u"NewtonUni"},
      {u"DejaVu Serif", false, true, 900, 15, 0x480, false, 0x480, -15, 400, 900, kClearTypeQuality,
       u"DejaVu Serif"},
      {u"DejaVu Serif", false, false, 2700, 15, 0, true, 0, -15, 400, 0, kDefaultQuality, u"DejaVu Serif"},
      {u"A face name that is far longer than thirty-one characters", false, false, 0, 12, 0, false, 0, -12, 400, 0,
       kDefaultQuality, u"A face name that is far longer "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    cache_.SetParameters(c.face, 12, c.bold, c.cleartype, c.orientation);
    DrawContext context(cache_);
    context.OpenOn(dc_.get(), 0, 0);
    context.SelectFontSize(c.size, c.flags, c.unrotated);
    const FontEntry* entry = context.SelectedFont();
    EXPECT_EQ(entry->fontFlags, c.keyFlags);
    EXPECT_EQ(entry->size, c.size);
    EXPECT_EQ(entry->escapement, c.escapement);
    const LogFont& made = entry->font->Description();
    EXPECT_EQ(made.height, c.height);
    EXPECT_EQ(made.weight, c.weight);
    EXPECT_EQ(made.escapement, c.escapement);
    EXPECT_EQ(made.orientation, c.escapement);
    EXPECT_EQ(made.quality, c.quality);
    // Italic and underline come from the flags asked for, 0x80 and 0x400; the row with 0x480 has
    // both.
    EXPECT_EQ(made.italic, (c.flags & 0x80) != 0);
    EXPECT_EQ(made.underline, (c.flags & 0x400) != 0);
    EXPECT_EQ(std::u16string(made.faceName), c.createdFace);
  }
}

}  // namespace
}  // namespace korvo
