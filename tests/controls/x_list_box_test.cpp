// The program's own list: how a row's text falls on its two lines, folding, the keys, the
// stylus and what the owner is told, on the offscreen platform.
#include "controls/x_list_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/gui_application.h"

namespace korvo {
namespace {

// Every character 10 pixels wide, "..." 30.
RowText Layout(const std::u16string& text, int32_t first, int32_t second) {
  // With these widths the expected texts can be counted by hand: a line of 100 holds ten
  // characters, or seven and the ellipsis.
  return LayoutRowText(text, first, second, 30, [](char32_t) { return 10; });
}

std::u16string Piece(const std::u16string& text, int32_t start, int32_t length) {
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

TEST(RowTextTest, TheMainTextWrapsOverTwoLinesAndEndsInAnEllipsis) {
  struct Case {
    const char* what;
    std::u16string text;
    int32_t first, second;  // line widths
    std::u16string line1, line2;
    bool ellipsis;
  };
  const Case cases[] = {
      {"fits on line 1", u"short", 100, 100, u"short", u"", false},
      {"cut at a space", u"alpha beta gamma", 100, 100, u"alpha beta", u"gamma", false},
      {"a cut word goes to line 2 whole", u"alpha betagamma", 100, 100, u"alpha", u"betagamma", false},
      {"what line 2 cannot hold ends in ...", u"alpha betagamma delta", 100, 100, u"alpha", u"betagam", true},
      {"a word longer than the line is cut", u"abcdefghijklmnop", 100, 100, u"abcdefghij", u"klmnop", false},
      {"a line break continues on line 2", u"one\r\ntwo", 100, 100, u"one", u"two", false},
      {"only one line 2 after a break", u"one\r\ntwo\r\nthree", 100, 100, u"one", u"two", true},
      {"the ellipsis takes its room", u"one\r\ntwo three four", 100, 100, u"one", u"two thr", true},
      {"white space at the end is no more text", u"alpha beta gamma \r\n ", 100, 100, u"alpha beta", u"gamma",
       false},
      {"the secondary text narrows line 2", u"alpha beta gamma delta", 100, 50, u"alpha beta", u"ga", true},
      {"no width on line 2 holds nothing", u"alpha beta gamma", 100, 0, u"alpha beta", u"", false},
      {"no width at all", u"alpha", 0, 0, u"", u"", false},
      {"a pair of surrogates is never split", u"ab\U0001F600cd", 30, 100, u"ab\U0001F600", u"cd", false},
      {"leading spaces are not a word's start", u"   abcdefghijkl", 100, 100, u"   abcdefg", u"hijkl", false},
  };
  for (const Case& c : cases) {
    const RowText row = Layout(c.text, c.first, c.second);
    EXPECT_EQ(Piece(c.text, 0, row.firstLength), c.line1) << c.what;
    EXPECT_EQ(Piece(c.text, row.secondStart, row.secondLength), c.line2) << c.what;
    EXPECT_EQ(row.ellipsis, c.ellipsis) << c.what;
  }
  // A text of a hundred thousand characters costs only what fits.
  int measured = 0;
  const std::u16string longText(100000, u'x');
  // The callback counts its calls and, through the comma operator, still returns a width of 10. A
  // layout that measured the whole text would call it a hundred thousand times; the limit of 100
  // below leaves room only for what is near the two lines.
  const RowText row = LayoutRowText(longText, 100, 100, 30, [&](char32_t) { return ++measured, 10; });
  EXPECT_EQ(row.firstLength, 10);
  EXPECT_EQ(row.secondLength, 7);
  EXPECT_TRUE(row.ellipsis);
  EXPECT_LT(measured, 100);
}

class XListBoxTest : public ::testing::Test {
 protected:
  // The list is a member of the fixture and is built before SetUp runs. Qt needs its application
  // object before the first widget, so that object has to be made once for the whole suite, ahead
  // of every fixture.
  static void SetUpTestSuite() { ASSERT_TRUE(testing::EnsureWidgetApplication()); }
  void SetUp() override {
    // The viewport is exactly four rows high once the frame at top and bottom is added. The page
    // keys, the painted rows and the scroll bar tests all count on those four rows.
    list_.resize(240, 4 * list_.RowHeight() + 2 * list_.frameWidth());
    list_.SetNotificationHandler([this](XListBox::Notification n, QPoint at) { heard_.push_back({n, at}); });
    list_.show();
  }

  // Items of the given levels, named by their index, with their index as data.
  void Fill(const std::vector<int32_t>& levels) {
    for (size_t i = 0; i < levels.size(); ++i) {
      // The letter is counted up from 'A', so the names stay readable for up to 26 items.
      list_.AddItem(u"Item " + std::u16string(1, char16_t(u'A' + i)), std::nullopt, -1, levels[i],
                    static_cast<int32_t>(i));
    }
    // Adding items does not finish the list: the visible rows and the tree mode are asked for only
    // after this call.
    list_.Rebuild();
  }
  // Gives the item index behind each visible row from the top, so items hidden in folded branches
  // are missing from the result.
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < list_.VisibleCount(); ++r) rows.push_back(list_.ItemOfRow(r));
    return rows;
  }
  QPoint RowPoint(int32_t row, int x = 100) const {
    // The middle of the row in viewport coordinates, less what is scrolled away: unscrolled, row 1
    // is at one and a half row heights. The row need not exist, which lets a test tap below the
    // last one.
    return QPoint(x, row * list_.RowHeight() - list_.Scroll() + list_.RowHeight() / 2);
  }
  // Keys go to the list itself but mouse events to its viewport, because that is where a Qt scroll
  // area receives them.
  void Key(int key) { QTest::keyClick(&list_, Qt::Key(key)); }
  void Tap(int32_t row, int x = 100) { QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, RowPoint(row, x)); }
  // Grabbing paints the viewport at once, without waiting for the event loop. The tests use it to
  // look at pixels and also simply to make the list paint.
  QImage Picture() { return list_.viewport()->grab().toImage(); }

  XListBox list_;
  std::vector<std::pair<XListBox::Notification, QPoint>> heard_;
};

TEST_F(XListBoxTest, FoldingFollowsTheLevelsAndSelectionUnfolds) {
  //           A  B  C  D  E  F
  Fill({0, 1, 2, 1, 0, 1});
  EXPECT_TRUE(list_.TreeMode());
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  list_.ExpandToLevel(0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 4}));
  // Levels 0 and 1 are shown, so only C at level 2 disappears, and B above it counts as folded.
  list_.ExpandToLevel(1);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 3, 4, 5}));
  EXPECT_TRUE(list_.IsFolded(1));
  list_.ExpandToLevel(-1);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

  // An item inside folded branches: every fold above it opens, the others stay.
  list_.ExpandToLevel(0);
  // C lies under B and B under A, so both of these open. D appears as well, being a child of A,
  // while E keeps F hidden.
  list_.SetSelection(2);
  EXPECT_EQ(list_.GetSelection(), 2);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(list_.IsFolded(4));
  list_.ExpandToLevel(0);
  list_.EnsureVisible(5, true);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 4, 5}));

  // A list whose levels never nest is no tree, even with levels above 0.
  XListBox flat;
  // All three items have level 2, so none is deeper than the one before it and no branch exists.
  for (int i = 0; i < 3; ++i) flat.AddItem(u"x", std::nullopt, -1, 2, i);
  flat.Rebuild();
  EXPECT_FALSE(flat.TreeMode());
}

TEST_F(XListBoxTest, KeysMoveTheSelectionAndFoldWithoutTellingTheOwner) {
  Fill({0, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  Key(Qt::Key_Up);
  EXPECT_EQ(list_.GetSelection(), -1) << "nothing above no selection";
  Key(Qt::Key_Down);
  EXPECT_EQ(list_.GetSelection(), 0);
  Key(Qt::Key_Left);
  EXPECT_TRUE(list_.IsFolded(0));
  // Items 1 and 2 are hidden under item 0, which leaves 8 of the 10 rows.
  EXPECT_EQ(list_.VisibleCount(), 8);
  Key(Qt::Key_Down);
  EXPECT_EQ(list_.GetSelection(), 3) << "past the folded branch";
  Key(Qt::Key_Left);  // no children: nothing to fold
  EXPECT_FALSE(list_.IsFolded(3));
  Key(Qt::Key_End);
  EXPECT_EQ(list_.GetSelection(), 9);
  EXPECT_EQ(list_.Scroll(), list_.verticalScrollBar()->maximum()) << "the last row is in view";
  Key(Qt::Key_PageUp);
  // Item 0 is still folded, so the rows hold items 0, 3, 4, 5, 6, 7, 8 and 9. The selection was in
  // row 7, and four rows up is row 3, item 5. Going from item to row and back also checks that the
  // two mappings agree.
  EXPECT_EQ(list_.ItemOfRow(list_.RowOfItem(list_.GetSelection())), 5) << "four rows a page";
  Key(Qt::Key_Home);
  EXPECT_EQ(list_.GetSelection(), 0);
  EXPECT_EQ(list_.Scroll(), 0);
  Key(Qt::Key_Right);
  EXPECT_FALSE(list_.IsFolded(0));
  EXPECT_EQ(list_.VisibleCount(), 10);
  Key(Qt::Key_PageDown);
  // The branch is open again, so rows and items have the same numbers and four rows down from 0 is
  // item 4.
  EXPECT_EQ(list_.GetSelection(), 4);
  // Moving and folding by keys sent no notification; in this fixture the owner hears of taps and
  // mouse buttons.
  EXPECT_TRUE(heard_.empty());
}

TEST_F(XListBoxTest, TapsSelectFoldAndTellTheOwner) {
  Fill({0, 1, 1, 0});
  const int foldIcon = 5;  // inside the fold icon of a level-0 row
  Tap(1);
  EXPECT_EQ(list_.GetSelection(), 1);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].first, XListBox::kTapReleased);
  // The owner gets the point in viewport coordinates, just as the tap was sent.
  EXPECT_EQ(heard_[0].second, RowPoint(1));

  // On the fold icon the branch folds and unfolds; elsewhere on the row it does not.
  Tap(0, foldIcon);
  EXPECT_EQ(list_.GetSelection(), 0);
  EXPECT_TRUE(list_.IsFolded(0));
  // The two children of item 0 are hidden, which leaves items 0 and 3.
  EXPECT_EQ(list_.VisibleCount(), 2);
  Tap(0, 150);
  EXPECT_TRUE(list_.IsFolded(0));
  Tap(0, foldIcon);
  EXPECT_FALSE(list_.IsFolded(0));
  Tap(3, foldIcon);  // a leaf has nothing to fold
  EXPECT_EQ(list_.VisibleCount(), 4);

  heard_.clear();
  // As the window system sends a double tap: press, release, double click, release.
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, RowPoint(2));
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, RowPoint(2));
  QTest::mouseRelease(list_.viewport(), Qt::LeftButton, {}, RowPoint(2));
  std::vector<XListBox::Notification> kinds;
  for (const auto& h : heard_) kinds.push_back(h.first);
  EXPECT_EQ(kinds, (std::vector<XListBox::Notification>{XListBox::kTapReleased, XListBox::kDoubleTap,
                                                       XListBox::kTapReleased}));
  heard_.clear();
  QTest::mousePress(list_.viewport(), Qt::RightButton, {}, RowPoint(1));
  // The selection was on item 2 after the double tap, so the press itself moved it to 1, before
  // any release.
  EXPECT_EQ(list_.GetSelection(), 1) << "the right button selects first";
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].first, XListBox::kRightButton);

  // Below the last row nothing is hit.
  heard_.clear();
  // Only items 0 and 3 are still shown, in rows 0 and 1, so the tap at row 3 falls on empty space.
  list_.ExpandToLevel(0);
  Tap(3);
  // Item 1 is now hidden but still selected, which also shows that the tap below the rows changed
  // nothing.
  EXPECT_EQ(list_.GetSelection(), 1) << "a fold hides the selection without moving it";
  EXPECT_TRUE(heard_.empty());
}

TEST_F(XListBoxTest, AFlatListNeverFoldsOnATap) {
  Fill({0, 0, 0});
  Tap(0, 2);
  EXPECT_FALSE(list_.IsFolded(0));
  EXPECT_FALSE(list_.TreeMode());
}

TEST_F(XListBoxTest, ALongListAsksForTheTextsOfThePaintedRowsOnly) {
  std::vector<int32_t> asked;
  // The provider is asked with 0 for the main text and with another value for the secondary one.
  // Only the main texts are recorded, so each painted row appears once.
  list_.SetTextProvider([&](int which, int32_t index, int32_t data) {
    if (which == 0) asked.push_back(index);
    return which == 0 ? u"File " + std::u16string(1, char16_t(u'a' + data % 26)) : std::u16string(u"12k");
  });
  // Items added without text are filled in by the provider when they are first painted.
  for (int32_t i = 0; i < 100000; ++i) ASSERT_TRUE(list_.AddItem(std::nullopt, std::nullopt, -1, 0, i));
  list_.Rebuild();
  EXPECT_EQ(list_.VisibleCount(), 100000);
  Picture();
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
  // Asking for the text of such an item returns null and does not call the provider.
  EXPECT_EQ(list_.GetItemText(50000), nullptr) << "not painted, not asked";
  Key(Qt::Key_End);
  // Forgets the first four rows, so that the next check sees only what painting the end of the
  // list asks for.
  asked.clear();
  Picture();
  EXPECT_EQ(asked, (std::vector<int32_t>{99996, 99997, 99998, 99999}));
  ASSERT_NE(list_.GetItemText(99999), nullptr);
  // The letter comes from the item's data: 99999 is 26 * 3846 + 3, which gives 'd'.
  EXPECT_EQ(*list_.GetItemText(99999), u"File d");
  asked.clear();
  Picture();
  EXPECT_TRUE(asked.empty()) << "an answer is kept";
}

TEST_F(XListBoxTest, TheScrollBarGoesWhenAllRowsFit) {
  Fill({0, 0, 0, 0, 0, 0});
  QCoreApplication::processEvents();  // the scroll area shows and hides its bar later
  // Six rows do not fit in a viewport made for four.
  EXPECT_GT(list_.verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(list_.verticalScrollBar()->isVisibleTo(&list_));
  // The higher index goes first, since deleting an item moves those behind it down by one. No
  // Rebuild follows: a deletion brings the rows and the scroll range up to date itself.
  list_.DeleteItem(5);
  list_.DeleteItem(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(list_.verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(list_.verticalScrollBar()->isVisibleTo(&list_));
}

TEST_F(XListBoxTest, DeletingAndSortingKeepASensibleSelection) {
  Fill({0, 0, 0});
  list_.SetSelection(2);
  list_.DeleteItem(2);
  EXPECT_EQ(list_.GetSelection(), 1) << "the selected last item gives way to the new last";
  list_.SetSelection(0);
  list_.DeleteItem(1);
  // An item behind the selected one was deleted, so the selection stays where it is.
  EXPECT_EQ(list_.GetSelection(), 0);
  list_.DeleteAll();
  EXPECT_EQ(list_.GetSelection(), -1);
  EXPECT_EQ(list_.GetCount(), 0);
  list_.DeleteItem(0);  // nothing there: nothing happens
  // On an empty list any index is out of range and leaves nothing selected.
  list_.SetSelection(3);
  EXPECT_EQ(list_.GetSelection(), -1);
  Fill({0, 0});
  list_.SetSelection(1);
  list_.ClearSelection();
  EXPECT_EQ(list_.GetSelection(), -1);
  // Samples the last pixel column just below the top of row 1, clear of the text. Row 1 was the
  // selected one, so a white pixel shows that the highlight has really gone.
  EXPECT_EQ(Picture().pixelColor(list_.viewport()->width() - 1, list_.RowHeight() + 1), QColor(Qt::white))
      << "no row painted as selected";
  list_.DeleteAll();

  // By data first, then by name without regard to case, an empty name first.
  const std::pair<const char16_t*, int32_t> items[] = {{u"zeta", 2}, {u"Beta", 2}, {u"alpha", 2}, {u"docs", 1},
                                                       {u"Apps", 1}, {u"..", 0},   {u"", 2}};
  for (const auto& [name, data] : items) list_.AddItem(std::u16string(name), std::nullopt, -1, 0, data);
  list_.Rebuild();
  list_.SetSelection(1);  // "Beta"
  // Sorting moves "Beta" from index 1 to index 5, and the selection must follow the item rather
  // than stay at the index.
  list_.SortItems();
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < list_.GetCount(); ++i) names.push_back(*list_.GetItemText(i));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"..", u"Apps", u"docs", u"", u"alpha", u"Beta", u"zeta"}));
  EXPECT_EQ(*list_.GetItemText(list_.GetSelection()), u"Beta");
}

TEST_F(XListBoxTest, RowsArePaintedInTheirColoursWithTheSecondaryTextAtTheRight) {
  list_.SetImageList(ApplicationImages());
  // This row has a long main text, a secondary text and an icon, so the cut, the grey text and the
  // row colour can be checked on one item.
  list_.AddItem(u"A main text long enough to need both of the row's lines and then some more words than fit",
                u"99%", icon::kBookmark, 0, 0);
  list_.AddItem(u"Line one\r\nline two", std::nullopt, icon::kFolder, 0, 1);
  list_.AddItem(u"Short", std::nullopt, -1, 0, 2);
  list_.Rebuild();
  list_.SetSelection(2);
  const QImage image = Picture();
  const int h = list_.RowHeight();
  // The last column is clear of text and icons, so the four samples below see nothing but the
  // row's background. The list has three rows in a space for four, which leaves the fourth blank.
  const int right = list_.viewport()->width() - 1;
  EXPECT_EQ(image.pixelColor(right, 1), QColor(251, 242, 233)) << "row 0";
  EXPECT_EQ(image.pixelColor(right, h + 1), QColor(Qt::white)) << "row 1";
  EXPECT_EQ(image.pixelColor(right, 2 * h + 1), QColor(16, 32, 255)) << "the selected row";
  EXPECT_EQ(image.pixelColor(right, 3 * h + 1), QColor(Qt::white)) << "below the last row";

  // The secondary text sits at the right end of line 2, in grey.
  int grey = 0;
  for (int y = h / 2; y < h; ++y) {
    for (int x = right - 25; x < right; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Counts a pixel as grey when its three channels are nearly equal and its red is between 91
      // and 169. The background of row 0 cannot count, since its red is 251.
      grey += std::abs(c.red() - c.green()) < 4 && std::abs(c.green() - c.blue()) < 4 && c.red() > 90 && c.red() < 170;
    }
  }
  // A few pixels are enough, because the exact number depends on the font and its smoothing.
  EXPECT_GT(grey, 5);
  const RowText first = list_.LayoutOfRow(0);
  EXPECT_TRUE(first.ellipsis);
  EXPECT_GT(first.firstLength, 0);
  const RowText second = list_.LayoutOfRow(1);
  EXPECT_EQ(second.firstLength, 8);
  EXPECT_EQ(second.secondStart, 10);
  EXPECT_FALSE(second.ellipsis);
  // The icon: something not of the row's colour at its place.
  EXPECT_NE(image.pixelColor(8, h + 8), QColor(Qt::white));
}

TEST_F(XListBoxTest, WithHorizontalScrollingALongTextStaysOnOneLineAndScrollsIntoView) {
  const std::u16string path = u"/media/card/dictionaries/english/a-dictionary-with-a-rather-long-file-name.dic";
  list_.AddItem(path, std::nullopt, -1, 0, 0);
  list_.AddItem(u"/short.dic", std::nullopt, -1, 0, 0);
  list_.Rebuild();
  ASSERT_LT(list_.LayoutOfRow(0).firstLength, static_cast<int32_t>(path.size())) << "too short to need scrolling";
  EXPECT_EQ(list_.horizontalScrollBar()->maximum(), 0);

  list_.SetHorizontalScroll(true);
  // The scroll area shows its bar only once pending events have been handled.
  QCoreApplication::processEvents();
  const RowText row = list_.LayoutOfRow(0);
  EXPECT_EQ(row.firstLength, static_cast<int32_t>(path.size()));
  EXPECT_FALSE(row.ellipsis);
  QScrollBar* bar = list_.horizontalScrollBar();
  EXPECT_TRUE(bar->isVisibleTo(&list_));
  EXPECT_GT(bar->maximum(), 0);
  // Scrolled to its end, the rows move left with the text.
  const QImage before = Picture();
  bar->setValue(bar->maximum());
  EXPECT_NE(Picture(), before);
  list_.SetHorizontalScroll(false);
  // Switching the mode off lays the rows out afresh, so the path wraps as it did at the start.
  EXPECT_LT(list_.LayoutOfRow(0).firstLength, static_cast<int32_t>(path.size()));

  // A tree scrolled sideways folds where its fold icons are drawn, not where they would be unscrolled.
  list_.DeleteAll();
  list_.AddItem(path, std::nullopt, -1, 0, 0);
  // The child at level 1 turns the list into a tree, which gives item 0 a fold icon.
  list_.AddItem(u"A child", std::nullopt, -1, 1, 1);
  list_.Rebuild();
  list_.SetHorizontalScroll(true);
  QCoreApplication::processEvents();
  // Scrolled by 20, a tap at x = 5 falls on x = 25 of the row, past the fold icon. At 0 the same
  // tap lands on the icon and folds the branch.
  bar->setValue(20);
  Tap(0, 5);  // the fold icon scrolled out of sight to the left: only a selection
  EXPECT_FALSE(list_.IsFolded(0));
  bar->setValue(0);
  Tap(0, 5);
  EXPECT_TRUE(list_.IsFolded(0));
}

}  // namespace
}  // namespace korvo
