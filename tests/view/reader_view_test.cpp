/*
 * Paints a ReaderView into an offscreen image and checks single pixels, pixel counts and layout
 * positions against each other. A test first stores its settings, then opens a book from a
 * temporary directory and shows it on a host of known size. Expected places are worked out from
 * the view's own formatter, so they follow the font's real measurements. Some tests invalidate the
 * whole host before painting, while others call OnPaint alone to see that the view itself marked
 * what had changed.
 */
#include "view/reader_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/opener.h"
#include "layout/draw_context.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "support/picture_builder.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

// The page background wherever a test stores no other colour, and the default that Ink compares
// with.
constexpr ColorRef kWhite = 0xFFFFFF;

// Builds 40 paragraphs of 60 words and a closing "end.", enough to fill four columns and still
// leave pages to turn. The first word is "Reading", which the highlighting test relies on for its
// run of 7 characters.
std::string LongText() {
  std::string text;
  for (int p = 0; p < 40; ++p) {
    for (int w = 0; w < 60; ++w) text += (w % 7 == 0 ? "Reading " : w % 3 ? "pages " : "turn ");
    text += "end.\n";
  }
  return text;
}

class ReaderViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
  // Smoothing is off so that glyph pixels have exactly the text colour, which the counts depend
  // on. The status bar is off so that text gets the full height; tests that need it switch it on
  // before making a view. BookmarkStore::Load as the record source is what lets tests cast a
  // book's record to BookmarkStore.
  void SetUp() override {
    bookOptions_.records = &BookmarkStore::Load;
    Set(param::kFontFace, u"DejaVu Sans");
    Set(param::kFontCleartype, 0);
    Set(param::kFontBold, 0);
    Set(param::kShowProgress, 0);
  }

  static void Set(const char16_t* name, int32_t value) { Settings::SetInt(param::kSection, name, value); }
  static void Set(const char16_t* name, const char16_t* value) { Settings::SetString(param::kSection, name, value); }

  std::unique_ptr<Book> Open(const std::string& name, const std::string& bytes) {
    return OpenBook(dir_.WriteFile16(name, bytes), bookOptions_);
  }
  // A view on the host, showing the book, painted once whole.
  std::unique_ptr<ReaderView> Show(OffscreenHost& host, std::unique_ptr<Book> book) {
    // The view is given a plain pointer to the host, so callers declare the host first and it is
    // destroyed last.
    auto view = std::make_unique<ReaderView>(&host);
    view->FirstShow();
    view->SetBook(std::move(book));
    Paint(host, *view);
    return view;
  }
  static void Paint(OffscreenHost& host, ReaderView& view) {
    host.Invalidate(nullptr);
    view.OnPaint();
  }
  // Pixels of the logical rectangle that are not `background`.
  static int Ink(ReaderView& view, const RasterImage& image, Rect logical, ColorRef background = kWhite) {
    // The rectangle is a copy that is turned in place, so callers can give page coordinates in any
    // orientation while the loop below reads screen pixels.
    view.Surface().RectToScreen(logical, view.ClientRect());
    int ink = 0;
    for (int32_t y = logical.top; y < logical.bottom; ++y)
      for (int32_t x = logical.left; x < logical.right; ++x) ink += image.Pixel(x, y) != background;
    return ink;
  }
  static int Count(const RasterImage& image, ColorRef color) {
    int n = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) n += image.Pixel(x, y) == color;
    return n;
  }
  // The screen pixel that shows the logical pixel (x, y).
  static Point ScreenPixel(int32_t orientation, const Rect& client, int32_t x, int32_t y) {
    // In a client of 360 by 480 at 900, logical (0, 0) lands on (0, 479) and (479, 359) on (359,
    // 0); at 2700 the two places are exchanged. The arithmetic is written out here so that the
    // view's own turning is not used to check itself.
    switch (orientation) {
      case 900: return {y, client.bottom - 1 - x};
      case 1800: return {client.right - 1 - x, client.bottom - 1 - y};
      case 2700: return {client.right - 1 - y, x};
      default: return {x, y};
    }
  }

  testing::TempRegistry registry_;
  testing::TempDir dir_;
  BookOptions bookOptions_;
};

// Each column has text and the space between columns stays blank, and a turned page shows
// the upright page turned: the same lines, the same ink, the right way round.
TEST_F(ReaderViewTest, OrientationsAndColumnsPutTheTextWhereThePageIs) {
  const int32_t margins = 12;
  Set(param::kMargins, margins);
  for (int32_t columns = 1; columns <= 4; ++columns) {
    Set(param::kColumns, columns);
    Set(param::kOrientation, 0);
    // One upright page per number of columns is the reference for both the end position and the
    // ink of the turned pages.
    OffscreenHost upright(480, 360);
    auto reference = Show(upright, Open("long.txt", LongText()));
    const TextPosition end = reference->Formatter()->End();
    for (int32_t orientation : {0, 900, 1800, 2700}) {
      // The trace number holds both values: 20900 means two columns at 900.
      SCOPED_TRACE(columns * 10000 + orientation);
      Set(param::kOrientation, orientation);
      const bool turned = orientation == 900 || orientation == 2700;
      // Width and height are exchanged for the quarter turns, so the logical page stays 480 by 360
      // and the line breaks can be compared.
      OffscreenHost host(turned ? 360 : 480, turned ? 480 : 360);
      auto view = Show(host, Open("long.txt", LongText()));
      ASSERT_EQ(view->PageWidth(), 480);
      ASSERT_EQ(view->PageHeight(), 360);
      EXPECT_EQ(view->Formatter()->End(), end) << "the same page in every orientation";
      const RasterImage& image = host.Image();
      const int32_t w = view->ColumnWidth();
      for (int32_t c = 0; c < columns; ++c) {
        EXPECT_GT(Ink(*view, image, Rect{c * w + margins, 0, (c + 1) * w - margins, 360}), 500) << c;
        // The blank strips stop 2 pixels short of the text, so 10 of the 12 margin pixels are
        // checked and a glyph that reaches slightly over its edge does no harm.
        EXPECT_EQ(Ink(*view, image, Rect{c * w, 0, c * w + margins - 2, 360}), 0) << c;
        EXPECT_EQ(Ink(*view, image, Rect{(c + 1) * w - margins + 2, 0, (c + 1) * w, 360}), 0) << c;
      }
      // Ink of the upright page found at the turned place, within a pixel, and the other way.
      int matched = 0;
      int inked = 0;
      const Rect client = host.ClientRect();
      auto inkNear = [&](const RasterImage& im, Point p) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (im.Pixel(p.x + dx, p.y + dy) != kWhite) return true;
        return false;
      };
      // The outermost pixels are left out because inkNear looks one pixel further in each
      // direction and must stay inside the image.
      for (int32_t y = 1; y < 359; ++y) {
        for (int32_t x = 1; x < 479; ++x) {
          if (upright.Image().Pixel(x, y) == kWhite) continue;
          ++inked;
          matched += inkNear(image, ScreenPixel(orientation, client, x, y));
        }
      }
      // Makes sure there is enough ink for the percentage below to mean something; two nearly
      // blank pages would otherwise agree.
      ASSERT_GT(inked, 1000);
      // Turned glyphs need not match pixel for pixel, so a few may miss: of 2000 inked pixels more
      // than 1940 must be found.
      EXPECT_GT(matched, inked * 97 / 100);
    }
  }
}

TEST_F(ReaderViewTest, ColoursAndHighlightedRuns) {
  // The three colours differ from each other and from white, so a pixel's value tells what was
  // drawn there.
  const ColorRef text = Rgb(0x20, 0x30, 0x40);
  const ColorRef background = Rgb(0xF0, 0xE8, 0xD0);
  const ColorRef highlighted = Rgb(0x90, 0xF0, 0x90);
  Settings::SetInt(kColorsSection, u"Text", static_cast<int32_t>(text));
  Settings::SetInt(kColorsSection, u"Background", static_cast<int32_t>(background));
  Settings::SetInt(kColorsSection, u"Highlighted Background", static_cast<int32_t>(highlighted));
  Set(param::kMargins, 6);
  OffscreenHost host(320, 240);
  auto view = Show(host, Open("long.txt", LongText()));
  EXPECT_EQ(host.Image().Pixel(1, 1), background);
  EXPECT_GT(Count(host.Image(), text), 200);  // unsmoothed glyphs are exactly the text colour
  EXPECT_EQ(Count(host.Image(), highlighted), 0);

  // The first run highlighted: the margin and indent before it keep the page background.
  view->SetSelection(TextPosition(0, 0), 7);
  // Nothing is invalidated here, so the highlight appears only if SetSelection marked the changed
  // area for painting.
  view->OnPaint();
  const LayoutLine& first = view->Formatter()->Lines().front();
  // Text starts after the margin of 6 and the first line's indent, and the highlight must start
  // there too.
  const int32_t indentEnd = 6 + first.x;
  ASSERT_GT(first.x, 0);
  EXPECT_EQ(Ink(*view, host.Image(), Rect{0, 0, indentEnd, first.height}, background), 0);
  const int32_t runEnd = indentEnd + first.Advance(7);
  // The letters cover part of the run, so half of its area is asked for and not the whole.
  EXPECT_GT(Count(host.Image(), highlighted), first.Advance(7) * first.height / 2);
  // The lowest row, just inside the run, lies below the capital R and shows the highlight; one
  // pixel past the run's end the page background is back.
  EXPECT_EQ(host.Image().Pixel(indentEnd + 1, first.height - 1), highlighted);
  EXPECT_EQ(host.Image().Pixel(runEnd + 1, first.height - 1), background);

  // A length of zero takes the highlight away, again without an Invalidate from the test.
  view->SetSelection(TextPosition(), 0);
  view->OnPaint();
  EXPECT_EQ(Count(host.Image(), highlighted), 0);
}

TEST_F(ReaderViewTest, BookmarkMarksFollowTheStatusBar) {
  const ColorRef tick = Rgb(0xFF, 0, 0x80);
  Settings::SetInt(kColorsSection, u"Bookmark Tick", static_cast<int32_t>(tick));
  Set(param::kColumns, 2);
  Set(param::kMargins, 5);
  Set(param::kShowProgress, 1);
  OffscreenHost host(480, 300);
  auto view = Show(host, Open("long.txt", LongText()));
  ASSERT_TRUE(view->StatusShown());
  EXPECT_EQ(view->TextHeight(), 300 - view->StatusHeight());
  EXPECT_GT(view->StatusHeight(), 0);

  // A bookmark on the first line of the second column is marked inside that column.
  const ColumnView second = view->Formatter()->ColumnLines(1);
  ASSERT_GT(second.Count(), 2);
  const LayoutLine& line = second.Line(0);
  auto* store = dynamic_cast<BookmarkStore*>(view->GetBook()->Record());
  ASSERT_NE(store, nullptr);
  // The bookmark sits 4 characters into the line, so its mark belongs after the width of those
  // characters and not at the line's start.
  store->AddBookmark(u"note", line.start.Advanced(4));
  Paint(host, *view);
  // Adds up the first column's width, the margin of 5, the line's indent and the width of its
  // first 4 characters.
  const int32_t x = view->ColumnWidth() + 5 + line.x + line.Advance(4);
  EXPECT_EQ(host.Image().Pixel(x, 2), tick);
  EXPECT_EQ(host.Image().Pixel(x + 2, 0), tick);  // the flag at its top
  EXPECT_GT(Count(host.Image(), tick), line.height);

  // Without the status bar the text shows no marks, but a line redrawn on its own does.
  Set(param::kShowProgress, 0);
  // A second host, so that marks painted on the first one cannot be counted here.
  OffscreenHost other(480, 300);
  auto plain = Show(other, Open("long.txt", LongText()));
  EXPECT_EQ(plain->TextHeight(), 300);
  const LayoutLine& top = plain->Formatter()->ColumnLines(1).Line(0);
  dynamic_cast<BookmarkStore*>(plain->GetBook()->Record())->AddBookmark(u"note", top.start.Advanced(4));
  Paint(other, *plain);
  EXPECT_EQ(Count(other.Image(), tick), 0);
  const ColorRef underline = Rgb(0, 0x80, 0xFF);
  plain->RepaintLine(1, 0, underline);
  const int32_t x2 = plain->ColumnWidth() + 5 + top.x + top.Advance(4);
  EXPECT_EQ(other.Image().Pixel(x2, 2), tick);
  // The underline is in the last pixel row of the line; 20 pixels to the right keeps clear of the
  // mark and its flag.
  EXPECT_EQ(other.Image().Pixel(x2 + 20, top.height - 1), underline);
  plain->RepaintLine(1, 999, underline);  // no such line: nothing happens
  plain->RepaintLine(5, 0, underline);
}

TEST_F(ReaderViewTest, ABookmarkAtTheLargestOffsetIsMarkedOnce) {
  // A stored record may hold any offset; stepping past one at the very end of the range must
  // not wrap around to the start of its paragraph and find it again for ever.
  const ColorRef tick = Rgb(0xFF, 0, 0x80);
  Settings::SetInt(kColorsSection, u"Bookmark Tick", static_cast<int32_t>(tick));
  Set(param::kShowProgress, 1);
  OffscreenHost host(480, 300);
  auto view = Show(host, Open("long.txt", LongText()));
  const LayoutLine& line = view->Formatter()->Lines().front();
  auto* store = dynamic_cast<BookmarkStore*>(view->GetBook()->Record());
  ASSERT_NE(store, nullptr);
  store->AddBookmark(u"far", TextPosition(line.start.paragraph, INT32_MAX));
  // A search that wraps around would never come back from this call, so the failure would be a
  // hang and not a failed check.
  Paint(host, *view);
  EXPECT_GT(Count(host.Image(), tick), 0);
}

TEST_F(ReaderViewTest, APictureBookShowsItsSlicesCentredOnBlack) {
  testing::PngPicture png;
  png.width = 100;
  png.height = 200;
  for (int i = 0; i < png.width * png.height; ++i) png.samples.insert(png.samples.end(), {0xFF, 0, 0});
  // The status bar is asked for, yet a picture book shows none and the picture area keeps all 400
  // rows.
  Set(param::kShowProgress, 1);
  OffscreenHost host(300, 400);
  auto view = Show(host, Open("red.png", testing::EncodePng(png)));
  EXPECT_FALSE(view->StatusShown());
  EXPECT_EQ(view->TextHeight(), 400);
  EXPECT_EQ(view->BackgroundColor(), Rgb(0, 0, 0));
  const RasterImage& image = host.Image();
  for (int32_t y = 0; y < 200; ++y) {
    // The picture is centred across but starts at the top: (300 - 100) / 2 = 100, so it covers x
    // from 100 to 199 and y from 0 to 199. Both edge columns and their outer neighbours are
    // checked in each row, so a shift of one pixel or a gap between slices would show.
    EXPECT_EQ(image.Pixel(100, y), Rgb(0xFF, 0, 0)) << y;  // the slices join without gaps
    EXPECT_EQ(image.Pixel(199, y), Rgb(0xFF, 0, 0)) << y;
    EXPECT_EQ(image.Pixel(99, y), Rgb(0, 0, 0)) << y;
    EXPECT_EQ(image.Pixel(200, y), Rgb(0, 0, 0)) << y;
  }
  EXPECT_EQ(image.Pixel(150, 200), Rgb(0, 0, 0));
  EXPECT_EQ(image.Pixel(299, 399), Rgb(0, 0, 0));
}

TEST_F(ReaderViewTest, InputBoxAndPopup) {
  const ColorRef inputBack = Rgb(0x10, 0x80, 0x10);
  const ColorRef frame = Rgb(0x33, 0x22, 0x11);
  Settings::SetInt(kColorsSection, u"User input background", static_cast<int32_t>(inputBack));
  Settings::SetInt(kColorsSection, u"Text", static_cast<int32_t>(frame));
  OffscreenHost host(600, 400);
  auto view = Show(host, Open("long.txt", LongText()));
  EXPECT_EQ(view->InputRect().left, 100);
  EXPECT_EQ(view->InputRect().right, 500);
  EXPECT_EQ(view->InputRect().top, 20);
  view->ShowInput(u"50%");
  view->OnPaint();
  const Rect box = view->InputRect();
  EXPECT_EQ(host.Image().Pixel(box.left, box.top), inputBack);
  EXPECT_EQ(host.Image().Pixel(box.right - 1, box.bottom - 1), inputBack);
  EXPECT_NE(host.Image().Pixel(box.left - 1, box.top), inputBack);
  // Looks for the typed text: pixels inside the box that do not have the box's own colour.
  EXPECT_GT(Ink(*view, host.Image(), Rect{box.left + 2, box.top + 2, box.left + 40, box.bottom}, inputBack), 10);
  view->HideInput();
  // The page must cover the box again although the test invalidates nothing.
  view->OnPaint();
  EXPECT_EQ(Count(host.Image(), inputBack), 0);

  LineArray lines;
  std::unique_ptr<DeviceContext> memory = CreateMemoryDc();
  DrawContext dc;
  // The note is laid out outside any painting, so the drawing context is opened on a memory device
  // and closed before the popup is shown.
  dc.OpenOn(memory.get(), 0, kWhite);
  int32_t width = 200;
  int32_t height = 300;
  const std::u16string note = u"A note about this page";
  view->Formatter()->LayoutText(dc, width, height, 0, note.data(), static_cast<int32_t>(note.size()), lines);
  dc.Close();
  // Built after the layout from width and height, with 6 more pixels across and 4 more down to
  // leave room around the text.
  const Rect popup{50, 60, 50 + width + 6, 60 + height + 4};
  view->ShowPopup(note, lines, popup);
  view->OnPaint();
  EXPECT_EQ(host.Image().Pixel(popup.left, popup.top), frame);
  EXPECT_EQ(host.Image().Pixel(popup.right - 1, popup.bottom - 1), frame);
  EXPECT_EQ(host.Image().Pixel(popup.left + 1, popup.top + 1), kWhite);
  // A frame one pixel wide around this rectangle has 2 * (width + height) + 16 pixels. Text shares
  // its colour, so the count can only be a lower bound.
  EXPECT_GT(Count(host.Image(), frame), 2 * (width + height));
}

TEST_F(ReaderViewTest, PaintingKeepsToTheUpdateRectangle) {
  // A quarter turn makes the update rectangle, given in screen pixels, differ from the page's own
  // coordinates, so a missing conversion would show.
  Set(param::kOrientation, 900);
  OffscreenHost host(400, 300);
  auto view = Show(host, Open("long.txt", LongText()));
  const ColorRef marker = Rgb(0, 0xFF, 0);
  // Green is used neither by the page nor by its text, so a pixel that is still green was not
  // painted.
  host.Image().Fill(marker);
  // Drops whatever was still waiting to be painted, leaving the rectangle below as the whole
  // update region.
  host.Validate();
  const Rect update{100, 50, 220, 130};
  host.Invalidate(&update);
  view->OnPaint();
  EXPECT_TRUE(host.UpdateRect().IsEmpty());
  int inside = 0;
  for (int32_t y = 0; y < 300; ++y) {
    for (int32_t x = 0; x < 400; ++x) {
      const bool in = update.Contains(x, y);
      if (!in) {
        // Stops at the first stray pixel, as painting the full window would otherwise report over
        // a hundred thousand failures.
        ASSERT_EQ(host.Image().Pixel(x, y), marker) << x << "," << y;
      } else {
        inside += host.Image().Pixel(x, y) != marker;
      }
    }
  }
  // All 120 * 80 = 9600 pixels must be painted, background included.
  EXPECT_EQ(inside, update.Width() * update.Height());
}

TEST_F(ReaderViewTest, TheWindowSizeAndPageTurnsRelayTheSamePlace) {
  OffscreenHost host(320, 480);
  auto view = Show(host, Open("long.txt", LongText()));
  // Two pages forward, so that the top differs from the start of the book and keeping it after the
  // resize means something.
  ASSERT_TRUE(view->PageForward());
  ASSERT_TRUE(view->PageForward());
  const TextPosition top = view->Formatter()->Top();
  // The host gets its new size before the view is told, so both agree when the page is laid out
  // again.
  host.Resize(480, 320);
  view->OnSize(0, 480, 320);
  EXPECT_EQ(view->PageWidth(), 480);
  EXPECT_EQ(view->Formatter()->Top(), top);
  EXPECT_EQ(view->Formatter()->ColumnWidth(), 480);
  ASSERT_TRUE(view->PageBackward());
  EXPECT_LT(view->Formatter()->Top(), top);
  // Ends because PageBackward returns false at the start of the book. The new layout may break
  // pages elsewhere, so the number of steps is not fixed.
  while (view->PageBackward()) {
  }
  EXPECT_TRUE(view->Formatter()->AtStart());
  EXPECT_FALSE(view->PageBackward());
}

}  // namespace
}  // namespace korvo
