// What the program reads from the settings before it opens a book.
#include "app/reader_setup.h"

#include <gtest/gtest.h>

#include "fiction_book/element_style.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempRegistry;

TEST(ReaderSetup, ElementStylesAreLoadedWithTheUsersOverridesAndKept) {
  TempRegistry store;
  Settings::SetString(u"Styles", u"Title", u"2,1,127,127,3,2,127,127,127");
  StyleTable table;
  LoadElementStyles(table);
  EXPECT_EQ(table.Find(u"title").sizeDelta, 2);
  EXPECT_EQ(table.Find(u"title").colour, 3);
  table.At(table.Count() - 1).sizeDelta = -2;  // "Stylesheet"
  EXPECT_TRUE(SaveElementStyles(table));
  EXPECT_EQ(Settings::GetString(u"Styles", u"Stylesheet"), u"-2,127,127,127,127,127,127,127,127");
  EXPECT_EQ(Settings::GetString(u"Styles", u"Title"), u"2,1,127,127,3,2,127,127,127");
}

}  // namespace
}  // namespace korvo
