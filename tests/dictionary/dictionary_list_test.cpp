/*
 * Checks the dictionary setting both ways: text read into entries and a current index, and entries
 * and an index written as text. Three built-in names fill places 0 to 2, so the user's own paths
 * begin at 3.
 */
#include "dictionary/dictionary_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf.h"

namespace korvo {
namespace {

TEST(DictionaryList, ParsesTheSetting) {
  // An index past the list falls back to 0: two user paths make five places, so 4 is good and 5 is
  // not. One leading star is dropped from an entry. A first part that is not a number, such as x1,
  // is kept as an entry, while a number too large to use is dropped.
  struct Case {
    const char16_t* value;
    int32_t current;
    std::vector<std::u16string> user;
  } cases[] = {
      {u"", 0, {}},
      {u"1", 1, {}},  // nothing after the number: the second built-in choice
      {u"2", 2, {}},
      {u"3", 0, {}},  // no user dictionary to be the fourth entry
      {u"4?/books/en-ru.dic?/card/de.dic", 4, {u"/books/en-ru.dic", u"/card/de.dic"}},
      {u"5?/books/en-ru.dic?/card/de.dic", 0, {u"/books/en-ru.dic", u"/card/de.dic"}},
      {u"3?*/marked.dic?**/two.dic", 3, {u"/marked.dic", u"*/two.dic"}},
      {u"?/a.dic", 0, {u"/a.dic"}},
      {u"/a.dic", 0, {u"/a.dic"}},          // no number, no "?": all of it is the entry
      {u"3?/a.dic?", 3, {u"/a.dic", u""}},  // every "?" separates
      {u"99999999999999?/a.dic", 0, {u"/a.dic"}},
      {u"x1?/a.dic", 0, {u"x1", u"/a.dic"}},
  };
  for (const Case& c : cases) {
    const DictionaryList list = ParseDictionaryList(c.value);
    // Stops here on a short list, as begin() + 3 below would run past its end.
    ASSERT_GE(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0], u":Disable");
    EXPECT_EQ(list.entries[1], u":SlovoEd");
    EXPECT_EQ(list.entries[2], u":Lingvo");
    EXPECT_EQ(list.current, c.current) << ToUtf8(c.value);
    EXPECT_EQ(std::vector<std::u16string>(list.entries.begin() + 3, list.entries.end()), c.user) << ToUtf8(c.value);
  }
  EXPECT_EQ(ParseDictionaryList(u"1").Current(), u":SlovoEd");
  EXPECT_EQ(ParseDictionaryList(u"4?/a.dic?/b.dic").Current(), u"/b.dic");
}

TEST(DictionaryList, WritesWhatItReads) {
  const std::vector<std::u16string> user = {u"/books/en-ru.dic", u"/card/de.dic"};
  EXPECT_EQ(FormatDictionaryList(user, 4), u"4?/books/en-ru.dic?/card/de.dic");
  EXPECT_EQ(FormatDictionaryList({}, 1), u"1");
  const DictionaryList list = ParseDictionaryList(FormatDictionaryList(user, 3));
  EXPECT_EQ(list.current, 3);
  EXPECT_EQ(list.Current(), u"/books/en-ru.dic");
  EXPECT_TRUE(IsBuiltinDictionary(u":Lingvo"));
  EXPECT_FALSE(IsBuiltinDictionary(u"/a.dic"));
  EXPECT_FALSE(IsBuiltinDictionary(u""));
}

}  // namespace
}  // namespace korvo
