#include "text/text_collation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// Sets the locale variables for one test and puts the old ones back.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* collate, const char* lang) {
    const char* values[] = {all, collate, lang};
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      had_[i] = old != nullptr;
      if (old) old_[i] = old;
      Set(kNames[i], values[i]);
    }
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], had_[i] ? old_[i].c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_COLLATE", "LANG"};
  bool had_[3];
  std::string old_[3];
};

TEST(TextCollation, UnknownLocaleSortsByTheCollationLocaleOfTheEnvironment) {
  // Swedish puts "ä" after "z"; the root order puts it beside "a". Each unknown id gets its
  // collator when first asked, so every case uses an id of its own.
  ASSERT_FALSE(IsKnownLocale(0x7701));
  ASSERT_FALSE(IsKnownLocale(0x7702));
  {
    LocaleEnvironment environment(nullptr, "sv_SE.UTF-8", "en_US.UTF-8");
    EXPECT_GT(SortKey(0x7701, u"ä"), SortKey(0x7701, u"z"));
    EXPECT_EQ(UserLocale(), 0x041Du);
  }
  {
    LocaleEnvironment environment("C.UTF-8", "sv_SE.UTF-8", "sv_SE.UTF-8");
    EXPECT_LT(SortKey(0x7702, u"ä"), SortKey(0x7702, u"z"));
    EXPECT_EQ(SortKey(0x7702, u"Word"), SortKey(0x7702, u"word"));
    EXPECT_EQ(UserLocale(), 0u);
  }
  {
    LocaleEnvironment environment(nullptr, nullptr, "ru_RU.UTF-8");
    EXPECT_EQ(UserLocale(), 0x0419u);
  }
}

TEST(TextCollation, TheInvariantLocaleIgnoresCase) {
  // ICU maps 0x7F to its POSIX locale, which orders by code point.
  EXPECT_EQ(SortKey(0x7F, u"Word"), SortKey(0x7F, u"word"));
  EXPECT_LT(SortKey(0x7F, u"apple"), SortKey(0x7F, u"Banana"));
}

TEST(TextCollation, ParseLocale) {
  struct Case {
    const char* name;
    uint32_t locale;
  } cases[] = {
      {"en", 0x09},          {"en_GB", 0x0809},       {"de-DE", 0x0407}, {"ru_RU.UTF-8", 0x0419},
      {"0x0409", 0x0409},    {"1049", 0x0419},        {"C", 0},          {"POSIX", 0},
      {"xx", 0},             {"0x7701", 0},           {"", 0},           {"99999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLocale(c.name), c.locale) << c.name;
  EXPECT_EQ(LocaleName(0x0419), "ru_RU");
  EXPECT_EQ(LocaleName(0x7701), "");
  EXPECT_TRUE(IsEnglishLocale(0x0809));
  EXPECT_FALSE(IsEnglishLocale(0x0407));
}

}  // namespace
}  // namespace korvo
