/*
 * Checks autoscroll in ReaderView, where each timer tick moves a marker one line down and the page
 * turns after its last line. No real time passes: a test sends commands and calls OnTimer itself,
 * then reads the marker, the top of the page and what OffscreenHost recorded, such as timers,
 * pixels, queued commands and screen saver holds. Windows are cut to a whole number of text lines,
 * so marker places and tick counts can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "reading_fixture.h"

namespace korvo {
namespace {

using testing::NumberedLines;

// SetUp measures the line height for each test, and ShowLines multiplies it to size the window.
// Tests that build a view by hand use lineHeight_ in the same way.
class AutoscrollTest : public testing::ReadingTest {
 protected:
  // The height of one line of NumberedLines in the test font.
  int32_t LineHeight() {
    OffscreenHost probe(300, 200);
    auto view = Show(probe, Write("probe.txt", NumberedLines(3)));
    return view->Formatter()->Lines()[0].height;
  }
  // A window exactly `lines` lines high with the book of numbered lines open.
  std::unique_ptr<ReaderView> ShowLines(OffscreenHost& host, int lines, int columns, int paragraphs = 200) {
    Set(param::kColumns, columns);
    // The height is an exact multiple of the line height, so a column holds `lines` lines with no
    // part of a line left over. The expected marker lines and page turns rest on this.
    host.Resize(300, lines * lineHeight_);
    return Show(host, Write("lines.txt", NumberedLines(paragraphs)));
  }
  void SetUp() override {
    // LineHeight works through the base fixture's Show and Write, so the base set-up has to come
    // first.
    ReadingTest::SetUp();
    lineHeight_ = LineHeight();
  }
  int32_t lineHeight_ = 0;
};

TEST_F(AutoscrollTest, TheMarkerStartsFiveLinesAboveThePagesLastLine) {
  struct Case {
    int lines;    // the page's height in lines
    int columns;
    int paragraphs;
    int32_t column;  // where the marker starts
    int32_t line;
  };
  const Case cases[] = {
      {20, 1, 200, 0, 15},  // max(21 - 6, 0)
      {4, 1, 200, 0, 0},    // five lines or fewer: the first
      {6, 1, 200, 0, 1},
      {3, 2, 200, 0, 1},    // 3 + 3 lines
      {10, 2, 200, 1, 5},   // 10 + 10 lines: the second column
      {10, 2, 12, 0, 7},    // a last page of 10 + 2 lines: 13 - 6 = 7 falls in the first column
  };
  for (const Case& c : cases) {
    OffscreenHost host(300, 200);
    auto view = ShowLines(host, c.lines, c.columns, c.paragraphs);
    view->OnCommand(command::kStartAutoscroll);
    EXPECT_TRUE(view->AutoscrollRunning());
    EXPECT_EQ(view->MarkerColumn(), c.column) << c.lines << "x" << c.columns;
    EXPECT_EQ(view->MarkerLine(), c.line) << c.lines << "x" << c.columns;
    EXPECT_EQ(host.Timers().at(ReaderView::kAutoscrollTimer), 800u);
  }
}

TEST_F(AutoscrollTest, TicksWalkTheMarkerDownAndTurnThePageAfterTheLastLine) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 20, 1);
  // Kept before the first tick, because End() belongs to the page on show; the next page must
  // begin exactly here.
  const TextPosition firstEnd = view->Formatter()->End();
  view->OnCommand(command::kStartAutoscroll);
  for (int tick = 1; tick <= 4; ++tick) {
    view->OnTimer(ReaderView::kAutoscrollTimer);
    EXPECT_EQ(view->MarkerLine(), 15 + tick);
    EXPECT_EQ(Top(*view), TextPosition());
  }
  view->OnTimer(ReaderView::kAutoscrollTimer);  // the fifth: past the last line
  EXPECT_EQ(Top(*view), firstEnd);
  EXPECT_EQ(view->MarkerColumn(), 0);
  // After a turn the marker begins at the top line, not five lines from the end as on the first
  // page, so that the whole new page is walked.
  EXPECT_EQ(view->MarkerLine(), 0);
  EXPECT_TRUE(view->AutoscrollRunning());
  view->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_EQ(view->MarkerLine(), 1);

  // Two columns: the marker goes on at the top of the second column, not on the next page.
  OffscreenHost wide(300, 200);
  // Two columns of two lines make a page of four, and max(5 - 6, 0) puts the marker on its first
  // line.
  auto two = ShowLines(wide, 2, 2);
  two->OnCommand(command::kStartAutoscroll);
  ASSERT_EQ(two->MarkerColumn(), 0);
  ASSERT_EQ(two->MarkerLine(), 0);
  std::vector<std::pair<int32_t, int32_t>> walk;
  for (int i = 0; i < 5; ++i) {
    two->OnTimer(ReaderView::kAutoscrollTimer);
    walk.emplace_back(two->MarkerColumn(), two->MarkerLine());
  }
  // The fourth tick leaves the last line of the second column and turns the page. Each paragraph
  // is one line, so the new page begins at paragraph 4.
  EXPECT_EQ(walk, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}));
  EXPECT_EQ(Top(*two).paragraph, 4);
}

TEST_F(AutoscrollTest, TheMarkerIsDrawnAtOnceAndSurvivesARepaint) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  const ColorRef underline = view->Colors()[ColorTable::kAutoscrollUnderline];
  // Counts the underline's pixels in the lowest pixel row of a line. A result of 300 means the
  // underline spans the whole window, and 0 that no trace of it is left.
  auto underlined = [&](int32_t line) {
    const int32_t y = (line + 1) * lineHeight_ - 1;
    int n = 0;
    for (int32_t x = 0; x < 300; ++x) n += host.Image().Pixel(x, y) == underline;
    return n;
  };
  view->OnCommand(command::kStartAutoscroll);
  ASSERT_EQ(view->MarkerLine(), 5);
  // Read without a call to OnPaint, so the command itself must have drawn the marker; the same
  // holds for the tick below.
  EXPECT_EQ(underlined(5), 300);
  view->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_EQ(underlined(5), 0) << "the line it leaves is drawn again without it";
  EXPECT_EQ(underlined(6), 300);
  host.Invalidate(nullptr);  // something covered the window
  view->OnPaint();
  EXPECT_EQ(underlined(6), 300);
  view->OnCommand(command::kStopAutoscroll);
  // Here OnPaint comes first, so the check asks only that a repaint after the stop leaves the
  // underline out.
  view->OnPaint();
  EXPECT_EQ(underlined(6), 0);
}

TEST_F(AutoscrollTest, OtherCommandsTapsAndTypingStopIt) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  // Stopping first gives each case a fresh start, whatever the one before left behind. A failed
  // ASSERT in here leaves only the lambda, not the test.
  auto start = [&] {
    view->OnCommand(command::kStopAutoscroll);
    view->OnCommand(command::kStartAutoscroll);
    ASSERT_TRUE(view->AutoscrollRunning());
  };
  // The speed commands leave it running; everything else stops it.
  for (uint32_t id : {command::kFasterAutoscroll, command::kSlowerAutoscroll, command::kFasterAutoscrollFine,
                      command::kSlowerAutoscrollFine, command::kStartAutoscroll}) {
    start();
    view->OnCommand(id);
    EXPECT_TRUE(view->AutoscrollRunning()) << id;
  }
  for (uint32_t id : {command::kPageForward, command::kLineBackward, command::kRotate, command::kFindNext,
                      command::kBack, command::kFullscreen}) {
    start();
    view->OnCommand(id);
    EXPECT_FALSE(view->AutoscrollRunning()) << id;
    // Stopping has to remove the timer as well as the state, and a marker line of -1 stands for no
    // marker.
    EXPECT_EQ(host.Timers().count(ReaderView::kAutoscrollTimer), 0u) << id;
    EXPECT_EQ(view->MarkerLine(), -1) << id;
  }
  start();
  // The toggle works both ways: the first one meets a running autoscroll and ends it, the second
  // starts it again.
  view->OnCommand(command::kToggleAutoscroll);
  EXPECT_FALSE(view->AutoscrollRunning());
  view->OnCommand(command::kToggleAutoscroll);
  EXPECT_TRUE(view->AutoscrollRunning());

  start();
  view->OnLButtonDown(Point{150, 20});
  EXPECT_FALSE(view->AutoscrollRunning()) << "a press on the page";
  // The release completes the click, so the next start does not happen with the button still down.
  view->OnLButtonUp(Point{150, 20});
  start();
  view->OnChar(u'5');
  EXPECT_FALSE(view->AutoscrollRunning()) << "typing";
  view->OnChar(u'\t');

  // A page moved by other means (a later open, a dialog) stops it at the next tick.
  start();
  // Called directly rather than through OnCommand, so no command stops the autoscroll; the tick
  // itself has to notice that the page has moved.
  view->PageForward();
  view->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_FALSE(view->AutoscrollRunning());
}

TEST_F(AutoscrollTest, ItStopsByItselfAtTheEndOfTheBook) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1, 14);
  view->OnCommand(command::kStartAutoscroll);
  int ticks = 0;
  // The limit of 100 ticks turns an autoscroll that never stops into a failed check instead of an
  // endless loop.
  while (view->AutoscrollRunning() && ticks < 100) {
    view->OnTimer(ReaderView::kAutoscrollTimer);
    ++ticks;
  }
  EXPECT_FALSE(view->AutoscrollRunning());
  EXPECT_EQ(ticks, 5 + 4) << "five lines to the first page's end, the four of the last page";
  EXPECT_TRUE(view->Formatter()->AtEnd());
}

TEST_F(AutoscrollTest, SpeedStepsTheirLimitsAndTheStoredDelay) {
  struct Case {
    int32_t delay;
    uint32_t command;
    int32_t expected;
  };
  // The plain commands step by 25000 and the fine ones by 5000. Their lower limits differ: the
  // plain step still goes from 50000 to 25000, while the fine one stays put at 45000.
  const Case cases[] = {
      {800000, command::kFasterAutoscroll, 775000}, {800000, command::kSlowerAutoscroll, 825000},
      {800000, command::kFasterAutoscrollFine, 795000}, {800000, command::kSlowerAutoscrollFine, 805000},
      {50000, command::kFasterAutoscroll, 25000},   {25000, command::kFasterAutoscroll, 25000},
      {45000, command::kFasterAutoscrollFine, 45000}, {50000, command::kFasterAutoscrollFine, 45000},
      {25000, command::kSlowerAutoscroll, 50000},
  };
  for (const Case& c : cases) {
    // Set before the view is made, so that the view works from this delay and not from the
    // default.
    Set(param::kAutoScrollDelay, c.delay);
    OffscreenHost host(300, 200);
    auto view = ShowLines(host, 10, 1);
    view->OnCommand(command::kStartAutoscroll);
    view->OnCommand(c.command);
    EXPECT_EQ(view->AutoscrollDelay(), c.expected) << c.delay << " " << c.command;
    // The timer takes a thousandth of the delay, so 775000 becomes 775. Reading it here shows that
    // a step re-arms a running timer at once.
    EXPECT_EQ(host.Timers().at(ReaderView::kAutoscrollTimer), static_cast<uint32_t>(c.expected / 1000));
    if (c.expected != c.delay) {
      // The fallback of 0 is no expected value, so a delay that was not stored fails the check. A
      // refused step is left out, as the setting would hold the same number anyway.
      EXPECT_EQ(Settings::GetInt(param::kSection, param::kAutoScrollDelay, 0), c.expected);
    }
  }
  // Stopped, a step changes only the delay, and the next start uses it.
  Set(param::kAutoScrollDelay, 800000);
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  view->OnCommand(command::kSlowerAutoscroll);
  EXPECT_EQ(host.Timers().count(ReaderView::kAutoscrollTimer), 0u);
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_EQ(host.Timers().at(ReaderView::kAutoscrollTimer), 825u);
}

TEST_F(AutoscrollTest, TheStatusBarShowsTheSpeedOnlyWhileItRuns) {
  Set(param::kShowProgress, 1);
  // The speed is the one item chosen for the bar, so a right part of width 0 means that no speed
  // is shown.
  Set(param::kProgressBar, static_cast<int32_t>(kProgressAutoscrollSpeed));
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  EXPECT_EQ(view->Status().RightWidth(), 0);
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_EQ(view->Status().ShownSpeed(), 800);
  const int32_t width = view->Status().RightWidth();
  EXPECT_GT(width, 0) << "drawn at once";
  view->OnCommand(command::kFasterAutoscroll);
  EXPECT_EQ(view->Status().ShownSpeed(), 775) << "redrawn when the delay changed";
  view->OnCommand(command::kStopAutoscroll);
  // The whole window is marked for repainting first, so the width comes from a bar drawn after the
  // stop.
  host.Invalidate(nullptr);
  view->OnPaint();
  EXPECT_EQ(view->Status().RightWidth(), 0);
}

TEST_F(AutoscrollTest, LosingTheFocusPausesItAndTheFocusResumesIt) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  view->OnCommand(command::kStartAutoscroll);
  view->OnKillFocus();
  EXPECT_EQ(host.Timers().count(ReaderView::kAutoscrollTimer), 0u);
  // A pause is not a stop: the timer is gone, but the view still counts as running, which is how
  // the returning focus knows to go on.
  EXPECT_TRUE(view->AutoscrollRunning());
  view->OnSetFocus();
  EXPECT_EQ(host.Timers().at(ReaderView::kAutoscrollTimer), 800u);

  // A tick that finds the window without the focus only stops the timer; the marker stays.
  OffscreenHost blind(300, 10 * lineHeight_);
  // Built by hand instead of through Show, on a host that has not been given the focus. The start
  // still succeeds, and the first tick is what finds the focus missing.
  auto paused = std::make_unique<ReaderView>(&blind);
  paused->FirstShow();
  paused->SetBook(OpenBook(Write("lines.txt", NumberedLines(200)), bookOptions_));
  paused->OnCommand(command::kStartAutoscroll);
  const int32_t line = paused->MarkerLine();
  paused->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_EQ(blind.Timers().count(ReaderView::kAutoscrollTimer), 0u);
  EXPECT_TRUE(paused->AutoscrollRunning());
  EXPECT_EQ(paused->MarkerLine(), line);
  // The host is given the focus before the view is told of it, so the next tick finds it there and
  // moves the marker on from the line where it paused.
  blind.SetFocus();
  paused->OnSetFocus();
  paused->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_EQ(paused->MarkerLine(), line + 1);
}

TEST_F(AutoscrollTest, TheScreenSaverIsHeldOffOnlyWhileItRuns) {
  struct Case {
    const char* what;
    std::function<void(ReaderView&, OffscreenHost&)> act;  // on a view that autoscrolls
    bool held;                                             // the screen saver afterwards
    int holds;                                             // how often it was held off in all
  };
  // The count tells a hold that was kept from one taken anew: a speed step leaves it at 1, while a
  // pause and resume lets go and takes a second, giving 2.
  const Case cases[] = {
      {"started", [](ReaderView&, OffscreenHost&) {}, true, 1},
      {"a speed step", [](ReaderView& v, OffscreenHost&) { v.OnCommand(command::kFasterAutoscroll); }, true, 1},
      {"stopped", [](ReaderView& v, OffscreenHost&) { v.OnCommand(command::kStopAutoscroll); }, false, 1},
      {"toggled off", [](ReaderView& v, OffscreenHost&) { v.OnCommand(command::kToggleAutoscroll); }, false, 1},
      {"another command", [](ReaderView& v, OffscreenHost&) { v.OnCommand(command::kPageForward); }, false, 1},
      {"paused by the focus going", [](ReaderView& v, OffscreenHost&) { v.OnKillFocus(); }, false, 1},
      {"paused and resumed",
       [](ReaderView& v, OffscreenHost&) {
         v.OnKillFocus();
         v.OnSetFocus();
       },
       true, 2},
      {"the end of the book",
       [](ReaderView& v, OffscreenHost&) {
         // With 14 lines on pages of 10 the end comes at the ninth tick, well inside the limit.
         for (int tick = 0; tick < 100 && v.AutoscrollRunning(); ++tick) v.OnTimer(ReaderView::kAutoscrollTimer);
       },
       false, 1},
      {"the reader closing", [](ReaderView& v, OffscreenHost&) { v.SaveOnExit(); }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OffscreenHost host(300, 200);
    auto view = ShowLines(host, 10, 1, 14);
    EXPECT_FALSE(host.ScreenSaverHeldOff()) << "not before it starts";
    view->OnCommand(command::kStartAutoscroll);
    c.act(*view, host);
    EXPECT_EQ(host.ScreenSaverHeldOff(), c.held);
    EXPECT_EQ(host.ScreenSaverHoldCount(), c.holds);
  }
  // The window without the focus at a tick: the pause gives the screen saver back.
  OffscreenHost blind(300, 10 * lineHeight_);
  auto paused = std::make_unique<ReaderView>(&blind);
  paused->FirstShow();
  paused->SetBook(OpenBook(Write("lines.txt", NumberedLines(200)), bookOptions_));
  paused->OnCommand(command::kStartAutoscroll);
  ASSERT_TRUE(blind.ScreenSaverHeldOff());
  paused->OnTimer(ReaderView::kAutoscrollTimer);
  EXPECT_FALSE(blind.ScreenSaverHeldOff());
  // A timer that cannot be made: autoscroll never ran, nothing is held.
  OffscreenHost failing(300, 200);
  auto view = ShowLines(failing, 10, 1);
  // Set after the view is shown, so the start command is what meets the failure.
  failing.FailTimers(true);
  view->OnCommand(command::kStartAutoscroll);
  // The count is checked and not just the state, since a hold taken and given back at once would
  // also leave nothing held.
  EXPECT_EQ(failing.ScreenSaverHoldCount(), 0);
}

TEST_F(AutoscrollTest, StartingOverTheNoteOrTheInputBoxWaitsForTheNextIdleTurn) {
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  view->ShowNote(Point{100, 50}, u"A note");
  ASSERT_TRUE(view->PopupVisible());
  // Empties the queue of whatever came before, so the comparison below sees just what the start
  // command queued.
  host.TakeCommands();
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_FALSE(view->AutoscrollRunning());
  EXPECT_FALSE(view->PopupVisible());
  // The command closes the note and queues itself in place of starting. The host only records the
  // queue, so the test plays the idle turn by sending the command again.
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{command::kStartAutoscroll});
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_TRUE(view->AutoscrollRunning());

  view->OnCommand(command::kStopAutoscroll);
  // A typed digit opens the input box, which the start command then has to close in the same way
  // as the note.
  view->OnChar(u'7');
  ASSERT_TRUE(view->InputVisible());
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_FALSE(view->AutoscrollRunning());
  EXPECT_FALSE(view->InputVisible());
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{command::kStartAutoscroll});
}

TEST_F(AutoscrollTest, ATimerThatCannotBeMadeLeavesItOff) {
  Set(param::kShowProgress, 1);
  Set(param::kProgressBar, static_cast<int32_t>(kProgressAutoscrollSpeed));
  OffscreenHost host(300, 200);
  auto view = ShowLines(host, 10, 1);
  // The failure is switched on once the book is on show, so everything before the start runs as
  // usual.
  host.FailTimers(true);
  view->OnCommand(command::kStartAutoscroll);
  EXPECT_FALSE(view->AutoscrollRunning());
  EXPECT_EQ(view->Status().RightWidth(), 0) << "the bar is not redrawn";
}

}  // namespace
}  // namespace korvo
