/*
 * Checks how what is remembered about a book passes between a BookmarkStore in memory and the
 * "Bookmarks" section of the settings. A book has one text value under its file name, with format,
 * encoding, two digits for its age and its path, and a subkey of that name with the position in
 * the unnamed value and the bookmarks in "0", "1" and so on. The tests change a record and then
 * read the raw registry or load a second record. Inner blocks matter, since the destructor writes
 * the file record. The temporary registry is created first in each test, so that it outlives the
 * records using it.
 */
#include "bookmarks/bookmark_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book.h"
#include "document/opener.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempDir;
using testing::TempRegistry;

SettingsKey Section() { return Settings::OpenSection(u"Bookmarks"); }

std::u16string Stored(const std::u16string& name) {
  std::u16string text;
  Section().GetString(name, &text);
  return text;
}

TEST(BookmarkStore, NewFileTakesDefaultsAndIsKeyedByName) {
  TempRegistry store;
  // The default encoding has to be stored before the record is built, since a book not yet known
  // takes it from there.
  Settings::SetInt(u"Parameters", u"DefEncoding", 3);
  {
    BookmarkStore record(u"/cards/A/book.txt");
    EXPECT_EQ(record.Format(), -1);
    EXPECT_EQ(record.Encoding(), 3);
    // A new record counts as changed from the start, although nothing has been set on it yet.
    EXPECT_TRUE(record.Changed());
    record.SetFormatAndEncoding(1, 7);
  }  // the destructor writes the file record
  std::u16string text = Stored(u"book.txt");
  EXPECT_EQ(text.substr(0, 4), u"1,7,");
  // The path comes last, and 18 is the length of ",/cards/A/book.txt": one comma and 17 characters
  // of path. The fields between the encoding and the path are not checked here.
  EXPECT_EQ(text.substr(text.size() - 18), u",/cards/A/book.txt");
  BookmarkStore moved(u"/other/B/book.txt");  // same name elsewhere: same record
  EXPECT_EQ(moved.Format(), 1);
  EXPECT_EQ(moved.Encoding(), 7);
}

// Every value of the "Bookmarks" section and of its keys, as "key/name=text" lines.
std::vector<std::u16string> Everything() {
  std::vector<std::u16string> lines;
  // Values of the section itself have no key in front, so their lines start with the slash and
  // cannot be mistaken for values of a subkey.
  for (const Registry::Value& v : Section().Values()) lines.push_back(u"/" + v.name + u"=" + v.text);
  for (const std::u16string& key : Section().Subkeys()) {
    for (const Registry::Value& v : Section().Subkey(key).Values()) {
      lines.push_back(key + u"/" + v.name + u"=" + v.text);
    }
  }
  return lines;
}

TEST(BookmarkStore, AReadOnlyRecordReadsEverythingAndWritesNothing) {
  TempRegistry store;
  {
    // The record lives in its own block so that its destructor has written everything before the
    // registry is listed.
    BookmarkStore record(u"/books/seen.txt");
    record.SetFormatAndEncoding(1, 7);
    record.AddBookmark(u"Mark", TextPosition(3, 0, 0));
    record.SavePosition(TextPosition(40, 2, 0));
  }
  const std::vector<std::u16string> before = Everything();
  ASSERT_FALSE(before.empty());
  {
    // The path differs but the file name is the same, so the stored record is found. A write from
    // here would also replace the stored path, and the comparison at the end would show it.
    BookmarkStore seen(u"/elsewhere/seen.txt", RecordAccess::ReadOnly);
    seen.LoadBookmarks();
    EXPECT_EQ(seen.Format(), 1);
    EXPECT_EQ(seen.Encoding(), 7);
    EXPECT_EQ(seen.Position(), TextPosition(40, 2, 0));
    ASSERT_EQ(seen.BookmarkCount(), 1);
    // Format, bookmarks, deletion and position are all changed in memory, so each kind of write
    // that follows would have something to store.
    seen.SetFormatAndEncoding(2, 3);
    seen.AddBookmark(u"Another", TextPosition(9, 0, 0));
    seen.MarkDeleted(seen.FindEntry(TextPosition(3, 0, 0), BookmarkStore::BookmarkAtOrBefore));
    seen.ApplyEdits(0);
    EXPECT_FALSE(seen.WriteFileRecord());
    seen.WriteBookmarks();
    seen.SavePosition(TextPosition(50, 0, 0));
    // A book with no record yet: saving its position must not create one.
    BookmarkStore unseen(u"/books/new.txt", RecordAccess::ReadOnly);
    unseen.SavePosition(TextPosition(5, 0, 0));
  }  // and the destructors write nothing either
  EXPECT_EQ(Everything(), before);
}

TEST(BookmarkStore, APositionTheStoreRefusedIsWrittenAtTheNextSave) {
  TempRegistry store;
  // A short wait makes the save below fail soon after it meets the lock, instead of holding up the
  // test.
  TheRegistry().SetBusyTimeout(10);
  BookmarkStore record(u"/books/a.txt");
  record.AddBookmark(u"mark", TextPosition(3, 0, 0));
  ASSERT_TRUE(record.SavePosition(TextPosition(1, 0, 0)));
  {
    // Holds the store against other writers until the block ends, which is what makes the first
    // save of 5,0,0 fail.
    testing::WriteLock other(store.Path());
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(record.SavePosition(TextPosition(5, 0, 0)));
    // The record stays marked as changed after a failed write. Without that, the next save would
    // find the position equal to the one in memory and skip it.
    EXPECT_TRUE(record.Changed());
  }
  EXPECT_TRUE(record.SavePosition(TextPosition(5, 0, 0)));  // the same place, but never stored yet
  std::u16string position;
  Section().Subkey(u"a.txt").GetString(u"", &position);
  EXPECT_EQ(position, u"5,0,0");
  // Keeping no records at all must also remove the subkey that holds the position and the
  // bookmarks.
  EXPECT_TRUE(BookmarkStore::Prune(0));
  EXPECT_FALSE(Section().HasSubkey(u"a.txt"));
}

TEST(BookmarkStore, BookmarksRoundTripThroughTheRegistry) {
  TempRegistry store;
  {
    BookmarkStore record(u"/books/x%y.txt");
    record.AddBookmark(u"Note, with commas, kept whole", TextPosition(12, 5, 1));
    record.AddBookmark(u"Earlier", TextPosition(3, 0, 0));
    record.SavePosition(TextPosition(40, 2, 0));
  }
  // A percent sign in a file name is written in the key as a percent sign and the four hexadecimal
  // digits of its code, so "%" becomes "%0025".
  EXPECT_TRUE(Section().HasSubkey(u"x%0025y.txt"));
  SettingsKey key = Section().Subkey(u"x%0025y.txt");
  std::u16string position;
  key.GetString(u"", &position);
  EXPECT_EQ(position, u"40,2,0");
  std::u16string first;
  key.GetString(u"0", &first);
  // "Earlier" was added second but is stored as "0", because the entries are kept in order of
  // position, not in the order they were added.
  EXPECT_EQ(first, u"3,0,0,Earlier");

  BookmarkStore again(u"/books/x%y.txt");
  // The bookmarks are read by this call, so it has to come before the entries are looked at.
  again.LoadBookmarks();
  EXPECT_EQ(again.Position(), TextPosition(40, 2, 0));
  ASSERT_EQ(again.EntryCount(), 2);
  // Only the first three commas separate fields. The text comes last and takes the rest, commas
  // included.
  EXPECT_EQ(again.Entries()[1].text, u"Note, with commas, kept whole");
  EXPECT_EQ(again.Entries()[1].position, TextPosition(12, 5, 1));
  EXPECT_EQ(again.BookmarkCount(), 2);
}

TEST(BookmarkStore, ReadsTheOlderFormAndSkipsNonsense) {
  TempRegistry store;
  SettingsKey key = Section().CreateSubkey(u"old.txt");
  key.SetString(u"", u"7,3");
  // Two numbers and then text: the third number is missing and is taken as 0. The text "My note"
  // is what tells this form from the newer one.
  key.SetString(u"0", u"12,5,My note");
  // A text that does not parse is passed over and reading goes on with "2", whereas the number
  // stored under "3" stops it.
  key.SetString(u"1", u"not a bookmark");
  key.SetString(u"2", u"1,2,3,Third form");
  key.SetNumber(u"3", 5);  // a number ends the list
  key.SetString(u"4", u"9,9,0,never read");
  BookmarkStore record(u"/x/old.txt");
  record.LoadBookmarks();
  EXPECT_EQ(record.Position(), TextPosition(7, 3, 0));
  ASSERT_EQ(record.EntryCount(), 2);
  // The third field is compared before the paragraph, so (12, 5, 0) comes before (1, 2, 3)
  // although its paragraph is higher.
  EXPECT_EQ(record.Entries()[0].position, TextPosition(12, 5, 0));  // part 0 sorts before part 3
  EXPECT_EQ(record.Entries()[0].text, u"My note");
  EXPECT_EQ(record.Entries()[1].position, TextPosition(1, 2, 3));
  EXPECT_EQ(record.Entries()[1].text, u"Third form");
}

TEST(BookmarkStore, ContentsComeBeforeBookmarksAtTheSamePlaceAndFindEntryModes) {
  TempRegistry store;
  BookmarkStore record(u"NUL");
  record.AddBookmark(u"b10", TextPosition(10, 0));
  record.AddContentsEntry(10, 1, 0, 2);
  record.AddContentsEntry(2, 1, 0, 1);
  record.AddBookmark(u"b20", TextPosition(20, 4));
  // The contents entries came in with levels 1 and 2, given as the last argument; afterwards the
  // topmost level is 0 and they have 0 and 1.
  record.NormaliseContentsLevels();
  // [0] contents 2 (level 0), [1] contents 10 (level 1), [2] bookmark 10, [3] bookmark 20,4
  ASSERT_EQ(record.EntryCount(), 4);
  EXPECT_FALSE(record.Entries()[1].IsBookmark());
  EXPECT_TRUE(record.Entries()[2].IsBookmark());
  EXPECT_EQ(record.Entries()[0].level, 0);
  EXPECT_EQ(record.MarkCount(), 3);  // two bookmarks and one top-level entry
  using M = BookmarkStore;
  // When nothing matches, the result depends on the mode. Before the first entry
  // BookmarkAtOrBefore gives -1, but ContentsAtOrBefore and LastAtOrBefore give 0. Past the last
  // one the "after" modes give 4, the number of entries. A contents search from 15 steps back over
  // the bookmark at [2] to [1], and a new bookmark at 10 would go in at 2, behind the contents
  // entry of the same place.
  struct {
    TextPosition at;
    BookmarkStore::FindMode mode;
    int32_t index;
  } cases[] = {
      {{1, 0}, M::BookmarkAtOrBefore, -1}, {{15, 0}, M::BookmarkAtOrBefore, 2}, {{30, 0}, M::BookmarkAtOrBefore, 3},
      {{15, 0}, M::ContentsAtOrBefore, 1}, {{1, 0}, M::ContentsAtOrBefore, 0},  {{25, 0}, M::ContentsAtOrBefore, 1},
      {{3, 0}, M::ContentsAtOrAfter, 1},   {{11, 0}, M::ContentsAtOrAfter, 4},  {{15, 0}, M::LastAtOrBefore, 2},
      {{0, 0}, M::LastAtOrBefore, 0},      {{11, 0}, M::FirstAtOrAfter, 3},     {{10, 0}, M::InsertionPoint, 2},
      {{99, 0}, M::FirstAtOrAfter, 4},
  };
  for (auto& c : cases) {
    EXPECT_EQ(record.FindEntry(c.at, c.mode), c.index) << c.at.paragraph << " mode " << c.mode;
  }
  EXPECT_TRUE(record.HasBookmarkBetween(TextPosition(11, 0), TextPosition(21, 0)));
  // The end of the range does not belong to it: the bookmark at (20, 4) is found when the range
  // ends at (21, 0), but not when it ends at (20, 4).
  EXPECT_FALSE(record.HasBookmarkBetween(TextPosition(11, 0), TextPosition(20, 4)));
  TextPosition from(0, 0);
  // The start is also the result. It moves from (0, 0) to the bookmark at (10, 0) and passes over
  // the contents entries at 2 and 10.
  EXPECT_TRUE(record.FirstBookmarkBetween(&from, TextPosition(50, 0)));
  EXPECT_EQ(from, TextPosition(10, 0));
  // "NUL" is never written.
  record.SavePosition(TextPosition(1, 1));
  EXPECT_TRUE(Section().Values().empty());
}

TEST(BookmarkStore, EditsApplyOnlyToBookmarksAndReachTheRegistry) {
  TempRegistry store;
  BookmarkStore record(u"/b/edit.txt");
  record.AddBookmark(u"keep", TextPosition(1, 0));
  record.AddContentsEntry(2, 1, 0, 0);
  record.AddBookmark(u"drop", TextPosition(3, 0));
  // Saving clears the changed flag and stores both bookmarks as "0" and "1", which gives the
  // deletion below something to remove.
  record.SavePosition(TextPosition(0, 0));
  EXPECT_FALSE(record.Changed());
  record.MarkDeleted(2);
  record.MarkDeleted(1);  // a contents entry: ignored
  record.SetPendingText(0, u"kept, renamed");
  // Pending text is already shown before it is applied, so a caller sees the new name while the
  // edit can still be dropped.
  EXPECT_EQ(record.EntryText(0, nullptr), u"kept, renamed");
  EXPECT_EQ(record.ApplyEdits(3), 2);
  EXPECT_TRUE(record.Changed());
  ASSERT_EQ(record.EntryCount(), 2);
  record.SavePosition(TextPosition(0, 0));  // same position, but the deletion is written
  SettingsKey key = Section().Subkey(u"edit.txt");
  std::u16string text;
  EXPECT_TRUE(key.GetString(u"0", &text));
  EXPECT_EQ(text, u"1,0,0,kept, renamed");
  // "drop" was stored as "1" by the first save and has been removed. The contents entry still in
  // the record takes no number, since only bookmarks are stored.
  EXPECT_FALSE(key.GetString(u"1", &text));
  record.SetPendingText(0, u"discarded");
  record.DiscardEdits();
  EXPECT_EQ(record.EntryText(0, nullptr), u"kept, renamed");
}

TEST(BookmarkStore, ContentsEntryTextComesFromTheBook) {
  TempRegistry store;
  TempDir dir;
  BookOptions options;
  options.records = &BookmarkStore::Load;
  // The first line is followed by an empty one and is taken as a heading, which gives the single
  // contents entry expected below.
  std::unique_ptr<Book> book = OpenBook(dir.WriteFile16("c.txt", "Heading\n\nBody text here.\nSecond line."), options);
  ASSERT_TRUE(book);
  // The cast holds because the book's record was made by BookmarkStore::Load, set in the options
  // above.
  auto* record = static_cast<BookmarkStore*>(book->Record());
  ASSERT_EQ(record->EntryCount(), 1);
  EXPECT_EQ(record->Entries()[0].level, 0);  // normalised from the plain-text level 1
  EXPECT_EQ(record->EntryText(0, book.get()), u"Heading");
  // A contents entry keeps no text of its own, so without a book there is nothing to show.
  EXPECT_EQ(record->EntryText(0, nullptr), u"");
}

TEST(BookmarkStore, RecentFilesAndPruning) {
  TempRegistry store;
  SettingsKey section = Section();
  for (int i = 0; i < 70; ++i) {
    // Makes 70 different names of two letters after "book": i = 0 gives "bookAa", i = 26 "bookBa"
    // and i = 69 "bookCr", since 69 is 2 * 26 + 17.
    std::u16string name = u"book" + std::u16string(1, char16_t(u'A' + i / 26)) + char16_t(u'a' + i % 26);
    // The age is stored as two separate digits, the low one first, so i = 69 is written as "9,6".
    // Comparing the fields in the order they are written would sort the books wrongly.
    section.SetString(name, u"0,-1," + std::u16string(1, char16_t(u'0' + i % 10)) + u"," +
                                std::u16string(1, char16_t(u'0' + i / 10)) + u",/p/" + name);
    section.CreateSubkey(name).SetString(u"", u"0,0,0");
  }
  section.SetString(u"garbage", u"not a record");
  EXPECT_EQ(BookmarkStore::MostRecentFile(), u"/p/bookCr");  // i = 69: high 6, low 9
  std::vector<std::u16string> recent;
  BookmarkStore::RecentFiles(&recent, 8);
  ASSERT_EQ(recent.size(), 8u);
  EXPECT_EQ(recent[0], u"/p/bookCr");
  EXPECT_EQ(recent[1], u"/p/bookCq");
  // Of 70 records the six with the lowest numbers go, "bookAa" to "bookAf", so "bookAg" is the
  // oldest one left.
  BookmarkStore::Prune(64);
  std::vector<Registry::Value> left = Section().Values();
  EXPECT_EQ(left.size(), 65u);  // 64 records and the value that is not a record
  EXPECT_FALSE(Section().HasSubkey(u"bookAa"));  // the oldest went with its bookmark key
  EXPECT_TRUE(Section().HasSubkey(u"bookAg"));
}

}  // namespace
}  // namespace korvo
