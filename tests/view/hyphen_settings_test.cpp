/*
 * Writes hyphenation settings into a temporary registry and loads DisplaySettings afresh after
 * each write, so the checks cover how stored text is read back and which texts fall back to "en".
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/parameters.h"
#include "platform/settings.h"
#include "support/temp_dir.h"
#include "view/display_settings.h"

namespace korvo {
namespace {

TEST(HyphenSettings, DefaultsAndWhatAStoredValueReadsAs) {
  testing::TempRegistry registry;
  DisplaySettings fresh = DisplaySettings::Load();
  EXPECT_FALSE(fresh.hyphenate);
  EXPECT_EQ(fresh.hyphenLanguage, "en");
  EXPECT_FALSE(fresh.russianPatterns) << "Russian keeps the built-in rule unless asked";

  struct Case {
    const char16_t* stored;
    const char* language;
  };
  // Hyphens and underscores are kept as stored. An empty text, a path, a space and a text of 17
  // letters all read as "en", and the loaded value is not cut short.
  const Case cases[] = {{u"de", "de"}, {u"pt-BR", "pt-BR"}, {u"sr_Latn", "sr_Latn"}, {u"", "en"},
                        {u"../../etc/passwd", "en"}, {u"en us", "en"}, {u"abcdefghijklmnopq", "en"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Settings::SetString(param::kSection, param::kHyphenLanguage, c.stored));
    EXPECT_EQ(DisplaySettings::Load().hyphenLanguage, c.language);
  }
  ASSERT_TRUE(Settings::SetInt(param::kSection, param::kRussianHyphenation, 1));
  EXPECT_TRUE(DisplaySettings::Load().russianPatterns);
}

}  // namespace
}  // namespace korvo
