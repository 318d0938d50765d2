// Line spacing: every text line's advance scaled from its font's line height, the font and the
// line breaks untouched; picture slices keep the picture's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_fixture.h"
#include "layout/line_formatter.h"

namespace korvo {
namespace {

using testing::FakeSource;

class LineSpacing : public testing::LayoutTest {
 protected:
  // A page of ordinary lines, a blank line, a line raised by a larger run, then a picture.
  void SetUp() override {
    LayoutTest::SetUp();
    source_.Add(u"A paragraph long enough to run over several lines of a narrow column of text.");
    source_.Add(u"");
    Paragraph& raised = source_.Add(u"small BIG small");
    for (uint32_t i = 6; i < 9; ++i) raised.attrs[i] = kBig;
    source_.AddPicture(u"pic", 100, 60, 4);
  }
  static int32_t Scaled(int32_t height, int32_t percent) { return (height * percent + 50) / 100; }

  const uint16_t kBig = attr::WithSizeStep(0, 8);
  FakeSource source_;
};

TEST_F(LineSpacing, TheAdvanceIsScaledAndTheLinesStayTheSame) {
  const LineMetrics base = BaseMetrics();
  dc_.SelectFont(8, 0, true);
  const LineMetrics big = dc_.GetLineMetrics();
  auto layOut = [&](int32_t percent) {
    LineFormatter f(&source_);
    f.SetGeometry(200, 3, 10000, 1, 0);
    if (percent != 0) f.SetLineSpacing(percent);
    EXPECT_TRUE(f.LayoutFrom(dc_, TextPosition()));
    return f.Lines();
  };
  const LineArray today = layOut(0);  // a formatter nobody set a spacing on
  ASSERT_GT(today.size(), 6u);
  for (int32_t percent : {100, 150, 80, 250}) {
    SCOPED_TRACE(percent);
    const LineArray lines = layOut(percent);
    ASSERT_EQ(lines.size(), today.size());
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      SCOPED_TRACE(i);
      const LayoutLine& line = lines[i];
      EXPECT_EQ(line.start, today[i].start) << "the breaks do not move";
      EXPECT_EQ(TextOf(line), TextOf(today[i]));
      EXPECT_EQ(WidthOf(line), WidthOf(today[i]));
      if (line.IsPictureSlice()) {
        EXPECT_EQ(line.height, today[i].height) << "a picture keeps its rows";
        continue;
      }
      const LineMetrics font = line.start.paragraph == 2 ? big : base;
      const int32_t spaced = Scaled(font.height, percent);
      EXPECT_EQ(line.height, spaced);
      // Added room is shared above and below the text; room taken comes from above.
      const int32_t change = spaced - font.height;
      EXPECT_EQ(line.ascent, font.ascent + (change > 0 ? change / 2 : change));
      if (percent == 100) {
        EXPECT_EQ(line.height, today[i].height);
        EXPECT_EQ(line.ascent, today[i].ascent);
      }
    }
  }
}

TEST_F(LineSpacing, AColumnHoldsTheLinesItsHeightHasRoomFor) {
  for (int i = 0; i < 30; ++i) source_.Add(u"One more line of text");
  const int32_t height = BaseMetrics().height * 12;
  for (int32_t percent : {80, 100, 150, 250}) {
    SCOPED_TRACE(percent);
    LineFormatter f(&source_);
    f.SetGeometry(400, 3, height, 1, 0);
    f.SetLineSpacing(percent);
    ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(6, 0)));
    EXPECT_EQ(f.ColumnLines(0).Count(), height / Scaled(BaseMetrics().height, percent));
  }
}

TEST_F(LineSpacing, ThePopupBoxKeepsItsOwnLines) {
  LineFormatter f(&source_);
  f.SetGeometry(200, 3, 1000, 1, 0);
  f.SetLineSpacing(200);
  int32_t width = 150;
  int32_t height = 500;
  LineArray out;
  const std::u16string text = u"A message\nof two lines";
  f.LayoutText(dc_, width, height, 0, text.data(), static_cast<int32_t>(text.size()), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].height, BaseMetrics().height);
  EXPECT_EQ(height, 2 * BaseMetrics().height);
  EXPECT_EQ(f.LineSpacing(), 200);
}

}  // namespace
}  // namespace korvo
