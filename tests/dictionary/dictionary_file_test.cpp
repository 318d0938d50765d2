/*
 * Checks opening a dictionary file, finding words in it and mapping between lines and entries.
 * Well-formed files mostly come from the compiler through OpenCompiled, while DicBuilder writes
 * files by hand where a header field, a table or a block has to be wrong or unusual. The lookup
 * tests follow a word through exact matches, the English suffix rules and the choice of the
 * nearest entry. The file tests separate two moments of failure: a bad header or table is refused
 * on opening, but a bad block is noticed only when it is read and spoils only the requests that
 * need it.
 */
#include "dictionary/dictionary_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/dictionary_fixture.h"
#include "support/dic_builder.h"
#include "support/temp_dir.h"
#include "text/text_collation.h"

namespace korvo {
namespace {

using testing::DicBuilder;
using testing::Entries;
using testing::HeadwordAt;
using testing::OpenCompiled;
using testing::TempDir;

constexpr uint32_t kEnglish = 0x0409;
// Suffix rules apply only to English, so the tests that need the plain search for the nearest
// entry use German.
constexpr uint32_t kGerman = 0x0407;

// The headword stays empty when Lookup fails, so comparing it with an expected word also catches a
// failed lookup.
struct Found {
  bool ok = false;
  std::string headword;
  int32_t kind = -1;
};

// Turns the index into the headword at that entry, so that the tests need not know where sorting
// put it.
Found LookUp(DictionaryFile& file, const std::string& word) {
  Found found;
  int32_t index = -1;
  found.ok = file.Lookup(FromUtf8(word), &index, &found.kind);
  if (found.ok) found.headword = HeadwordAt(file, index);
  return found;
}

// Built once, at the first call, and shared by the tests. The order does not matter, because the
// compiler sorts the entries.
const Entries& Stems() {
  static const Entries entries = {
      {"book", "a thing to read"},
      {"box", "a case"},
      {"fly", "an insect"},
      {"walk", "to go on foot"},
      {"like", "to be fond of"},
      {"try", "attempt"},
      {"stop", "halt"},
      {"make", "build"},
      {"die", "end"},
      {"run", "go fast"},
      {"tall", "high"},
      {"large", "big"},
      {"happy", "glad"},
      {"big", "large"},
      {"cat", "an animal"},
  };
  return entries;
}

TEST(DictionaryLookup, EnglishInflectionsFindTheirStems) {
  TempDir dir;
  auto file = OpenCompiled(dir, Stems(), kEnglish);
  ASSERT_TRUE(file);
  // The stems are reached in different ways: "walked" only loses "ed", "liked" gets its "e" back,
  // "stopped" also loses one of its doubled letters, "tried" turns "ied" into "y", and "dying"
  // turns "ying" into "ie".
  struct Case {
    const char* word;
    const char* stem;
  } cases[] = {
      {"books", "book"},   {"boxes", "box"},     {"flies", "fly"},      {"walked", "walk"},   {"liked", "like"},
      {"tried", "try"},    {"stopped", "stop"},  {"walking", "walk"},   {"making", "make"},   {"dying", "die"},
      {"running", "run"},  {"taller", "tall"},   {"larger", "large"},   {"happier", "happy"}, {"bigger", "big"},
      {"tallest", "tall"}, {"largest", "large"}, {"happiest", "happy"}, {"biggest", "big"},   {"Walked", "walk"},
      {"STOPPED", "stop"}, {"cat", "cat"},       {"CAT", "cat"},
  };
  for (const Case& c : cases) {
    const Found found = LookUp(*file, c.word);
    EXPECT_TRUE(found.ok) << c.word;
    EXPECT_EQ(found.headword, c.stem) << c.word;
    // A stem found by a suffix rule counts as exact, so the kind does not tell whether an ending
    // was taken off.
    EXPECT_EQ(found.kind, DictionaryFile::kExact) << c.word;
  }
}

TEST(DictionaryLookup, SuffixRulesAreTriedInTheirOrder) {
  // Where two rules give stems that are both headwords, the earlier rule wins.
  struct Case {
    // Each case has a dictionary of its own, because what matters is which two stems are both
    // headwords. With "tries", the rules give "trie" for "s", then "tri" for "es", then "try" for
    // "ies", and the first one present is the answer.
    Entries entries;
    const char* word;
    const char* stem;
  } cases[] = {
      {{{"tri", "1"}, {"try", "2"}}, "tried", "tri"},         // "ed" before "ied"
      {{{"trie", "1"}, {"try", "2"}}, "tried", "trie"},       // "ed" + e before "ied"
      {{{"lik", "1"}, {"like", "2"}}, "liked", "lik"},        // "ed" before "ed" + e
      {{{"stopp", "1"}, {"stop", "2"}}, "stopped", "stopp"},  // plain before doubled
      {{{"tri", "1"}, {"try", "2"}}, "tries", "tri"},         // "es" before "ies"
      {{{"trie", "1"}, {"tri", "2"}}, "tries", "trie"},       // "s" before "es"
      {{{"dy", "1"}, {"die", "2"}}, "dying", "dy"},           // "ing" before "ying"
      {{{"happi", "1"}, {"happy", "2"}}, "happier", "happi"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto file = OpenCompiled(dir, c.entries, kEnglish);
    ASSERT_TRUE(file);
    const Found found = LookUp(*file, c.word);
    EXPECT_EQ(found.headword, c.stem) << c.word;
    EXPECT_EQ(found.kind, DictionaryFile::kExact) << c.word;
  }
}

TEST(DictionaryLookup, DoubledLettersMayMakeTheWholeStem) {
  TempDir dir;
  // "wal" is there to be missed: dropping the last letter of "walk" without comparing it with the
  // one before would find it.
  auto file = OpenCompiled(dir, {{"l", "the letter"}, {"wal", "a wall"}}, kEnglish);
  ASSERT_TRUE(file);
  // "ll" + "ing": the stem is one of the doubled letters.
  EXPECT_EQ(LookUp(*file, "lling").headword, "l");
  // Taking off "ing" leaves "ll", which is no headword; dropping one of the two leaves "l", which
  // is.
  EXPECT_EQ(LookUp(*file, "lling").kind, DictionaryFile::kExact);
  // "lk" before "ed" are two letters, not one doubled.
  EXPECT_EQ(LookUp(*file, "walked").kind, DictionaryFile::kNearest);
}

TEST(DictionaryLookup, AnEndingIsNeverTheWholeWord) {
  // The key of the empty text is a headword here; only a rule that stripped a whole word
  // could reach it.
  DicBuilder builder(kEnglish);
  // The file is built by hand because the compiler skips entries with a blank headword.
  builder.AddBlock({{u"", "nothing"}, {u"y", "the letter y"}});
  TempDir dir;
  const std::u16string path = dir.WriteFile16("stems.dic", builder.Build());
  std::u16string error;
  auto file = OpenDictionary(path, &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  for (const char* word : {"s", "es", "ing", "est"}) {
    int32_t index = -1;
    int32_t kind = -1;
    // Lookup still answers with some entry; what it must not do is call that entry exact.
    ASSERT_TRUE(file->Lookup(FromUtf8(word), &index, &kind)) << word;
    EXPECT_NE(kind, DictionaryFile::kExact) << word;
  }
  // "ies" is too short for "ies" -> "y".
  int32_t index = -1;
  int32_t kind = -1;
  ASSERT_TRUE(file->Lookup(u"ies", &index, &kind));
  // Entry 1 is "y". Only that entry together with an exact kind would mean that the rule had used
  // up the whole word.
  EXPECT_FALSE(kind == DictionaryFile::kExact && index == 1);
}

TEST(DictionaryLookup, WordsOf64CharactersTakeNoSuffixRules) {
  // The stems are of different letters, so neither is the beginning of the other and a near match
  // cannot mix them up.
  const std::string stem63(63, 'a');
  const std::string stem62(62, 'b');
  TempDir dir;
  auto file = OpenCompiled(dir, {{stem63, "long"}, {stem62, "shorter"}, {"zzz", "last"}}, kEnglish);
  ASSERT_TRUE(file);
  EXPECT_EQ(LookUp(*file, stem62 + "s").kind, DictionaryFile::kExact);  // 63 characters
  // The stem itself is a headword, so an "s" taken off would give an exact match. Kind kNearest
  // shows that the rule was not tried.
  const Found found = LookUp(*file, stem63 + "s");                      // 64 characters
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.kind, DictionaryFile::kNearest);
}

TEST(DictionaryLookup, OtherLanguagesOnlyGetTheNearestEntry) {
  TempDir dir;
  // The same entries as in the English test, so the locale alone makes the difference for "tried".
  auto file = OpenCompiled(dir, Stems(), kGerman);
  ASSERT_TRUE(file);
  const Found found = LookUp(*file, "tried");
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.kind, DictionaryFile::kNearest);
  EXPECT_EQ(LookUp(*file, "try").kind, DictionaryFile::kExact);
}

TEST(DictionaryLookup, AWordBeforeTheFirstHeadwordGetsEntryZero) {
  TempDir dir;
  auto file = OpenCompiled(dir, {{"bird", "1"}, {"cat", "2"}, {"dog", "3"}}, kGerman, 16);
  ASSERT_TRUE(file);
  int32_t index = -1;
  int32_t kind = -1;
  ASSERT_TRUE(file->Lookup(u"apple", &index, &kind));
  EXPECT_EQ(index, 0);
  // The lookup succeeds and gives a usable entry; only the kind tells that the word sorts before
  // all headwords. Find reports failure for the same word.
  EXPECT_EQ(kind, DictionaryFile::kBeforeFirst);
  EXPECT_FALSE(file->Find(u"apple", &index, &kind, false));
  // Past the last headword: the last entry.
  ASSERT_TRUE(file->Lookup(u"zebra", &index, &kind));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(kind, DictionaryFile::kNearest);
}

TEST(DictionaryLookup, NearestEntryPrefersTheLaterOnlyWhenItSharesMore) {
  // One entry a block, so that the later neighbour often lies in the next block.
  for (uint32_t blockSize : {1u, 65536u}) {
    TempDir dir;
    auto file =
        OpenCompiled(dir, {{"ab", "1"}, {"abb", "2"}, {"abcd", "3"}, {"abd", "4"}, {"xyz", "5"}}, kGerman, blockSize);
    ASSERT_TRUE(file);
    // The two candidates are the entries on either side of the word in sorted order. The later one
    // wins only if it shares a longer beginning with the word, and a tie goes to the earlier one:
    // "aba" shares two letters with both "ab" and "abb", so "ab" is the answer.
    struct Case {
      const char* word;
      const char* nearest;
    } cases[] = {
        {"abbz", "abb"},   // "abb" and "abcd" share as much with it: the earlier one
        {"abca", "abcd"},  // "abcd" shares "abc", "abb" only "ab"
        {"abda", "abd"},   // "abd" and "xyz": "abd" shares more and is the earlier
        {"abcz", "abcd"},  // between "abcd" and "abd", "abcd" shares more
        {"aba", "ab"},     // below "abb": "ab" shares as much as "abb"
    };
    for (const Case& c : cases) {
      const Found found = LookUp(*file, c.word);
      EXPECT_EQ(found.headword, c.nearest) << c.word << " in blocks of " << blockSize;
      EXPECT_EQ(found.kind, DictionaryFile::kNearest) << c.word;
    }
  }
}

TEST(DictionaryLookup, AnUnknownLocaleIsTheUserLocale) {
  const char* saved = std::getenv("LC_ALL");
  // The value is copied because setenv may make the pointer from getenv invalid.
  const std::string old = saved ? saved : "";
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  // The test means something only while this number is not a known locale.
  ASSERT_FALSE(IsKnownLocale(0x7703));
  TempDir dir;
  auto file = OpenCompiled(dir, Stems(), 0x7703);
  // The variable is put back before the next ASSERT, which would leave the test at once and let
  // en_GB reach later tests. A variable that was not set is removed, since an empty one is not the
  // same.
  if (saved) {
    setenv("LC_ALL", old.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  ASSERT_TRUE(file);
  // 0x0809 is British English, taken from LC_ALL. The variable has been put back by now, so the
  // dictionary must have settled its locale earlier and kept it.
  EXPECT_EQ(file->Locale(), 0x0809u);
  // English, so its inflections are taken off.
  EXPECT_EQ(LookUp(*file, "tried").headword, "try");
  EXPECT_EQ(LookUp(*file, "tried").kind, DictionaryFile::kExact);
}

TEST(DictionaryFile, LinesMapToEntriesAcrossBlocks) {
  TempDir dir;
  // Lines: a (2 lines + blank), b (1 + blank), c (3 + blank) = 9.
  auto file = OpenCompiled(dir, {{"a", "one\ntwo"}, {"b", ""}, {"c", "x\ny\n"}, {"d", "z"}}, kGerman, 24);
  ASSERT_TRUE(file);
  // Without a second block the test would not show that line numbers go on from one block to the
  // next.
  ASSERT_GT(file->Blocks().size(), 1u);
  EXPECT_EQ(file->EntryCount(), 4);
  // a: "a", "one", "two", blank; b: "b", blank; c: "c", "x", "y", blank; d: "d", "z", blank.
  const int32_t firstLines[] = {0, 4, 6, 10};
  // The entries have 4 + 2 + 4 + 3 lines. An entry without text still has two, its headword and
  // the blank line, and the line end that closes the text of "c" adds none.
  EXPECT_EQ(file->LineCount(), 13);
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(file->LineOfEntry(e), firstLines[e]) << e;
  const int32_t entryOfLine[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3};
  for (int32_t line = 0; line < 13; ++line) EXPECT_EQ(file->EntryOfLine(line), entryOfLine[line]) << line;
  // Backwards, as paging back asks.
  for (int32_t line = 12; line >= 0; --line) EXPECT_EQ(file->EntryOfLine(line), entryOfLine[line]) << line;
  // A line or entry out of range gives 0, which is also a valid answer, so a caller that must know
  // the difference has to check the range first.
  EXPECT_EQ(file->EntryOfLine(13), 0);
  EXPECT_EQ(file->EntryOfLine(-1), 0);
  EXPECT_EQ(file->LineOfEntry(4), 0);
  EXPECT_EQ(file->GetArticle(4), u"");
  EXPECT_EQ(file->GetArticle(2), u"c\nx\ny");
}

TEST(DictionaryFile, StoredAndPackedBlocksBothRead) {
  TempDir dir;
  Entries entries;
  for (int i = 0; i < 400; ++i) {
    // Every fiftieth entry, eight in all, has 300 letters and so is larger than a block of 40
    // bytes.
    entries.push_back({"word" + std::to_string(1000 + i), std::string(i % 50 == 0 ? 300 : 3, 'x')});
  }
  // Small blocks of barely compressible entries are stored; long runs of one letter pack well.
  auto file = OpenCompiled(dir, entries, kGerman, 40);
  ASSERT_TRUE(file);
  int stored = 0;
  int packed = 0;
  // Equal sizes mean that the block was stored as it is; a packed one has a stored size different
  // from its size.
  for (const DictionaryBlock& b : file->Blocks()) (b.storedSize == b.size ? stored : packed)++;
  EXPECT_GT(stored, 0);
  EXPECT_GT(packed, 0);
  // The numbers have the same width, so the entries keep the order they were made in and entry i
  // is "word" + (1000 + i).
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(HeadwordAt(*file, i), "word" + std::to_string(1000 + i));
    int32_t index = -1;
    int32_t kind = -1;
    ASSERT_TRUE(file->Find(FromUtf8(entries[static_cast<size_t>(i)].first), &index, &kind, false));
    EXPECT_EQ(index, i);
  }
}

TEST(DictionaryFile, AStoredBlockIsNotInflated) {
  // The bytes of a stored block begin like a zlib stream would not: inflating them fails.
  DicBuilder builder(kGerman);
  // With false the builder leaves the block unpacked.
  builder.AddBlock({{u"cat", "cat\nKatze"}, {u"dog", "dog\nHund"}}, false);
  TempDir dir;
  std::u16string error;
  auto file = OpenDictionary(dir.WriteFile16("stored.dic", builder.Build()), &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  EXPECT_EQ(file->GetArticle(1), u"dog\nHund");
}

// A valid dictionary of two blocks, to be damaged.
DicBuilder TwoBlocks() {
  DicBuilder builder(kGerman);
  builder.AddBlock({{u"apple", "apple\nApfel"}, {u"cat", "cat\nKatze"}});
  builder.AddBlock({{u"dog", "dog\nHund"}, {u"house", "house\nHaus"}});
  return builder;
}

TEST(DictionaryFile, DamagedHeadersAndTablesAreInvalid) {
  const std::string good = TwoBlocks().Build();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  // Makes a fresh builder, applies one change and builds the file, so a case carries only its own
  // damage.
  auto with = [](auto change) {
    DicBuilder b = TwoBlocks();
    change(b);
    return b.Build();
  };
  cases.push_back({"empty file", ""});
  cases.push_back({"wrong magic", with([](DicBuilder& b) { b.magic = "DICQ"; })});
  // 14 bytes end inside the 20-byte header, in the middle of the third number.
  cases.push_back({"cut in the header", good.substr(0, 14)});
  cases.push_back({"locale 0", with([](DicBuilder& b) { b.locale = 0; })});
  cases.push_back({"entry count 0", with([](DicBuilder& b) { b.entryCount = 0; })});
  cases.push_back({"code page 0", with([](DicBuilder& b) { b.codePage = 0; })});
  cases.push_back({"table offset 0", with([](DicBuilder& b) { b.tableOffset = 0; })});
  cases.push_back({"table offset past the end", with([](DicBuilder& b) { b.tableOffset = 100000; })});
  cases.push_back({"table offset inside the header", with([](DicBuilder& b) { b.tableOffset = 8; })});
  // 30 is past the header but still inside the first block, so the table would overlap the data.
  cases.push_back({"table offset before the blocks' end", with([](DicBuilder& b) { b.tableOffset = 30; })});
  cases.push_back({"no blocks", with([](DicBuilder& b) { b.blockCount = 0; })});
  // Each block holds at least one entry, so four entries cannot fill five blocks.
  cases.push_back({"more blocks than entries", with([](DicBuilder& b) { b.blockCount = 5; })});
  cases.push_back({"a huge block count", with([](DicBuilder& b) {
                     // Both counts are raised together, so that having more blocks than entries is
                     // not what gives the file away.
                     b.entryCount = 0xFFFFFFF0u;
                     b.blockCount = 0xFFFFFFF0u;
                   })});
  // The blocks hold 2 + 2 entries, and the header must say 4: neither 5 nor 3 will do.
  cases.push_back({"entry counts add up to less", with([](DicBuilder& b) { b.entryCount = 5; })});
  cases.push_back({"entry counts add up to more", with([](DicBuilder& b) { b.entryCount = 3; })});
  cases.push_back({"a block of no entries", with([](DicBuilder& b) { b.blocks[1].entryCount = 0; })});
  cases.push_back({"a block size 0", with([](DicBuilder& b) { b.blocks[0].size = 0; })});
  cases.push_back({"a stored size 0", with([](DicBuilder& b) { b.blocks[0].storedSize = 0; })});
  cases.push_back({"a key length 0", with([](DicBuilder& b) { b.blocks[1].keyLength = 0; })});
  cases.push_back({"a line excess 0", with([](DicBuilder& b) { b.blocks[0].lineExcess = 0; })});
  cases.push_back({"keys longer than the file", with([](DicBuilder& b) { b.blocks[1].keyLength = 100000; })});
  // Deflate shrinks data about a thousandfold at best, so a few bytes cannot hold 4 GiB. The size
  // has to be refused on opening, before memory of that size is asked for.
  cases.push_back({"a block of 4 GiB from a few bytes", with([](DicBuilder& b) { b.blocks[0].size = 0xFFFFFFFFu; })});
  cases.push_back({"blocks larger than the data", with([](DicBuilder& b) { b.blocks[0].storedSize = 5000; })});
  cases.push_back({"cut in the block table", good.substr(0, good.size() - 30)});
  cases.push_back({"cut in the keys", good.substr(0, good.size() - 2)});
  TempDir dir;
  for (const Case& c : cases) {
    const std::u16string path = dir.WriteFile16("damaged.dic", c.bytes);
    std::u16string error;
    EXPECT_FALSE(OpenDictionary(path, &error)) << c.name;
    EXPECT_EQ(error, path + u": Invalid dictionary file") << c.name;
  }
  std::u16string error;
  // The undamaged file opens, so the refusals above come from the damage and not from the way the
  // files are built.
  ASSERT_TRUE(OpenDictionary(dir.WriteFile16("good.dic", good), &error)) << ToUtf8(error);
}

TEST(DictionaryFile, FilesThatDoNotOpenSayWhy) {
  TempDir dir;
  std::u16string error;
  const std::u16string missing = FromUtf8(dir.Path() + "/missing.dic");
  EXPECT_FALSE(OpenDictionary(missing, &error));
  EXPECT_EQ(error, missing + u": File not found");
  // The directory exists, so the message is about reading and not about a missing file.
  EXPECT_FALSE(OpenDictionary(FromUtf8(dir.Path()), &error));
  EXPECT_EQ(error, FromUtf8(dir.Path()) + u": I/O Error");
}

// Keys are ICU sort keys, which another ICU may make otherwise: a dictionary made with another
// collation says so rather than find the wrong entries. One made before the version was kept,
// or followed by bytes of another program, is searched as it is.
TEST(DictionaryFile, ADictionaryOfAnotherCollationSaysSo) {
  TempDir dir;
  const std::string path = testing::CompileEntries(dir, Stems());
  const std::string made = testing::ReadBytes(path);
  // The file is changed in place; the bytes in "made" were read before and keep this collation.
  testing::StampOtherCollation(path);
  std::u16string error;
  EXPECT_FALSE(OpenDictionary(FromUtf8(path), &error));
  EXPECT_EQ(ToUtf8(error), path + ": made with another collation; make it again");

  // The version takes the last 8 bytes. The other program's trailer below is 8 bytes as well, so
  // its length alone cannot tell it from a version.
  const std::string withoutVersion = made.substr(0, made.size() - 8);
  const struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"this collation", made},
      {"made before", withoutVersion},
      {"another program's trailer", withoutVersion + "EXTRA\x01\x02\x03"},
  };
  for (const Case& c : cases) {
    auto file = OpenDictionary(dir.WriteFile16("case.dic", c.bytes), &error);
    ASSERT_TRUE(file) << c.name << ": " << ToUtf8(error);
    // Opening is not enough: a lookup shows that the keys are still searched, suffix rules
    // included.
    EXPECT_EQ(LookUp(*file, "tried").headword, "try") << c.name;
  }
}

TEST(DictionaryFile, ABlockThatCannotBeReadFailsOnlyItsRequests) {
  // The second block is damaged; its entries are 2 and 3, its lines 6 to 11.
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*damage)(DicBuilder& builder);
  } cases[] = {
      {"does not inflate", [](DicBuilder& b) { b.blocks[1].stored = std::string(20, 'x'); }},
      {"inflates to less", [](DicBuilder& b) { b.blocks[1].size = b.blocks[1].content.size() + 1; }},
      {"inflates to more", [](DicBuilder& b) { b.blocks[1].size = b.blocks[1].content.size() - 1; }},
      {"holds fewer entries",
       [](DicBuilder& b) {
         // The block claims one entry too many and the header's total goes up with it: 2 + 3 = 5.
         // The sums agree, so the file opens and the mistake shows only when the block is read.
         b.blocks[1].entryCount = 3;
         b.entryCount = 5;
       }},
      {"holds more entries",
       [](DicBuilder& b) {
         // Here the block claims one entry too few, and 2 + 1 = 3 still agrees with the header.
         b.blocks[1].entryCount = 1;
         b.entryCount = 3;
       }},
      {"has other line counts", [](DicBuilder& b) { b.blocks[1].lineExcess = 7; }},
      {"lacks its last zero", [](DicBuilder& b) { b.blocks[1].content.pop_back(); }},
  };
  for (const Case& c : cases) {
    DicBuilder builder = TwoBlocks();
    c.damage(builder);
    TempDir dir;
    std::u16string error;
    auto file = OpenDictionary(dir.WriteFile16("block.dic", builder.Build()), &error);
    // Opening does not read the blocks' contents, so it succeeds in every case.
    ASSERT_TRUE(file) << c.name << ": " << ToUtf8(error);
    int32_t index = -1;
    int32_t kind = -1;
    EXPECT_FALSE(file->Lookup(u"dog", &index, &kind)) << c.name;
    EXPECT_EQ(file->GetArticle(2), u"") << c.name;
    EXPECT_EQ(file->LineOfEntry(2), 0) << c.name;
    EXPECT_EQ(file->EntryOfLine(7), 0) << c.name;
    // The other block still answers.
    EXPECT_EQ(file->GetArticle(1), u"cat\nKatze") << c.name;
    // "cat" is the last entry before the damaged block and has to be found without it.
    ASSERT_TRUE(file->Lookup(u"cat", &index, &kind)) << c.name;
    EXPECT_EQ(index, 1) << c.name;
  }
}

TEST(DictionaryFile, KeysOutOfOrderGiveEntriesOfTheDictionary) {
  // Blocks and entries in the wrong order: the searches stay within the dictionary.
  DicBuilder builder(kGerman);
  builder.AddBlock({{u"zebra", "zebra"}, {u"apple", "apple"}, {u"mouse", "mouse"}});
  builder.AddBlock({{u"cat", "cat"}, {u"bee", "bee"}});
  builder.AddBlock({{u"ant", "ant"}});
  TempDir dir;
  std::u16string error;
  auto file = OpenDictionary(dir.WriteFile16("disorder.dic", builder.Build()), &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  // A search by halves relies on sorted keys, so here it may miss even words that are present.
  // Only the range of an index it does return is checked, against the 3 + 2 + 1 entries.
  for (const char16_t* word : {u"aardvark", u"ant", u"bee", u"cow", u"mouse", u"yak", u"zebra", u"zz"}) {
    int32_t index = -1;
    int32_t kind = -1;
    if (file->Lookup(word, &index, &kind)) {
      EXPECT_GE(index, 0);
      EXPECT_LT(index, 6);
    }
  }
}

TEST(DictionaryFile, ArticlesAreDecodedFromTheFileCodePage) {
  DicBuilder builder(0x0419);
  builder.codePage = 1251;
  // The key comes from Unicode text, while the article is given in bytes of code page 1251, one
  // for each letter: the first three become "кот".
  builder.AddBlock({{u"кот", "\xEA\xEE\xF2\n\xEA\xEE\xF8\xEA\xE0"}});
  TempDir dir;
  std::u16string error;
  auto file = OpenDictionary(dir.WriteFile16("ru.dic", builder.Build()), &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  EXPECT_EQ(file->GetArticle(0), u"кот\nкошка");
  int32_t index = -1;
  int32_t kind = -1;
  // Keys ignore case in Russian too. No suffix rule is involved, so the exact match comes from the
  // key alone.
  ASSERT_TRUE(file->Lookup(u"КОТ", &index, &kind));
  EXPECT_EQ(kind, DictionaryFile::kExact);
}

}  // namespace
}  // namespace korvo
