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

// Every length class at every place in the runs the converter takes four at a time or without
// branches: ASCII, two-byte, three-byte and four-byte characters and lone surrogates.
TEST(Utf, EncodesRunsOfEveryKindAtEveryOffset) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"abcdefghi", "abcdefghi"},
      {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"abc\u0416", "abc\xD0\x96"},
      {u"abcd\u0416e", "abcd\xD0\x96" "e"},
      {u"\u0416a\u0416 bc\u20AC", "\xD0\x96" "a\xD0\x96 bc\xE2\x82\xAC"},
      {u"\u0416\u0416\u0416\u0416\u0416", "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96"},
      {u"ab\U0001F600", "ab\xF0\x9F\x98\x80"},
      {u"\u0416\U0001F600\u0416", "\xD0\x96\xF0\x9F\x98\x80\xD0\x96"},
      {std::u16string(u"abcd") + char16_t(0xD83D), "abcd\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDE00), u'\u0416'}, "\xEF\xBF\xBD\xD0\x96"},
      {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
  };
  for (const Case& c : cases) {
    for (size_t lead = 0; lead < 5; ++lead) {
      const std::u16string text = std::u16string(lead, u'.') + c.text;
      const std::string expected = std::string(lead, '.') + c.utf8;
      EXPECT_EQ(ToUtf8(text), expected) << expected;
      // The room promised per unit is all that is written, even for an ASCII unit last.
      std::string room(kUtf8PerUnit * text.size() + 8, '#');
      char* end = EncodeUtf8(text.data(), text.size(), room.data());
      EXPECT_EQ(room.substr(0, static_cast<size_t>(end - room.data())), expected);
      EXPECT_EQ(room.substr(kUtf8PerUnit * text.size()), std::string(8, '#')) << expected;
    }
  }
}

}  // namespace
}  // namespace korvo
