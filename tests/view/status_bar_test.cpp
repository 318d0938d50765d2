/*
 * Checks the battery reading and the reader's status bar from the outside. Supply folders are
 * written to a temporary directory, a view is painted on an offscreen window, and the bar is
 * judged by its reported values and by counting pixels of exact colours. The bar's tests share one
 * fixture, which stores the settings and a battery at 80 on mains before a view exists. After a
 * change, a test repaints before it counts pixels, except where it checks that the timer draws by
 * itself.
 */
#include "view/status_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/power_status.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

// Pixels are counted by exact match, so the parts of the bar get colours that differ from each
// other and from the white background.
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kGauge = Rgb(0x10, 0xA0, 0x30);
constexpr ColorRef kSectionTick = Rgb(0x90, 0x20, 0x20);
constexpr ColorRef kBookmarkTick = Rgb(0x20, 0x20, 0xE0);

// A power supply folder as the kernel lays it out.
void AddSupply(const testing::TempDir& dir, const std::string& name, const std::string& type,
               const std::string& file, const std::string& value) {
  // Both files end in a newline, so the reader has to cope with one after the value. Calling this
  // again for the same folder replaces the values.
  dir.WriteFile(name + "/type", type + "\n");
  dir.WriteFile(name + "/" + file, value + "\n");
}

// A charge from 0 to 100 comes back as it is, 101 stands for running on external power, and -1 for
// no usable reading. Mains alone is not enough for 101: with no battery, or with a capacity of
// 150, the result stays -1 although online is 1.
TEST(PowerStatus, ReadsTheBatteryAndExternalPower) {
  struct Case {
    const char* capacity;  // null: no battery
    const char* online;    // null: no mains supply
    int32_t expected;
  };
  const Case cases[] = {
      {"57", "0", 57}, {"57", "1", 101}, {"57", nullptr, 57}, {"150", "1", -1},
      {"abc", "0", -1}, {nullptr, "1", -1}, {nullptr, nullptr, -1}, {"0", "0", 0},
  };
  for (const Case& c : cases) {
    // A new folder for each row, since a BAT0 left from an earlier row would spoil the rows that
    // have no battery.
    testing::TempDir dir;
    if (c.capacity) AddSupply(dir, "BAT0", "Battery", "capacity", c.capacity);
    if (c.online) AddSupply(dir, "AC", "Mains", "online", c.online);
    // A wireless mouse's battery is not the machine's.
    AddSupply(dir, "hid-mouse-battery", "Battery", "capacity", "3");
    // This scope is what rules the battery out. If it were counted, the row with neither battery
    // nor mains would give 3 instead of -1.
    dir.WriteFile("hid-mouse-battery/scope", "Device\n");
    EXPECT_EQ(PowerStatus(dir.Path()).BatteryValue(), c.expected) << (c.capacity ? c.capacity : "-") << " "
                                                                   << (c.online ? c.online : "-");
  }
  EXPECT_EQ(PowerStatus("/nonexistent/power").BatteryValue(), -1);
}

class StatusBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
  void SetUp() override {
    // The tick test casts the book's Record() to BookmarkStore, so books have to be opened with
    // this loader.
    bookOptions_.records = &BookmarkStore::Load;
    Settings::SetString(param::kSection, param::kFontFace, u"DejaVu Sans");
    Set(param::kFontCleartype, 0);
    Set(param::kShowProgress, 1);
    Settings::SetInt(kColorsSection, u"Gauge", static_cast<int32_t>(kGauge));
    Settings::SetInt(kColorsSection, u"Section Tick", static_cast<int32_t>(kSectionTick));
    Settings::SetInt(kColorsSection, u"Bookmark Tick", static_cast<int32_t>(kBookmarkTick));
    // With mains online this shows as 101, not 80, until a test changes the folder.
    AddSupply(power_, "BAT0", "Battery", "capacity", "80");
    AddSupply(power_, "AC", "Mains", "online", "1");
  }

  static void Set(const char16_t* name, int32_t value) { Settings::SetInt(param::kSection, name, value); }

  // The field bits and the power folder are set before the first show, so the first paint already
  // uses them and not the machine's own battery. The view keeps working on the host, so the host
  // must outlive it; the tests declare it first.
  std::unique_ptr<ReaderView> Show(OffscreenHost& host, const std::string& name, const std::string& bytes,
                                   uint32_t fields) {
    Set(param::kProgressBar, static_cast<int32_t>(fields));
    auto view = std::make_unique<ReaderView>(&host);
    view->Status().SetPowerStatus(PowerStatus(power_.Path()));
    view->FirstShow();
    view->SetBook(OpenBook(books_.WriteFile16(name, bytes), bookOptions_));
    Paint(host, *view);
    return view;
  }
  static void Paint(OffscreenHost& host, ReaderView& view) {
    host.Invalidate(nullptr);
    view.OnPaint();
  }
  // The strip at the bottom of the page, over its full width. The right and bottom edges are
  // exclusive: on a page 240 high, a bar of 12 covers rows 228 to 239.
  static Rect Bar(ReaderView& view) {
    return Rect{0, view.PageHeight() - view.StatusHeight(), view.PageWidth(), view.PageHeight()};
  }
  static int Count(const RasterImage& image, const Rect& r, ColorRef color) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += image.Pixel(x, y) == color;
    return n;
  }
  // Counts everything that is not pure white, including the shades at the edges of letters, so
  // text is only compared with a lower bound.
  static int Ink(const RasterImage& image, const Rect& r) {
    return r.Width() * r.Height() - Count(image, r, kWhite);
  }

  testing::TempRegistry registry_;
  testing::TempDir books_;
  testing::TempDir power_;
  BookOptions bookOptions_;
};

// Each line is 73 characters with its newline, so 400 of them make about 29200, or some 14 steps
// of 2048.
std::string Text(int paragraphs) {
  std::string text;
  for (int p = 0; p < paragraphs; ++p) {
    text += "Words of a paragraph that runs over more than a single line of the page.\n";
  }
  return text;
}

TEST_F(StatusBarTest, FieldsFollowTheProgressBarBits) {
  OffscreenHost host(320, 240);
  auto view = Show(host, "book.txt", Text(400), kProgressPosition | kProgressBattery);
  const Rect bar = Bar(*view);
  ASSERT_GT(bar.Height(), 4);
  EXPECT_EQ(view->TextHeight(), 240 - bar.Height());
  const StatusBar& status = view->Status();
  const int32_t end = view->GetBook()->AbsoluteOffset(view->Formatter()->End());
  // The offset is zero-based, hence the one added: an end of 2046 is still step 0, while 2047
  // completes the first step and gives 1.
  EXPECT_EQ(status.ShownPosition(), (end + 1) / 2048);
  EXPECT_EQ(status.ShownBattery(), 101);
  const int32_t right = status.RightWidth();
  EXPECT_GT(right, 10);
  // The fields at the right, the gauge filling from the left up to the position.
  const Rect fields{bar.right - right, bar.top, bar.right, bar.bottom};
  EXPECT_GT(Ink(host.Image(), fields), 5);
  // The gauge keeps 14 pixels free at both ends, 28 in all. With fields 40 wide on a page of 320
  // it is 252 wide and runs from 14 to 266.
  const int32_t gw = bar.right - right - 28;
  // The product is taken in 64 bits and the quotient rounds down. For a gauge of 252, an end of
  // 600 in a length of 29200 gives 5, so the fill stops before x = 19.
  const int32_t xf = 14 + static_cast<int32_t>(int64_t{end} * gw / status.ShownLength());
  // One row is enough: every pixel from 14 up to xf must be filled, and the next check finds none
  // beyond, which pins the end of the fill exactly.
  EXPECT_EQ(Count(host.Image(), Rect{14, bar.top + 3, xf, bar.top + 4}, kGauge), xf - 14);
  EXPECT_EQ(Count(host.Image(), Rect{xf, bar.top + 3, bar.right, bar.top + 4}, kGauge), 0);
  EXPECT_EQ(host.Image().Pixel(3, bar.top + 4), kSectionTick);  // the axis
  EXPECT_EQ(Count(host.Image(), Rect{0, 0, 320, view->TextHeight() - 2}, kGauge), 0);

  // Without a reading the battery field goes; the time field has a fixed width.
  view->Status().SetPowerStatus(PowerStatus(power_.Path() + "/none"));
  Paint(host, *view);
  EXPECT_EQ(view->Status().ShownBattery(), -1);
  const int32_t positionOnly = view->Status().RightWidth();
  EXPECT_LT(positionOnly, right);
  EXPECT_TRUE(view->OnCommand(command::kProgressTime));
  // The battery bit stays stored although its field is hidden for want of a reading.
  EXPECT_EQ(Settings::GetInt(param::kSection, param::kProgressBar, 0), int32_t{kProgressPosition | kProgressBattery |
                                                                                 kProgressTime});
  // There is no repaint since the command, so the command itself has to bring the width up to
  // date.
  EXPECT_GT(view->Status().RightWidth(), positionOnly + 5);
  bool enabled = false;
  bool checked = false;
  EXPECT_TRUE(view->OnCommandUpdate(command::kProgressTime, &enabled, &checked));
  EXPECT_TRUE(enabled && checked);
  EXPECT_TRUE(view->OnCommandUpdate(command::kProgressDocumentLength, &enabled, &checked));
  EXPECT_FALSE(checked);

  // Document length shows "position/length" in units of 2048 characters.
  view->OnCommand(command::kProgressTime);
  // This switches the position bit off. Only the battery, which has no reading, and the document
  // length remain, so the greater width below comes from the length field alone.
  view->OnCommand(command::kProgressPosition);
  view->OnCommand(command::kProgressDocumentLength);
  EXPECT_EQ(view->Status().ShownLength(), view->GetBook()->PartLength(0));
  EXPECT_GT(view->Status().RightWidth(), positionOnly);

  // Off: the text reaches the bottom of the page, and all five view options are written.
  EXPECT_TRUE(view->OnCommand(command::kProgressEnable));
  EXPECT_FALSE(view->StatusShown());
  EXPECT_EQ(view->TextHeight(), 240);
  EXPECT_EQ(view->Formatter()->ColumnHeight(), 240);
  EXPECT_EQ(Settings::GetInt(param::kSection, param::kShowProgress, -1), 0);
  // SetUp and Show do not write these three, so getting anything but the default of -1 shows that
  // the view stored them.
  for (const char16_t* name : {param::kColumns, param::kRotateButtons, param::kAutoRepeatLimit}) {
    EXPECT_NE(Settings::GetInt(param::kSection, name, -1), -1);
  }
  Paint(host, *view);
  EXPECT_EQ(Count(host.Image(), Rect{0, 0, 320, 240}, kGauge), 0);
}

TEST_F(StatusBarTest, ThePositionInPerCent) {
  OffscreenHost host(320, 240);
  auto view = Show(host, "book.txt", Text(400), kProgressPosition);
  const StatusBar& status = view->Status();
  // Copied now, because status is a reference and will report later pages.
  const int32_t steps = status.ShownPosition();
  const int32_t stepsWidth = status.RightWidth();
  ASSERT_GE(steps, 0);
  // Page to about the middle: the per cent of the part up to the page's end, kept apart from steps.
  for (int i = 0; i < 40; ++i) view->OnCommand(command::kPageForward);
  Paint(host, *view);
  const int64_t end = view->GetBook()->AbsoluteOffset(view->Formatter()->End());
  const int64_t length = view->GetBook()->PartLength(0);
  EXPECT_TRUE(view->OnCommand(command::kProgressPercent));
  Paint(host, *view);
  EXPECT_EQ(Settings::GetInt(param::kSection, param::kProgressBar, 0), int32_t{kProgressPosition | kProgressPercent});
  // A per cent is reported as its bitwise complement, so it is negative and cannot be mistaken for
  // a step count. An end of 13500 in 29200 rounds down to 46 and is reported as -47.
  EXPECT_EQ(~status.ShownPosition(), static_cast<int32_t>(end * 100 / length));
  EXPECT_GT(~status.ShownPosition(), 0);
  EXPECT_LT(~status.ShownPosition(), 100);
  EXPECT_NE(status.RightWidth(), 0);
  bool enabled = false;
  bool checked = false;
  EXPECT_TRUE(view->OnCommandUpdate(command::kProgressPercent, &enabled, &checked));
  EXPECT_TRUE(enabled && checked);
  // Off again: the count of 2048-character steps comes back.
  EXPECT_TRUE(view->OnCommand(command::kProgressPercent));
  Paint(host, *view);
  // The page is further on than at the start, so the count cannot be smaller. As steps is not
  // negative, this also shows that the complement is gone.
  EXPECT_GE(status.ShownPosition(), steps);
  EXPECT_GT(stepsWidth, 0);
}

TEST_F(StatusBarTest, TicksAndTheChapterTitle) {
  std::string body;
  for (int s = 0; s < 4; ++s) {
    body += "<section><title><p>Chapter number " + std::to_string(s) + " with a title too long for the bar</p></title>";
    for (int p = 0; p < 20; ++p) body += "<p>Some text of the chapter to make it long enough for ticks.</p>";
    body += "</section>";
  }
  const std::string book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
                           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description/><body>" +
                           body + "</body></FictionBook>";
  OffscreenHost host(240, 200);
  auto view = Show(host, "book.fb2", book, kProgressPosition);
  auto* store = dynamic_cast<BookmarkStore*>(view->GetBook()->Record());
  // The chapters are entries of the store before any bookmark is added; the tick counts below rest
  // on there being four.
  ASSERT_EQ(store->EntryCount(), 4);
  const Rect bar = Bar(*view);
  // The top row of the tall ticks: four end caps, then one pixel per tick.
  const Rect ticks{0, bar.top + 2, 240, bar.top + 3};
  EXPECT_EQ(Count(host.Image(), ticks, kSectionTick), 4 + 4) << "one tick per chapter";
  EXPECT_EQ(Count(host.Image(), ticks, kBookmarkTick), 0);
  store->AddBookmark(u"mark", TextPosition(30, 0));
  Paint(host, *view);
  EXPECT_EQ(Count(host.Image(), ticks, kBookmarkTick), 1);

  // Too many bookmarks to tell apart: no ticks of any kind.
  for (int i = 0; i < 80; ++i) store->AddBookmark(u"more", TextPosition(40 + i % 20, i));
  Paint(host, *view);
  EXPECT_EQ(Count(host.Image(), ticks, kBookmarkTick), 0);
  EXPECT_EQ(Count(host.Image(), ticks, kSectionTick), 4) << "only the gauge's end caps";

  // The chapter title takes the gauge's place, cut with an ellipsis.
  view->OnCommand(command::kProgressChapterTitle);
  // Sixteen characters reach just past the chapter's number, which is enough to tell the chapters
  // apart.
  EXPECT_EQ(view->Status().ChapterTitle().substr(0, 16), u"Chapter number 0");
  Paint(host, *view);
  EXPECT_EQ(Count(host.Image(), bar, kGauge), 0);
  // The axis and the end caps share the section tick's colour, so none of it may be left once the
  // title stands there.
  EXPECT_EQ(Count(host.Image(), bar, kSectionTick), 0);
  EXPECT_GT(Ink(host.Image(), Rect{3, bar.top, bar.right - view->Status().RightWidth(), bar.bottom}), 40);
}

TEST_F(StatusBarTest, TheClockTimerRunsOnlyForClockAndBattery) {
  OffscreenHost host(320, 240);
  auto view = Show(host, "book.txt", Text(50), kProgressPosition);
  EXPECT_EQ(host.Timers().count(ReaderView::kStatusTimer), 0u);
  view->OnCommand(command::kProgressBattery);
  EXPECT_EQ(host.Timers().at(ReaderView::kStatusTimer), 2000u);

  // The timer draws only when a shown value changed.
  host.Image().Fill(kWhite);
  view->OnTimer(ReaderView::kStatusTimer);
  EXPECT_EQ(Ink(host.Image(), Bar(*view)), 0);
  AddSupply(power_, "BAT0", "Battery", "capacity", "80");
  // The capacity stays at 80, but without mains the reading falls from 101 to 80. The view must
  // read the folder again on the tick and draw without being asked to paint.
  power_.WriteFile("AC/online", "0\n");
  view->OnTimer(ReaderView::kStatusTimer);
  EXPECT_EQ(view->Status().ShownBattery(), 80);
  EXPECT_GT(Ink(host.Image(), Bar(*view)), 5);

  view->OnCommand(command::kProgressEnable);
  // The battery bit is still set, but a hidden bar needs no timer.
  EXPECT_EQ(host.Timers().count(ReaderView::kStatusTimer), 0u);
}

}  // namespace
}  // namespace korvo
