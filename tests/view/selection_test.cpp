/*
 * Tests of selecting text by stylus and of the menu a finished selection opens, played on
 * offscreen windows. In the tests that use a view, the settings come first, then Show opens and
 * paints a book written for the test, and the laid-out lines give the points to press. A press,
 * move and lift then go through the view, which leaves a selection, a turned page or an open menu
 * to check. The menu is also tested without a view: it is built, placed on a window, and then fed
 * presses and keys or painted into an image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/draw_context.h"
#include "reading_fixture.h"
#include "support/picture_builder.h"
#include "view/context_menu.h"

namespace korvo {
namespace {

using testing::FictionBookOf;
using testing::NumberedLines;

class SelectionTest : public testing::ReadingTest {
 protected:
  // The flag starts out false, so a command the view leaves untouched reads as disabled.
  static bool Enabled(ReaderView& view, uint32_t id) {
    bool enabled = false;
    view.OnCommandUpdate(id, &enabled, nullptr);
    return enabled;
  }
  static std::u16string Selected(ReaderView& view) {
    std::u16string text;
    view.SelectedText(&text);
    return text;
  }
};

// HitTest answers twice: the return value says whether a character lies under the point, and the
// position is filled in either way. Points off the text must still give a usable position, since a
// drag may end there.
TEST_F(SelectionTest, HitTestingFindsThePositionUnderAPoint) {
  Set(param::kColumns, 2);
  OffscreenHost host(400, 100);
  auto view = Show(host, Write("lines.txt", NumberedLines(40)));
  LineFormatter& f = *view->Formatter();
  const ColumnView second = f.ColumnLines(1);
  // The table below reads the second column's first line, so the test stops here if the text did
  // not reach that column.
  ASSERT_GT(second.Count(), 2);
  const LayoutLine& line0 = f.ColumnLines(0).Line(0);
  const Point onChar = CharPoint(*view, 0, 1, 2);
  struct Case {
    Point at;
    TextPosition position;
    bool onCharacter;
  };
  // The page is 400 wide in two columns of 200: x 250 falls in the second column, and x 190 is
  // still in the first, beyond its short text.
  const Case cases[] = {
      {{-1, 10}, f.Top(), false},                                  // left of the page
      {{400, 10}, f.End(), false},                                 // beyond the last column
      {{250, -3}, second.Line(0).start, false},                    // above the second column
      {{1, 5}, TextPosition(0, 0), false},                         // in the margin before the text
      {onChar, TextPosition(1, 2), true},
      {{190, line0.height / 2}, TextPosition(0, line0.length), false},  // past the line's end
  };
  for (const Case& c : cases) {
    TextPosition position;
    EXPECT_EQ(view->HitTest(c.at, &position), c.onCharacter) << c.at.x << "," << c.at.y;
    EXPECT_EQ(position, c.position) << c.at.x << "," << c.at.y;
  }
  // Below the last line of a column that is not full: the end of that line.
  OffscreenHost tall(400, 300);
  // Two paragraphs leave most of the 300 pixels empty, so y 250 is well below them. The nearest
  // text is the end of "two", paragraph 1, offset 3.
  auto shortBook = Show(tall, Write("short.txt", "one\ntwo"));
  TextPosition position;
  EXPECT_FALSE(shortBook->HitTest(Point{20, 250}, &position));
  EXPECT_EQ(position, TextPosition(1, 3));
}

// Tells a tap from a drag: up to four pixels of travel is a tap, five is a drag. A tap turns the
// page unless there was a selection to clear, and a drag opens the menu only if it selected
// something.
TEST_F(SelectionTest, PressesMovesAndLiftsSelectTapOrDoNothing) {
  struct Case {
    const char* name;
    bool selectFirst;  // a selection exists before the press
    int dx, dy;        // where the stylus moves from the press point, in device pixels
    int32_t length;    // the selection after the lift
    bool pageTurned;   // the lift was a tap (the lower half turns the page)
    int menus;
  };
  // A length of -1 stands for "more than three characters", as the exact number under a 40 pixel
  // drag depends on the font's widths.
  const Case cases[] = {
      {"a tap", false, 0, 0, 0, true, 0},
      {"a tap over a selection only clears it", true, 0, 0, 0, false, 0},
      {"four pixels down is still a tap", false, 0, 4, 0, true, 0},
      {"five pixels down is a drag that selected nothing", false, 0, 5, 0, false, 0},
      {"a drag across characters selects them", false, 40, 0, -1, false, 1},
  };
  for (const Case& c : cases) {
    OffscreenHost host(300, 200);
    // The 300 extra lines run past the first page, so a tap has a next page to turn to and Top can
    // change.
    auto view = Show(host, Write("lines.txt", "A line long enough to drag along it\n" + NumberedLines(300)));
    const ColumnView lines = view->Formatter()->ColumnLines(0);
    const int32_t lower = lines.Count() - 2;  // a line in the lower half
    if (c.selectFirst) view->SetSelection(TextPosition(0, 2), 4);
    // A press at the top of a character, so five pixels down stay on it.
    Point from = CharPoint(*view, 0, lower, 1);
    // CharPoint gives the middle of the line, so its top is summed again from the heights above
    // it. Pressing at top + 1 puts the five pixel move at top + 6.
    int32_t top = 0;
    for (int32_t k = 0; k < lower; ++k) top += lines.Line(k).height;
    from.y = top + 1;
    const TextPosition before = Top(*view);
    // No orientation is set in this test, so page points are passed straight on as device pixels.
    // The press must start tracking and take the capture, and the lift must end both, whether it
    // was a tap or a drag.
    view->OnLButtonDown(from);
    EXPECT_TRUE(view->Tracking()) << c.name;
    EXPECT_TRUE(host.HasCapture()) << c.name;
    const Point to{from.x + c.dx, from.y + c.dy};
    view->OnMouseMove(to);
    view->OnLButtonUp(to);
    EXPECT_FALSE(view->Tracking()) << c.name;
    EXPECT_FALSE(host.HasCapture()) << c.name;
    if (c.length >= 0) {
      EXPECT_EQ(view->SelectionLength(), c.length) << c.name;
    } else {
      EXPECT_GT(view->SelectionLength(), 3) << c.name;
    }
    EXPECT_EQ(Top(*view) != before, c.pageTurned) << c.name;
    EXPECT_EQ(host.PopupCount(), c.menus) << c.name;
  }
}

// A selection is kept as its earlier end and a length, whichever way the stylus went. The second
// drag starts while the first selection still stands and must replace it with the same range.
TEST_F(SelectionTest, DraggingBackwardsSelectsWhatDraggingForwardsDoes) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("two.txt", "The first paragraph ends here\nand the second begins\n" + NumberedLines(10)));
  // The middle of a character gives that character's own offset, and the end of a drag is left
  // out: lifting on offset 7 of the second paragraph takes its characters 0 to 6, "and the".
  const Point a = PointOf(*view, TextPosition(0, 10));
  const Point b = PointOf(*view, TextPosition(1, 7));
  Drag(*view, a, b);
  const TextPosition start = view->SelectionStart();
  const int32_t length = view->SelectionLength();
  EXPECT_EQ(start, TextPosition(0, 10));
  // The first paragraph has 29 characters, so 19 follow offset 10. The paragraph break adds
  // nothing to the length, though the copied text has CR LF there.
  EXPECT_EQ(length, 19 + 7) << "the rest of the first paragraph, then seven of the second";
  Drag(*view, b, a);
  EXPECT_EQ(view->SelectionStart(), start);
  EXPECT_EQ(view->SelectionLength(), length);

  // Copy: the end of the first paragraph, CR LF, the start of the second.
  EXPECT_TRUE(Enabled(*view, command::kCopy));
  view->OnCommand(command::kCopy);
  EXPECT_EQ(host.ClipboardText(), u"paragraph ends here\r\nand the");
  // Page steps keep the selection.
  view->OnCommand(command::kPageForward);
  view->OnCommand(command::kPageBackward);
  EXPECT_EQ(view->SelectionLength(), length);
  view->SetSelection(TextPosition(), 0);
  EXPECT_FALSE(Enabled(*view, command::kCopy));
  // A known text on the clipboard shows that copying with no selection leaves it alone, not
  // emptied.
  host.SetClipboardText(u"kept");
  view->OnCommand(command::kCopy);
  EXPECT_EQ(host.ClipboardText(), u"kept");
}

TEST_F(SelectionTest, SelectedTextJoinsParagraphsAndStopsAtThePartsEnd) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("p.txt", "abc\n\ndef"));
  struct Case {
    TextPosition start;
    int32_t length;
    std::u16string text;
  };
  // Lengths count characters and not breaks, but an empty paragraph counts as one: the whole book
  // is 3 + 1 + 3 = 7, while its text is longer by two CR LF pairs.
  const Case cases[] = {
      {{0, 1}, 2, u"bc"},
      {{0, 1}, 3, u"bc\r\n "},  // an empty paragraph reads as one space
      {{0, 0}, 7, u"abc\r\n \r\ndef"},
      {{0, 2}, 1000, u"c\r\n \r\ndef"},  // no further than the book goes
      {{2, 5}, 3, u""},               // a start past its paragraph's end contributes nothing
  };
  for (const Case& c : cases) {
    view->SetSelection(c.start, c.length);
    EXPECT_EQ(Selected(*view), c.text) << c.start.paragraph << ":" << c.start.offset << "+" << c.length;
  }
}

TEST_F(SelectionTest, OnlyTheLinesWhoseHighlightChangedArePaintedAgain) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(100)));
  const int32_t h = view->Formatter()->ColumnLines(0).Line(0).height;
  // Validate empties the update rectangle, so what is found there afterwards comes from the next
  // SetSelection alone. It has to be called again before each new change is measured.
  host.Validate();
  view->SetSelection(TextPosition(2, 1), 5);
  EXPECT_EQ(host.UpdateRect(), (Rect{0, 2 * h, 300, 3 * h}));
  host.Validate();
  // Growing into the next paragraph: line 2 keeps its highlight, line 3 gains some.
  view->SetSelection(TextPosition(2, 1), 9);
  EXPECT_EQ(host.UpdateRect(), (Rect{0, 3 * h, 300, 4 * h}));
  host.Validate();
  view->SetSelection(TextPosition(2, 1), 9);
  EXPECT_TRUE(host.UpdateRect().IsEmpty()) << "the same range changes nothing";
  // Clearing must repaint both lines that were lit, 2 and 3, hence the band from 2h to 4h. The
  // check before has just found the update rectangle empty, so no Validate is needed.
  view->SetSelection(TextPosition(), 0);
  EXPECT_EQ(host.UpdateRect(), (Rect{0, 2 * h, 300, 4 * h}));
}

// With the page on its side, the drag's points pass through Screen, and the view has to turn them
// back before it can find the column and the character.
TEST_F(SelectionTest, ADragAcrossTwoColumnsOfATurnedPageSelectsAndOpensTheMenuThere) {
  Set(param::kColumns, 2);
  Set(param::kOrientation, 900);
  OffscreenHost host(240, 400);  // turned: a page 400 wide and 240 high
  auto view = Show(host, Write("lines.txt", NumberedLines(100)));
  ASSERT_EQ(view->PageWidth(), 400);
  const ColumnView second = view->Formatter()->ColumnLines(1);
  const TextPosition from(3, 2);
  // Three characters into the third line of the second column, so the selection runs from one
  // column into the next.
  const TextPosition to = second.Line(2).start.Advanced(3);
  std::vector<uint32_t> seen;
  // The driver is run with the popup the view opens. It notes the commands on offer and chooses
  // none, so the selection is still there to check.
  host.SetPopupDriver([&](PopupWindow& popup) {
    auto& menu = static_cast<ContextMenu&>(popup);
    for (const auto& item : menu.Items()) seen.push_back(item.command);
  });
  Drag(*view, PointOf(*view, from), PointOf(*view, to));
  EXPECT_EQ(view->SelectionStart(), from);
  EXPECT_EQ(view->SelectionLength(), view->Formatter()->CharDistance(from, to));
  const std::u16string text = Selected(*view);
  EXPECT_EQ(text.substr(0, 4), u"ne 3");
  EXPECT_NE(text.find(u"\r\nLine 4\r\n"), std::u16string::npos);
  // The menu opens at the lift, its own top-left corner there, which the turn puts at the
  // window's bottom-left.
  EXPECT_EQ(seen, (std::vector<uint32_t>{command::kCopy, command::kAddBookmark}));
  const Point lift = Screen(*view, PointOf(*view, to));
  EXPECT_EQ(host.LastPopupRect().left, lift.x);
  EXPECT_EQ(host.LastPopupRect().bottom, lift.y);
  EXPECT_GT(host.LastPopupRect().Height(), host.LastPopupRect().Width()) << "drawn on its side";
}

// A picture takes up lines of the layout but has no characters, so hit testing, selecting, copying
// and painting must all cope with a range that touches it.
TEST_F(SelectionTest, ASelectionOverAPictureIsHarmless) {
  testing::PngPicture picture;
  picture.width = 40;
  picture.height = 30;
  picture.samples.assign(40 * 30 * 3, 0x30);
  const std::string png = testing::EncodePng(picture);
  const std::string base64 = testing::Base64(png);
  const std::string book = FictionBookOf(
      "<body><section><p>Before the picture</p><image l:href=\"#pic\"/><p>After it, and an inline "
      "<image l:href=\"#pic\"/> one</p></section></body><binary id=\"pic\" content-type=\"image/png\">" +
      base64 + "</binary>");
  OffscreenHost host(300, 300);
  auto view = Show(host, Write("picture.fb2", book));
  const LineArray& lines = view->Formatter()->Lines();
  int32_t slice = -1;
  // Finds the first picture line; the loop ends as soon as slice is set.
  for (size_t i = 0; i + 1 < lines.size() && slice < 0; ++i) {
    if (lines[i].IsPictureSlice()) slice = static_cast<int32_t>(i);
  }
  ASSERT_GE(slice, 0) << "the picture is on the page";
  // From the middle of the picture to past everything, and back over it.
  int32_t y = 0;
  // The heights of the lines above give the top of the picture line, and half its own height more
  // puts the point in its middle.
  for (int32_t k = 0; k < slice; ++k) y += lines[k].height;
  const Point onPicture{50, y + lines[slice].height / 2};
  Drag(*view, onPicture, Point{290, 290});
  Drag(*view, Point{290, 290}, Point{5, 2});
  EXPECT_GT(view->SelectionLength(), 0);
  std::u16string text;
  EXPECT_TRUE(view->SelectedText(&text));
  view->OnCommand(command::kCopy);
  TextPosition position;
  EXPECT_FALSE(view->HitTest(onPicture, &position)) << "a picture has no characters";
  EXPECT_EQ(position, lines[slice].start);
  // The selection left by the backward drag still spans the picture, so this paint has to draw the
  // two together.
  host.Invalidate(nullptr);
  view->OnPaint();
  view->OnCommand(command::kPageForward);
}

class ContextMenuTest : public testing::ReadingTest {
 protected:
  // The menu placed on a window, as the view places it.
  static Rect Place(ContextMenu& menu, OffscreenHost& host, Point at) {
    DrawContext dc;
    dc.Open(&host, nullptr, 0, 0xFFFFFF);
    return menu.Place(dc, at, host.ClientRect());
  }
  static std::vector<ContextMenu::Item> Items() {
    return {{u"Copy", command::kCopy}, {u"Add bookmark...", command::kAddBookmark},
            {u"Lookup in dictionary...", command::kLookUpInDictionary}};
  }
  // The middle of item i, in the window's own pixels.
  static Point ItemPoint(ContextMenu& menu, int32_t orientation, int32_t i) {
    // An item's middle on the upright menu, the added 1 stepping over the frame's top edge. With
    // items 20 pixels high, item 1 would be at 20 + 1 + 10 = 31.
    Point p{menu.Width() / 2, i * menu.ItemHeight() + 1 + menu.ItemHeight() / 2};
    RotatedSurface surface;
    surface.SetOrientation(orientation);
    const bool turned = orientation == 900 || orientation == 2700;
    // A quarter turn exchanges the window's sides. PointToScreen needs the rectangle as it is on
    // the screen to carry the upright point over.
    const Rect window{0, 0, turned ? menu.Height() : menu.Width(), turned ? menu.Width() : menu.Height()};
    surface.PointToScreen(p, window);
    return p;
  }
};

// The point given is where the menu's own top-left corner goes. Seen on the window, that corner
// moves round with the page's turn, so a different pair of edges must meet the point in each case.
TEST_F(ContextMenuTest, ItsCornerFollowsThePagesTurnAndItStaysInsideTheWindow) {
  struct Case {
    int32_t orientation;
    Point at;
    const char* corner;  // the rectangle's corner at the point
  };
  const Case cases[] = {{0, {100, 100}, "top-left"},
                        {900, {100, 200}, "bottom-left"},
                        {1800, {200, 200}, "bottom-right"},
                        {2700, {200, 100}, "top-right"}};
  for (const Case& c : cases) {
    OffscreenHost host(300, 300);
    ContextMenu menu(Items(), c.orientation);
    const Rect r = Place(menu, host, c.at);
    const std::string corner = c.corner;
    EXPECT_EQ(corner.find("top") != std::string::npos ? r.top : r.bottom, c.at.y) << c.orientation;
    EXPECT_EQ(corner.find("left") != std::string::npos ? r.left : r.right, c.at.x) << c.orientation;
    const bool turned = c.orientation == 900 || c.orientation == 2700;
    EXPECT_EQ(turned ? r.Height() : r.Width(), menu.Width()) << c.orientation;
    EXPECT_EQ(turned ? r.Width() : r.Height(), menu.Height()) << c.orientation;
    // Three items and one pixel of frame above and below.
    EXPECT_EQ(menu.Height(), 3 * menu.ItemHeight() + 2);
  }
  // Near the window's edge it moves inside, and it is never more than 7/8 of the window.
  OffscreenHost host(300, 300);
  ContextMenu edge(Items(), 0);
  // Only 10 pixels are left to the right and 5 below, so the menu shifts until its right and
  // bottom edges lie on the window's.
  const Rect r = Place(edge, host, Point{290, 295});
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 300);
  OffscreenHost tiny(60, 40);
  ContextMenu small(Items(), 0);
  const Rect s = Place(small, tiny, Point{10, 10});
  // 7/8 of 60 is 52.5, cut to 52, and 7/8 of 40 is 35.
  EXPECT_LE(s.Width(), 52);
  EXPECT_LE(s.Height(), 35);
  EXPECT_GE(s.left, 0);
  EXPECT_GE(s.top, 0);
}

TEST_F(ContextMenuTest, TheStylusAndTheKeysChooseAnItem) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, int>> input;  // 'd' press on item, 'm' move to item, 'u' lift on item
                                              // (item -1: outside), 'k' a key, 'c' focus lost
    uint32_t result;
  };
  // A result of 0 means the menu ended with nothing chosen. A lift outside keeps it open with the
  // pressed item still lit, which is why Enter then gives Copy. With nothing lit, Down starts at
  // the first item and Up at the last. The Escape after the bare Enter ends the menu should Enter
  // leave it open.
  const Case cases[] = {
      {"a tap on an item", {{'d', 1}, {'u', 1}}, command::kAddBookmark},
      {"pressed on one, lifted on another", {{'d', 0}, {'m', 2}, {'u', 2}}, command::kLookUpInDictionary},
      {"a press outside", {{'d', -1}}, 0},
      {"lifted outside goes on", {{'d', 0}, {'u', -1}, {'k', 0x0D}}, command::kCopy},
      {"Enter with nothing lit", {{'k', 0x0D}, {'k', 0x1B}}, 0},
      {"Down, Down, Enter", {{'k', 0x28}, {'k', 0x28}, {'k', 0x0D}}, command::kAddBookmark},
      {"Up wraps round to the last", {{'k', 0x26}, {'k', 0x0D}}, command::kLookUpInDictionary},
      {"Down wraps round to the first", {{'k', 0x23}, {'k', 0x28}, {'k', 0x0D}}, command::kCopy},
      {"End then Home", {{'k', 0x23}, {'k', 0x24}, {'k', 0x0D}}, command::kCopy},
      {"Escape", {{'k', 0x28}, {'k', 0x1B}}, 0},
      {"the focus lost", {{'k', 0x28}, {'c', 0}}, 0},
  };
  // The results must not depend on the turn: stylus points are turned along with the menu, and the
  // keys follow the order of the items.
  for (int32_t orientation : {0, 1800, 900}) {
    for (const Case& c : cases) {
      OffscreenHost host(300, 300);
      ContextMenu menu(Items(), orientation);
      Place(menu, host, Point{150, 150});
      for (const auto& [what, value] : c.input) {
        if (menu.Done()) break;
        // This is worked out for key codes too, as if they were item numbers, but the key and
        // cancel cases make no use of the point.
        const Point at = value < 0 ? Point{-5, -5} : ItemPoint(menu, orientation, value);
        switch (what) {
          case 'd': menu.StylusDown(at); break;
          case 'm': menu.StylusMove(at); break;
          case 'u': menu.StylusUp(at); break;
          case 'k': menu.KeyDown(static_cast<uint32_t>(value)); break;
          case 'c': menu.Cancel(); break;
        }
      }
      EXPECT_TRUE(menu.Done()) << c.name << " " << orientation;
      EXPECT_EQ(menu.Result(), c.result) << c.name << " " << orientation;
    }
  }
}

TEST_F(ContextMenuTest, TheViewOffersLookUpOnlyWithADictionaryAndQueuesTheChoice) {
  for (const char16_t* dictionary : {u"", u"3?/books/en.dic"}) {
    Set(param::kDictionary, dictionary);
    OffscreenHost host(300, 200);
    auto view = Show(host, Write("lines.txt", NumberedLines(50)));
    size_t items = 0;
    // The driver runs while the drag's lift has the menu open, and picks whatever item is last:
    // look up with a dictionary set, the bookmark without one. Were no menu opened, items would
    // stay 0 and the check fail.
    host.SetPopupDriver([&](PopupWindow& popup) {
      auto& menu = static_cast<ContextMenu&>(popup);
      items = menu.Items().size();
      menu.KeyDown(0x23);  // End: the last item
      menu.KeyDown(0x0D);
    });
    // Drops whatever was queued while the view was being shown, so the second call returns just
    // what the drag led to.
    host.TakeCommands();
    Drag(*view, PointOf(*view, TextPosition(1, 0)), PointOf(*view, TextPosition(2, 3)));
    EXPECT_EQ(items, *dictionary ? 3u : 2u);
    EXPECT_EQ(host.TakeCommands(),
              std::vector<uint32_t>{*dictionary ? command::kLookUpInDictionary : command::kAddBookmark});
  }
}

TEST_F(ContextMenuTest, ItIsDrawnUpsideDownWithThePage) {
  // The lit item's band: in the upper half of the window upright, in the lower half turned.
  for (int32_t orientation : {0, 1800}) {
    OffscreenHost host(300, 300);
    ContextMenu menu(Items(), orientation);
    const Rect r = Place(menu, host, Point{150, 150});
    menu.KeyDown(0x24);  // Home: the first item lit
    std::unique_ptr<RasterImage> image = CreateRasterImage(r.Width(), r.Height());
    {
      // The device context is gone at the end of this block, before the image's pixels are read.
      std::unique_ptr<DeviceContext> dc = CreateImageDc(*image);
      menu.Paint(*dc);
    }
    const ColorRef lit = Rgb(0, 0, 0x80);
    int upper = 0;
    int lower = 0;
    // Counts the lit colour in each half. With items 20 pixels high the image has 62 rows: the
    // first item covers rows 1 to 20 upright and 41 to 60 upside down, so its band never crosses
    // the middle at 31.
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x)
        if (image->Pixel(x, y) == lit) ++(y < image->Height() / 2 ? upper : lower);
    EXPECT_EQ(orientation == 0 ? lower : upper, 0) << orientation;
    EXPECT_GT(orientation == 0 ? upper : lower, 100) << orientation;
    // Opposite corners are checked, so the frame must reach the image's edges whichever way up the
    // menu is drawn.
    EXPECT_EQ(image->Pixel(0, 0), Rgb(0x20, 0x30, 0xA0)) << "the frame";
    EXPECT_EQ(image->Pixel(r.Width() - 1, r.Height() - 1), Rgb(0x20, 0x30, 0xA0));
  }
}

}  // namespace
}  // namespace korvo
