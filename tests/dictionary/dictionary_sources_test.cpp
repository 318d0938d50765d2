/*
 * These tests write small dictd, StarDict and tab-separated dictionaries to a temporary folder and
 * check what the readers make of them. Good input must give the exact headwords and articles, and
 * damaged input an error that says what is wrong. Most cases go through ReadAll, which opens a
 * path, reads the source to its end or first error, and returns the outcome for comparison. The
 * gzip cases call the unpacking code directly so that they can pass a small limit. The last two
 * tests carry a source through the compiler and look words up in the resulting file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/dictionary_fixture.h"
#include "dictionary/dictionary_source.h"
#include "dictionary/source_files.h"
#include "support/dic_builder.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::DictdNumber;
using testing::DictzipPack;
using testing::GzipPack;
using testing::TempDir;
using testing::WriteDictd;

// The outcome of one ReadAll. The two vectors run in parallel: headwords[i] belongs to
// articles[i].
struct Read {
  std::vector<std::string> headwords;
  std::vector<std::string> articles;
  // Empty when the whole source was read. Otherwise the vectors hold just the entries that came
  // before the failure, so a test checks this field before it indexes them.
  std::string error;
};

// Every headword and article of the source, or the first error.
Read ReadAll(const std::string& path) {
  Read read;
  std::unique_ptr<DictionarySource> source = OpenDictionarySource(path, nullptr, &read.error);
  if (!source) return read;
  for (size_t i = 0; i < source->Count(); ++i) {
    std::string text;
    // The article is read before either vector grows, so a failure here leaves both at the same
    // length.
    if (!source->Article(i, &text, &read.error)) return read;
    read.headwords.push_back(source->Headword(i));
    read.articles.push_back(text);
  }
  return read;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Seven entries of which a reader should yield five: the first two describe the database and are
// not headwords, while "00 gauge" shows that a leading "00" alone does not hide an entry. The
// articles take 37, 5, 31, 42, 22, 201 and 8 bytes, so "cat" starts at 73, "dog" at 137 and "eel"
// at 338 of 346. Other tests rely on this order and on these sizes when they damage the packed
// data or index articles by number.
Pairs DictdEntries() {
  return {
      {"00-database-info", "This dictionary was made for a test.\n"},
      {"00databaseshort", "Test\n"},
      {"00 gauge", "00 gauge\na model railway scale\n"},
      {"cat", "cat /kat/\nKatze <f>\n   Synonym: {feline}\n\n"},
      {"caf\xE9", "caf\xE9\nold Latin-1 text\n"},
      {"dog", std::string(200, 'd') + "\n"},  // long enough to run over several chunks
      {"eel", "eel\nAal\n"},
  };
}

// Both ways of storing the data must give the same result, and so must both ways of naming the
// dictionary, by its index or by its data file.
TEST(DictionarySources, DictdArticlesFromDictAndDictzip) {
  for (bool dictzip : {false, true}) {
    TempDir dir;
    const std::string index = WriteDictd(dir.Path() + "/test", DictdEntries(), dictzip, 64);
    for (const std::string& named : {index, dir.Path() + (dictzip ? "/test.dict.dz" : "/test.dict")}) {
      const Read read = ReadAll(named);
      ASSERT_EQ(read.error, "") << named;
      // The numbering starts after the two description entries, so "cat" is 1 and "eel" is 4. The
      // Latin-1 byte E9 comes out as the UTF-8 pair C3 A9, in the headword here and in article 2
      // below.
      EXPECT_EQ(read.headwords, (std::vector<std::string>{"00 gauge", "cat", "caf\xC3\xA9", "dog", "eel"})) << named;
      ASSERT_EQ(read.articles.size(), 5u);
      EXPECT_EQ(read.articles[1], "cat /kat/\nKatze <f>\n   Synonym: {feline}\n\n");
      EXPECT_EQ(read.articles[2], "caf\xC3\xA9\nold Latin-1 text\n");
      EXPECT_EQ(read.articles[3], std::string(200, 'd') + "\n");
      EXPECT_EQ(read.articles[4], "eel\nAal\n");
    }
  }
}

// With chunks of 64 bytes, "cat" at bytes 73 to 114 lies wholly in the second chunk, and "eel" at
// 338 to 345 in the sixth and last. Damage to the last chunk must therefore stop "eel" and leave
// "cat" readable.
TEST(DictionarySources, DictzipUnpacksOnlyTheChunksItIsAskedFor) {
  // The last chunk is damaged: what lies before it still reads, so nothing unpacked it.
  TempDir dir;
  std::string data;
  for (const auto& entry : DictdEntries()) data += entry.second;
  std::string dz = DictzipPack(data, 64);
  // A gzip file ends with eight bytes of checksum and length. The fourteenth byte from the end
  // lies just before them, in the compressed data of the last chunk, so the damage hits the chunk
  // and not the trailer.
  dz[dz.size() - 14] ^= 0x55;
  dir.WriteFile("test.dict.dz", dz);
  std::string index;
  // The offset grows by the size of each article in turn, which matches the way the data was
  // joined above. An index built in another order would point into the wrong articles.
  size_t offset = 0;
  for (const auto& entry : DictdEntries()) {
    index += entry.first + "\t" + DictdNumber(offset) + "\t" + DictdNumber(entry.second.size()) + "\n";
    offset += entry.second.size();
  }
  std::string error;
  std::unique_ptr<DictionarySource> source = OpenDictionarySource(dir.WriteFile("test.index", index), nullptr, &error);
  ASSERT_TRUE(source) << error;
  std::string text;
  ASSERT_TRUE(source->Article(1, &text, &error)) << error;
  EXPECT_EQ(text, "cat /kat/\nKatze <f>\n   Synonym: {feline}\n\n");
  EXPECT_FALSE(source->Article(4, &text, &error));
  EXPECT_NE(error.find("damaged compressed data in chunk"), std::string::npos) << error;
}

// Plain gzip carries no chunk table, so the data cannot be unpacked piece by piece. Reading the
// last article correctly shows that the offsets still apply to the unpacked whole.
TEST(DictionarySources, DictdPackedByPlainGzip) {
  TempDir dir;
  WriteDictd(dir.Path() + "/test", DictdEntries());
  std::string data;
  for (const auto& entry : DictdEntries()) data += entry.second;
  dir.WriteFile("plain.dict.dz", GzipPack(data));
  std::string index;
  size_t offset = 0;
  for (const auto& entry : DictdEntries()) {
    index += entry.first + "\t" + DictdNumber(offset) + "\t" + DictdNumber(entry.second.size()) + "\n";
    offset += entry.second.size();
  }
  const Read read = ReadAll(dir.WriteFile("plain.index", index));
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.articles.size(), 5u);
  EXPECT_EQ(read.articles[4], "eel\nAal\n");
}

TEST(DictionarySources, DamagedDictdSourcesSayWhatIsWrong) {
  struct Case {
    const char* name;
    std::string index;  // empty: the good one
    // Null leaves the packed data whole. The lambdas in the table capture nothing, so they convert
    // to this plain function pointer.
    void (*damageData)(std::string* dz);
    const char* message;  // a part of the error
  } cases[] = {
      {"an offset past the end", "cat\tBAAA\tB\n", nullptr, "test.index:1: the article of 'cat' lies beyond the end"},
      {"a length past the end", "cat\tA\tBAAA\n", nullptr, "lies beyond the end"},
      {"a digit not of base 64", "cat\tA-\tB\n", nullptr, "test.index:1: not a line of a dictd index"},
      {"no length", "dog\tA\tB\n\ncat\tA\n", nullptr, "test.index:3: not a line"},
      {"a line of 100 KiB", std::string(100000, 'x') + "\tA\tB\n", nullptr, "a line longer than"},
      {"only the description", "00-database-info\tA\tB\n", nullptr, "test.index: no headwords"},
      {"a cut .dict.dz", "", [](std::string* dz) { dz->resize(dz->size() - 20); }, "the compressed data is cut short"},
      {"a damaged chunk", "", [](std::string* dz) { (*dz)[dz->size() - 40] ^= 0x55; }, "damaged compressed data"},
      {"not gzip", "", [](std::string* dz) { (*dz)[0] = 'x'; }, "test.dict.dz: not gzip data"},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps the files of one case from being picked up by the next.
    TempDir dir;
    std::string data;
    for (const auto& entry : DictdEntries()) data += entry.second;
    std::string dz = DictzipPack(data, 64);
    if (c.damageData) c.damageData(&dz);
    dir.WriteFile("test.dict.dz", dz);
    std::string index = c.index;
    // Cases that damage the data need a correct index, or the index error would come first and
    // hide the one under test.
    if (index.empty()) {
      size_t offset = 0;
      for (const auto& entry : DictdEntries()) {
        index += entry.first + "\t" + DictdNumber(offset) + "\t" + DictdNumber(entry.second.size()) + "\n";
        offset += entry.second.size();
      }
    }
    const Read read = ReadAll(dir.WriteFile("test.index", index));
    EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
  }
  // An index with no data file beside it fails differently from an index that does not exist: the
  // first error tells that neither form of the data was found, the second names the index itself.
  TempDir dir;
  dir.WriteFile("lonely.index", "cat\tA\tB\n");
  EXPECT_NE(ReadAll(dir.Path() + "/lonely.index").error.find("neither"), std::string::npos);
  EXPECT_EQ(ReadAll(dir.Path() + "/absent.index").error, dir.Path() + "/absent.index: File not found");
}

// A small gzip file may unpack to gigabytes. What is unpacked whole is refused as soon as it
// would pass the limit, and the buffer never takes more than the limit, whatever the sizes in
// which the data comes (several gzip members, the first of an odd size).
TEST(DictionarySources, GzipDataIsUnpackedWithinItsLimit) {
  // 4 MiB, or 4194304 bytes, small enough for the cases to pass it cheaply.
  constexpr uint64_t kLimit = 4 << 20;
  const struct Case {
    const char* name;
    // The second case adds up to the limit exactly: 700000 + 1048576 + 2445728 = 4194304. In the
    // last case the first two members take 3845728 bytes and still fit, so the refusal has to come
    // while the third is being unpacked.
    std::vector<size_t> members;  // the bytes each gzip member unpacks to
    bool read;
  } cases[] = {
      {"the limit exactly", {kLimit}, true},
      {"members that add up to it", {700000, 1 << 20, kLimit - 700000 - (1 << 20)}, true},
      {"a byte more", {kLimit + 1}, false},
      {"a bomb", {16 << 20}, false},
      {"members that pass it", {700000, 3 << 20, 3 << 20}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string gz;
    size_t total = 0;
    for (size_t size : c.members) {
      // Gzip members written one after another form one valid gzip file, whose content is theirs
      // joined.
      gz += GzipPack(std::string(size, 'a'));
      total += size;
    }
    const std::string path = dir.WriteFile("data.gz", gz);
    std::string out;
    std::string error;
    EXPECT_EQ(ReadWholeFile(path, true, kLimit, &out, &error), c.read) << c.name;
    // Checked for refused files too: the capacity shows what was allocated, which the size alone
    // would not if the buffer had been grown by doubling.
    EXPECT_LE(out.capacity(), kLimit) << c.name;
    if (c.read) {
      EXPECT_EQ(out.size(), total) << c.name;
    } else {
      EXPECT_EQ(error, path + ": unpacks to more than 4 MiB") << c.name;
    }
    // A .dict.dz without a chunk table is unpacked whole too, and says what to do instead.
    dir.WriteFile("test.dict.dz", gz);
    DictData data;
    error.clear();
    EXPECT_EQ(data.Open(dir.Path() + "/test.dict.dz", &error, kLimit), c.read) << c.name;
    if (!c.read) {
      EXPECT_EQ(error, dir.Path() + "/test.dict.dz: unpacks to more than 4 MiB; unpack it first (gunzip) and "
                                    "name the unpacked file")
          << c.name;
    }
  }
}

// A StarDict dictionary: the .ifo with these extra lines, the .idx (or .idx.gz) and the .dict
// (or .dict.dz) for the entries, each article's data given whole.
std::string WriteStarDict(const TempDir& dir, const Pairs& entries, const std::string& ifoLines, bool offsets64 = false,
                          bool gzipIndex = false, bool dictzip = false) {
  // The index is built in full before the .ifo is written, because the .ifo states its size.
  std::string index;
  std::string data;
  // Appends the lowest `bytes` bytes of v with the highest first, as StarDict stores its numbers.
  // For v = 260 and four bytes the shifts by 24, 16, 8 and 0 give 00 00 01 04.
  auto put = [](std::string* out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const auto& entry : entries) {
    index += entry.first + '\0';
    // data.size() is the offset of this article only until the article is appended, so this must
    // stay ahead of that step. Just the offset widens to eight bytes; the length below keeps four.
    put(&index, data.size(), offsets64 ? 8 : 4);
    put(&index, entry.second.size(), 4);
    data += entry.second;
  }
  dir.WriteFile("sd.ifo", "StarDict's dict ifo file\nversion=" + std::string(offsets64 ? "3.0.0" : "2.4.2") +
                              "\nbookname=Test\nwordcount=" + std::to_string(entries.size()) + "\nidxfilesize=" +
                              std::to_string(index.size()) + "\n" + (offsets64 ? "idxoffsetbits=64\n" : "") + ifoLines);
  // The idxfilesize given in the .ifo is the size of the unpacked index, also when the index is
  // written packed.
  dir.WriteFile(gzipIndex ? "sd.idx.gz" : "sd.idx", gzipIndex ? GzipPack(index) : index);
  dir.WriteFile(dictzip ? "sd.dict.dz" : "sd.dict", dictzip ? DictzipPack(data, 16) : data);
  return dir.Path() + "/sd.ifo";
}

TEST(DictionarySources, StarDictPlainTextFields) {
  {
    // One sequence of types for all: the last field runs to the end of the article.
    TempDir dir;
    // The strings are made with explicit lengths because a literal alone would end at its first
    // zero. "kat", the zero and "a small animal" make 3 + 1 + 14 = 18 bytes.
    const Read read = ReadAll(
        WriteStarDict(dir, {{"cat", std::string("kat\0a small animal", 18)}, {"dog", std::string("dog\0Hund", 8)}},
                      "sametypesequence=tm\n"));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.headwords, (std::vector<std::string>{"cat", "dog"}));
    // The 't' field is put in brackets after the headword, and the 'm' field follows on its own
    // line.
    EXPECT_EQ(read.articles, (std::vector<std::string>{"cat  [kat]\na small animal", "dog  [dog]\nHund"}));
  }
  {
    // Types within each article; markup and binary fields are left out.
    TempDir dir;
    // Without a common sequence, each field starts with its type letter. Lower-case types end with
    // a zero, here the last field too. The upper-case 'W' has a four-byte length instead, here 3,
    // and its data holds a zero byte: a reader that looked for a terminator there would lose its
    // place and miss "second".
    const std::string article = std::string("m", 1) + "meaning" + '\0' + "h<b>html</b>" + '\0' + "W" +
                                std::string("\0\0\0\3", 4) + std::string("\0\1\2", 3) + "lsecond" + '\0';
    const Read read = ReadAll(WriteStarDict(dir, {{"word", article}}, ""));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.articles, (std::vector<std::string>{"meaning\nsecond"}));
  }
  for (int variant = 0; variant < 3; ++variant) {
    // 64-bit offsets, a packed index, a packed dictionary.
    TempDir dir;
    Pairs entries;
    // The first ten articles take 16 bytes each and fill the 16-byte chunks of the packed variant
    // exactly. The later ones take 17, so number 13 runs from byte 211 to 227 and crosses the
    // chunk boundary at 224. The headwords are not in alphabetical order ("w10" comes after "w9"),
    // so the checks also show that file order is kept.
    for (int i = 0; i < 20; ++i) entries.push_back({"w" + std::to_string(i), "article number " + std::to_string(i)});
    const Read read =
        ReadAll(WriteStarDict(dir, entries, "sametypesequence=m\n", variant == 0, variant == 1, variant == 2));
    ASSERT_EQ(read.error, "") << variant;
    ASSERT_EQ(read.articles.size(), 20u) << variant;
    EXPECT_EQ(read.articles[13], "article number 13") << variant;
    EXPECT_EQ(read.headwords[13], "w13") << variant;
  }
}

// Each case first writes a whole dictionary and then, where needed, replaces or removes one part,
// so that the error comes from that part.
TEST(DictionarySources, DamagedStarDictSourcesSayWhatIsWrong) {
  struct Case {
    const char* name;
    void (*damage)(const TempDir& dir);
    const char* message;
  } cases[] = {
      {"HTML articles",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "<b>a</b>"}}, "sametypesequence=h\n");
       },
       "none of them plain text"},
      {"not an .ifo",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "sametypesequence=m\n");
         dir.WriteFile("sd.ifo", "wordcount=1\n");
       },
       "not a StarDict .ifo file"},
      {"no word count",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "sametypesequence=m\n");
         dir.WriteFile("sd.ifo", "StarDict's dict ifo file\nversion=2.4.2\n");
       },
       "no word count"},
      {"an index cut within an entry",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}, {"b", "more"}}, "sametypesequence=m\n");
         // The first entry is whole: "a", its zero, four bytes of offset and four of length make
         // 10 bytes. The second stops after "b", its zero and two of its eight number bytes, which
         // gives 14.
         dir.WriteFile("sd.idx", std::string("a\0\0\0\0\0\0\0\0\4b\0\0\0", 14));
         // Rewritten without an idxfilesize, since the check of the index size would otherwise
         // fail before the entries are read.
         dir.WriteFile("sd.ifo", "StarDict's dict ifo file\nwordcount=2\nsametypesequence=m\n");
       },
       "sd.idx: cut short after 1 headwords"},
      {"an index of another size",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}, {"b", "more"}}, "sametypesequence=m\n");
         // The .ifo still gives the size of two entries, 20 bytes, against the 10 written here.
         dir.WriteFile("sd.idx", std::string("a\0\0\0\0\0\0\0\0\4", 10));
       },
       "sd.idx: 10 bytes where"},
      {"another word count",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "sametypesequence=m\n");
         dir.WriteFile("sd.ifo", "StarDict's dict ifo file\nwordcount=2\nsametypesequence=m\n");
       },
       "1 headwords where"},
      {"an article past the end",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "sametypesequence=m\n");
         dir.WriteFile("sd.dict", "te");
       },
       "the article of 'a' lies beyond the end of"},
      {"a field without its zero",
       [](const TempDir& dir) {
         // The article names its type, 'm', but the text runs to the end with no closing zero. The
         // same bytes would do as the last field under a common sequence.
         WriteStarDict(dir, {{"a", "mtext"}}, "");
       },
       "the article of 'a' is cut short"},
      {"a binary field longer than the article",
       [](const TempDir& dir) {
         // The length bytes 00 00 01 00 promise 256 bytes, and two follow.
         WriteStarDict(dir, {{"a", std::string("P\0\0\1\0xy", 7)}}, "");
       },
       "the article of 'a' is cut short"},
      {"offsets of 16 bits",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "idxoffsetbits=16\n");
       },
       "neither 32 nor 64"},
      {"no .dict",
       [](const TempDir& dir) {
         WriteStarDict(dir, {{"a", "text"}}, "sametypesequence=m\n");
         std::remove((dir.Path() + "/sd.dict").c_str());
       },
       "neither"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.damage(dir);
    const Read read = ReadAll(dir.Path() + "/sd.ifo");
    EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
  }
}

TEST(DictionarySources, TabSeparatedText) {
  TempDir dir;
  // One text covers the rules of the format. The byte order mark, the spaces around a headword,
  // the CR and blank lines are dropped, and an article may be empty. In an article, backslash-n
  // becomes a line break and a double backslash a single one. Escapes are taken from left to
  // right, so the 'n' of "new" after a double backslash stays a letter, and the backslash before
  // "tab" is kept as it is.
  const Read read = ReadAll(dir.WriteFile(
      "words.txt",
      "\xEF\xBB\xBF  cat \ta small animal\\nthat purrs\r\n\n   \ndog\tC:\\\\new\\tab\n\xD1\x91\xD0\xB6\t\n"));
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.headwords, (std::vector<std::string>{"cat", "dog", "ёж"}));
  EXPECT_EQ(read.articles, (std::vector<std::string>{"a small animal\nthat purrs", "C:\\new\\tab", ""}));
}

// The fault is on the second line where there is one, which shows that lines are counted from 1. A
// file of blank lines has no faulty line, so its error carries no number.
TEST(DictionarySources, BadTabSeparatedTextSaysWhere) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"cat\tfine\ndog without a tab\n", "words.txt:2: no TAB between a headword and its article"},
      {"cat\tfine\n\tno headword\n", "words.txt:2: no headword before the TAB"},
      {"cat\tfine\ncaf\xE9\tLatin-1\n", "words.txt:2: not UTF-8 text"},
      {"\n\n  \n", "words.txt: no headwords (lines of a headword, a TAB and an article)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.WriteFile("words.txt", c.text);
    const Read read = ReadAll(path);
    // The whole error is compared, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(read.error, dir.Path() + "/" + c.message) << c.text;
  }
  TempDir dir;
  EXPECT_EQ(ReadAll(dir.Path() + "/none.txt").error, dir.Path() + "/none.txt: File not found");
  // A .dict path fails with the "neither" message, and position 0 means that the message begins
  // with the path the caller gave.
  EXPECT_EQ(ReadAll(dir.Path() + "/none.dict").error.find(dir.Path() + "/none.dict: neither"), 0u);
}

TEST(DictionarySources, ADictdDictionaryCompilesAndLooksUp) {
  TempDir dir;
  WriteDictd(dir.Path() + "/test", DictdEntries(), true, 64);
  std::string error;
  std::unique_ptr<DictionarySource> source = OpenDictionarySource(dir.Path() + "/test.index", nullptr, &error);
  ASSERT_TRUE(source) << error;
  CompileOptions options;
  options.locale = 0x0409;
  CompileSummary summary;
  ASSERT_TRUE(CompileDictionary({source.get()}, dir.Path() + "/test.dic", options, nullptr, &summary, &error)) << error;
  // The two database descriptions are not compiled, which leaves five of the seven entries.
  EXPECT_EQ(summary.entries, 5u);
  std::u16string openError;
  auto file = OpenDictionary(FromUtf8(dir.Path() + "/test.dic"), &openError);
  ASSERT_TRUE(file) << ToUtf8(openError);
  int32_t index = -1;
  int32_t kind = -1;
  // "cats" is not a headword: the lookup has to get from the plural to "cat", and it still counts
  // as an exact match.
  ASSERT_TRUE(file->Lookup(u"cats", &index, &kind));
  EXPECT_EQ(kind, DictionaryFile::kExact);
  // The compiled article differs from the source text: two spaces now part the headword from the
  // rest of its line, and the line breaks at the end are gone.
  EXPECT_EQ(file->GetArticle(index), u"cat  /kat/\nKatze <f>\n   Synonym: {feline}");
}

// A dictd index may list one article under headwords that differ only in case; the entry of
// their key shows it once, as dictd does, and still shows every article that differs.
TEST(DictionarySources, AnArticleListedUnderSeveralCasesIsShownOnce) {
  TempDir dir;
  const std::string cat = "cat /kat/\nKatze <f>\n";
  const std::string bc = "before Christ\n";
  const std::string dog1 = "dog\nHund <m>\n";
  const std::string dog2 = "Dog\nthe Dog star\n";
  // The articles take 20, 14, 13 and 17 bytes, so they start at 0, 20, 34 and 47. The index lines
  // below are built from these offsets and must follow the same order.
  dir.WriteFile("test.dict", cat + bc + dog1 + dog2);
  auto line = [](const std::string& headword, size_t at, size_t length) {
    return headword + "\t" + DictdNumber(at) + "\t" + DictdNumber(length) + "\n";
  };
  size_t at = 0;
  std::string index = line("cat", at, cat.size()) + line("Cat", at, cat.size()) + line("CAT", at, cat.size());
  at += cat.size();
  index += line("bc", at, bc.size()) + line("BC", at, bc.size()) + line("B.C.", at, bc.size());
  at += bc.size();
  // "DOG" names the first article again after "Dog" has named another. A comparison with just the
  // preceding article would therefore show the first one twice.
  index += line("dog", at, dog1.size()) + line("Dog", at + dog1.size(), dog2.size()) + line("DOG", at, dog1.size());
  dir.WriteFile("test.index", index);
  std::string error;
  std::unique_ptr<DictionarySource> source = OpenDictionarySource(dir.Path() + "/test.index", nullptr, &error);
  ASSERT_TRUE(source) << error;
  CompileOptions options;
  CompileSummary summary;
  ASSERT_TRUE(CompileDictionary({source.get()}, dir.Path() + "/test.dic", options, nullptr, &summary, &error)) << error;
  std::u16string openError;
  auto file = OpenDictionary(FromUtf8(dir.Path() + "/test.dic"), &openError);
  ASSERT_TRUE(file) << ToUtf8(openError);
  // The text for "bc" has no headword of its own, so the entry begins with the one from the index,
  // and that line differs between "bc" and "B.C." although both share one article. For "dog" the
  // two different articles stand one after the other in index order.
  const struct Case {
    const char16_t* word;
    const char16_t* article;
  } cases[] = {
      {u"Cat", u"cat  /kat/\nKatze <f>"},
      {u"bc", u"bc\nbefore Christ"},
      {u"B.C.", u"B.C.\nbefore Christ"},  // another key: its own entry
      {u"dog", u"dog\nHund <m>\nDog\nthe Dog star"},
  };
  for (const Case& c : cases) {
    int32_t entry = -1;
    int32_t kind = -1;
    ASSERT_TRUE(file->Find(c.word, &entry, &kind, false)) << ToUtf8(c.word);
    EXPECT_EQ(file->GetArticle(entry), c.article) << ToUtf8(c.word);
  }
}

}  // namespace
}  // namespace korvo
