#include <gtest/gtest.h>

#include "text/code_page.h"

namespace korvo {
namespace {

constexpr uint32_t kRussian = 0x419;

TEST(TextCollation, LowerCase) {
  EXPECT_EQ(LowerCase(u"ПРИВЕТ, World! Ёж"), u"привет, world! ёж");
  EXPECT_EQ(LowerCase(u""), u"");
}

TEST(TextCollation, SortKeysIgnoreCaseAndOrderWords) {
  EXPECT_EQ(SortKey(kRussian, u"Дом"), SortKey(kRussian, u"дОМ"));
  EXPECT_NE(SortKey(kRussian, u"дом"), SortKey(kRussian, u"дым"));
  EXPECT_LT(SortKey(kRussian, u"абрикос"), SortKey(kRussian, u"Банан"));
  EXPECT_LT(SortKey(kRussian, u"Банан"), SortKey(kRussian, u"вишня"));
  EXPECT_LT(SortKey(kRussian, u"ва"), SortKey(kRussian, u"вишня"));
  const std::string key = SortKey(kRussian, u"слово");
  ASSERT_FALSE(key.empty());
  EXPECT_NE(key.back(), '\0');
  // A locale id nobody knows still sorts, in the user's locale.
  EXPECT_EQ(SortKey(0xFFFF, u"Word"), SortKey(0xFFFF, u"word"));
  EXPECT_FALSE(SortKey(0xFFFF, u"word").empty());
  // Keys longer than the first buffer tried.
  std::u16string longText(400, u'щ');
  EXPECT_EQ(SortKey(kRussian, longText), SortKey(kRussian, std::u16string(400, u'Щ')));
}

}  // namespace
}  // namespace korvo
