#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/gui_application.h"
#include "support/ink.h"

namespace korvo {
namespace {

class OffscreenHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { korvo::testing::EnsureGuiApplication(); }
  OffscreenHost host{100, 60};
};

TEST_F(OffscreenHostTest, PaintsOnlyWhatWasInvalidated) {
  EXPECT_EQ(host.ClientRect(), (Rect{0, 0, 100, 60}));
  EXPECT_EQ(host.UpdateRect(), host.ClientRect());  // a new window is all invalid
  host.Validate();
  Rect a{10, 10, 20, 20}, b{30, 5, 40, 15}, outside{90, 50, 200, 200};
  host.Invalidate(&a);
  host.Invalidate(&b);
  host.Invalidate(&outside);
  EXPECT_EQ(host.UpdateRect(), (Rect{10, 5, 100, 60}));
  host.Validate();
  host.Invalidate(&a);

  PaintInfo paint;
  DeviceContext* dc = host.BeginPaint(&paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(paint.paintRect, a);
  dc->FillSolidRect(host.ClientRect(), 0);
  host.EndPaint(&paint);
  EXPECT_TRUE(host.UpdateRect().IsEmpty());
  EXPECT_EQ(korvo::testing::InkBounds(host.Image()), a);

  // Outside a paint nothing is clipped.
  DeviceContext* free = host.GetDc();
  free->FillSolidRect({0, 0, 1, 1}, 0);
  host.ReleaseDc(free);
  EXPECT_EQ(host.Image().Pixel(0, 0), 0u);

  host.Resize(50, 40);
  EXPECT_EQ(host.UpdateRect(), (Rect{0, 0, 50, 40}));
  EXPECT_EQ(host.Image().Pixel(0, 0), 0xFFFFFFu);
}

TEST_F(OffscreenHostTest, RecordsTimersCommandsAndMessages) {
  host.SetTimer(1, 300000);
  host.SetTimer(3, 50);
  host.SetTimer(3, 80);
  host.KillTimer(1);
  EXPECT_EQ(host.Timers(), (std::map<uint32_t, uint32_t>{{3, 80}}));
  host.QueueCommand(32771);
  host.QueueCommand(57665);
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{32771, 57665}));
  EXPECT_TRUE(host.TakeCommands().empty());
  host.Beep();
  EXPECT_EQ(host.BeepCount(), 1);
  EXPECT_TRUE(host.SetClipboardText(u"слово"));
  EXPECT_EQ(host.ClipboardText(), u"слово");
  host.SetMessageBoxAnswer(kIdNo);
  EXPECT_EQ(host.MessageBox(u"Sure?", u"Korvo", kMbYesNo | kMbIconQuestion), kIdNo);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].caption, u"Korvo");
  host.SetCapture();
  EXPECT_TRUE(host.HasCapture());
  host.ReleaseCapture();
  EXPECT_FALSE(host.HasCapture());
}

}  // namespace
}  // namespace korvo
