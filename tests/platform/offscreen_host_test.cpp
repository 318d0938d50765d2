/*
 * Checks a window host that draws into memory: invalid rectangles must add up and clip the next
 * paint, and requests for timers, commands, beeps and message boxes must be kept so that a test
 * can read them back. A fresh host of 100 by 60 is built for each test, after the suite has set up
 * the GUI application once.
 */
#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/gui_application.h"
#include "support/ink.h"

namespace korvo {
namespace {

class OffscreenHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }
  OffscreenHost host_{100, 60};
};

TEST_F(OffscreenHostTest, PaintsOnlyWhatWasInvalidated) {
  EXPECT_EQ(host_.ClientRect(), (Rect{0, 0, 100, 60}));
  EXPECT_EQ(host_.UpdateRect(), host_.ClientRect());  // a new window is all invalid
  host_.Validate();
  // The rectangle named outside sticks out past the right and bottom edges, so the union of the
  // three is cut to the client area: left 10 from a, top 5 from b, right 100 and bottom 60.
  Rect a{10, 10, 20, 20}, b{30, 5, 40, 15}, outside{90, 50, 200, 200};
  host_.Invalidate(&a);
  host_.Invalidate(&b);
  host_.Invalidate(&outside);
  EXPECT_EQ(host_.UpdateRect(), (Rect{10, 5, 100, 60}));
  host_.Validate();
  host_.Invalidate(&a);

  PaintInfo paint;
  DeviceContext* dc = host_.BeginPaint(&paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(paint.paintRect, a);
  // The fill covers the whole client area, yet the ink found below is exactly a: BeginPaint has
  // clipped drawing to the update rectangle.
  dc->FillSolidRect(host_.ClientRect(), 0);
  host_.EndPaint(&paint);
  EXPECT_TRUE(host_.UpdateRect().IsEmpty());
  EXPECT_EQ(korvo::testing::InkBounds(host_.Image()), a);

  // Outside a paint nothing is clipped.
  DeviceContext* free = host_.GetDc();
  free->FillSolidRect({0, 0, 1, 1}, 0);
  host_.ReleaseDc(free);
  EXPECT_EQ(host_.Image().Pixel(0, 0), 0u);

  // The new image starts out white, so the pixel blackened above is not carried over.
  host_.Resize(50, 40);
  EXPECT_EQ(host_.UpdateRect(), (Rect{0, 0, 50, 40}));
  EXPECT_EQ(host_.Image().Pixel(0, 0), 0xFFFFFFu);
}

TEST_F(OffscreenHostTest, RecordsTimersCommandsAndMessages) {
  host_.SetTimer(1, 300000);
  host_.SetTimer(3, 50);
  // Setting timer 3 again replaces its period, which leaves one entry with 80.
  host_.SetTimer(3, 80);
  host_.KillTimer(1);
  EXPECT_EQ(host_.Timers(), (std::map<uint32_t, uint32_t>{{3, 80}}));
  host_.QueueCommand(32771);
  host_.QueueCommand(57665);
  EXPECT_EQ(host_.TakeCommands(), (std::vector<uint32_t>{32771, 57665}));
  EXPECT_TRUE(host_.TakeCommands().empty());
  host_.Beep();
  EXPECT_EQ(host_.BeepCount(), 1);
  EXPECT_TRUE(host_.SetClipboardText(u"слово"));
  EXPECT_EQ(host_.ClipboardText(), u"слово");
  host_.SetMessageBoxAnswer(kIdNo);
  EXPECT_EQ(host_.MessageBox(u"Sure?", u"Korvo", kMbYesNo | kMbIconQuestion), kIdNo);
  ASSERT_EQ(host_.Messages().size(), 1u);
  EXPECT_EQ(host_.Messages()[0].caption, u"Korvo");
  host_.SetCapture();
  EXPECT_TRUE(host_.HasCapture());
  host_.ReleaseCapture();
  EXPECT_FALSE(host_.HasCapture());
}

}  // namespace
}  // namespace korvo
