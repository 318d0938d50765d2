// What the program reads from the settings before it opens a book, and how what reading a
// book raised reaches the user.
#include "app/reader_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book.h"
#include "fiction_book/element_style.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "support/pdb_builder.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using testing::CapturedErrors;
using testing::TempDir;
using testing::TempRegistry;

TEST(ReaderSetup, BlockSizeIsTheLargestPowerOfTwoNotAboveFileBufSize) {
  // The first expectation relies on a store that holds no block size yet, so it has to run before
  // the loop writes one.
  TempRegistry store;
  EXPECT_EQ(ReadBookOptions(RecordAccess::ReadOnly).blockSize, 16384u) << "no setting";
  // Settings below 8192 are raised to it: 0, 1000 and 8191 all give 8192. In between, the value
  // rounds down, so 16383 gives 8192 and 100000 gives 65536, because 131072 would be above it. The
  // top is 1048576, which is why 5000000 does not give 4194304.
  struct {
    int32_t setting;
    uint32_t block;
  } cases[] = {{0, 8192}, {1000, 8192}, {8191, 8192}, {16383, 8192}, {16384, 16384}, {100000, 65536},
               {1048576, 1048576}, {5000000, 1048576}};
  for (auto c : cases) {
    Settings::SetInt(param::kSection, param::kFileBufSize, c.setting);
    EXPECT_EQ(ReadBookOptions(RecordAccess::ReadOnly).blockSize, c.block) << c.setting;
  }
}

TEST(ReaderSetup, ZipEncodingNamesACodePageOrLeavesTheChoiceToTheArchive) {
  TempRegistry store;
  EXPECT_EQ(ReadBookOptions(RecordAccess::ReadOnly).zipNameCodePage, kZipNamesByHost) << "no setting";
  // An empty or unknown name gives the same result as no setting at all, and the upper-case name
  // must find the same page as the lower-case one.
  struct {
    const char16_t* setting;
    int32_t page;
  } cases[] = {
      {u"", kZipNamesByHost},
      {u"koi8-r", FindCodePageByName(u"koi8-r")},
      {u"WINDOWS-1251", FindCodePageByName(u"windows-1251")},
      {u"no such page", kZipNamesByHost},
  };
  for (auto c : cases) {
    Settings::SetString(param::kSection, param::kZipEncoding, c.setting);
    EXPECT_EQ(ReadBookOptions(RecordAccess::ReadOnly).zipNameCodePage, c.page) << ToUtf8(c.setting);
  }
  // The table takes its expected pages from FindCodePageByName itself, so a failed lookup could go
  // unnoticed there; this shows that koi8-r really resolves.
  EXPECT_GE(FindCodePageByName(u"koi8-r"), 0);
}

TEST(ReaderSetup, GammaAndRecordsComeFromTheSettings) {
  TempRegistry store;
  TempDir dir;
  EXPECT_EQ(ReadBookOptions(RecordAccess::ReadOnly).pictures.gamma, 2200000);
  Settings::SetInt(param::kSection, param::kGamma, 3100000);
  BookOptions options = ReadBookOptions(RecordAccess::ReadWrite);
  EXPECT_EQ(options.pictures.gamma, 3100000);
  EXPECT_EQ(options.pictures.pixelFormat, PixelFormat::Rgb888);
  EXPECT_FALSE(options.progress);
  // Read-write records are kept when the book is read; read-only ones never.
  const std::u16string kept = dir.WriteFile16("kept.txt", "Kept\n");
  const std::u16string looked = dir.WriteFile16("looked.txt", "Looked at\n");
  // The position is saved through the records callback of the read-write options, and the bookmark
  // subkey checked below is the bare file name.
  ASSERT_TRUE(options.records(kept)->SavePosition(TextPosition(0, 1)));
  ReadBookOptions(RecordAccess::ReadOnly).records(looked)->SavePosition(TextPosition(0, 1));
  EXPECT_TRUE(Settings::OpenSection(u"Bookmarks").HasSubkey(u"kept.txt"));
  EXPECT_FALSE(Settings::OpenSection(u"Bookmarks").HasSubkey(u"looked.txt"));
}

TEST(ReaderSetup, ElementStylesAreLoadedWithTheUsersOverridesAndKept) {
  TempRegistry store;
  // The first of the nine fields is the size delta and the fifth the colour. The name is stored as
  // "Title" but found as "title".
  Settings::SetString(u"Styles", u"Title", u"2,1,127,127,3,2,127,127,127");
  StyleTable table;
  LoadElementStyles(table);
  EXPECT_EQ(table.Find(u"title").sizeDelta, 2);
  EXPECT_EQ(table.Find(u"title").colour, 3);
  // This depends on the table's order: an element added after the last one would move the change
  // to another key.
  table.At(table.Count() - 1).sizeDelta = -2;  // "Stylesheet"
  EXPECT_TRUE(SaveElementStyles(table));
  EXPECT_EQ(Settings::GetString(u"Styles", u"Stylesheet"), u"-2,127,127,127,127,127,127,127,127");
  // Saving the whole table must leave the user's earlier override as it was.
  EXPECT_EQ(Settings::GetString(u"Styles", u"Title"), u"2,1,127,127,3,2,127,127,127");
}

TEST(ReaderSetup, WhatReadingABookRaisedIsShown) {
  TempRegistry store;
  TempDir dir;
  testing::PdbFile pdb = testing::BuildPdb(std::string(20000, 'p'));
  testing::SetRecordOffset(pdb.bytes, 2, 0xFFFFFF00u);  // a record far outside the file
  // Opening and reporting are independent: the damaged PDB still yields a book but shows a
  // message, while the bad FB2 yields none.
  struct {
    const char* name;
    std::string bytes;
    bool opens;
    const char16_t* shown;  // null: nothing
  } cases[] = {
      {"good.txt", "Good\n", true, nullptr},
      {"bad.pdb", pdb.bytes, true, u"Invalid or unsupported PDB file"},
      {"bad.fb2", "<?xml version=\"1.0\"?>\n<FictionBook/>", false, u"Not a FictionBook2 document"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps the count from carrying over.
    CapturedErrors errors;
    // Starting with text in it proves that the call empties the reason, even when opening fails
    // and the message is shown instead.
    std::u16string reason = u"left over";
    std::unique_ptr<Book> book = OpenReaderBook(dir.WriteFile16(c.name, c.bytes), &reason);
    EXPECT_EQ(book != nullptr, c.opens) << c.name;
    EXPECT_EQ(reason, u"") << c.name;
    EXPECT_EQ(errors.Count(), c.shown ? 1 : 0) << c.name;
    if (c.shown) {
      EXPECT_EQ(errors.Last(), c.shown) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvo
