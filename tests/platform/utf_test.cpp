#include "platform/utf.h"

#include <gtest/gtest.h>

namespace korvo {
namespace {

TEST(Utf, RoundTripsEveryPlaneAndRepairsBrokenInput) {
  std::u16string text = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  // Broken UTF-8 never loses the text around it.
  EXPECT_EQ(FromUtf8("a\xC3" "b"), u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\x80x\xE2\x82"), u"\uFFFDx\uFFFD\uFFFD");
  // A lone surrogate cannot be written as UTF-8.
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(FormatText("%d KB  %d KB/s", 12, 345), u"12 KB  345 KB/s");
}

}  // namespace
}  // namespace korvo
