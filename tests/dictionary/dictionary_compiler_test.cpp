/*
 * Checks how an article is composed from a headword and its text, and how sources become one
 * sorted dictionary file. Apart from the tests of ComposeArticle, sources are compiled into a
 * temporary directory, and the result is opened again with OpenDictionary or compared as raw
 * bytes. Two small sources defined here steer the compiler: one makes it read articles in another
 * order than it writes them, the other fails partway. The failure tests also list the directory,
 * to see that nothing was left beside the output and that an earlier file there survived.
 */
#include "dictionary/dictionary_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/dictionary_fixture.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::CompileEntries;
using testing::Entries;
using testing::HeadwordAt;
using testing::ReadBytes;
using testing::TempDir;

constexpr uint32_t kEnglish = 0x0409;

// Reads four bytes, lowest first: the loop starts at the highest, so 09 04 00 00 gives 0x0409. The
// cast to uint8_t keeps a byte of 0x80 or more from being widened as a negative number. The caller
// makes sure that at + 3 is inside the bytes.
uint32_t NumberAt(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// The directory is listed in no certain order, so the tests compare the result only where one name
// is expected.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(DictionaryCompiler, TheHeadwordBeginsEveryArticle) {
  // If the text already begins with the headword as a whole word, whatever its case, that line is
  // kept and two spaces part the headword from what follows. Otherwise the headword gets a line of
  // its own. Blank lines at both ends are dropped, each kind of line end becomes \n, and a tab
  // becomes a space.
  struct Case {
    const char* headword;
    const char* text;
    const char* article;
  } cases[] = {
      {"cat", "a small animal", "cat\na small animal"},
      {"cat", "cat\na small animal", "cat\na small animal"},
      {"cat", "cat /kat/\nKatze", "cat  /kat/\nKatze"},  // only the headword bold
      {"cat", "CAT   /kat/", "CAT  /kat/"},              // the article's own spelling
      {"cat", "cat  [kat]\nKatze", "cat  [kat]\nKatze"},
      {"cat", "category", "cat\ncategory"},  // not the word itself
      {"cat", "cat   \nKatze", "cat\nKatze"},
      {"cat", "", "cat"},
      {"cat", "\n\n  a\r\nb\rc\td\n\n  \n", "cat\n  a\nb\nc d"},
      {"  ice   cream ", "frozen", "ice cream\nfrozen"},  // one line, single spaces
      {"caf\xE9", "coffee", "caf\xEF\xBF\xBD\ncoffee"},   // not UTF-8: replaced
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeArticle(c.headword, c.text), c.article) << c.headword << " / " << c.text;
  }
  // A NUL would end the article in the file.
  EXPECT_EQ(ComposeArticle("cat", std::string("a\0b", 3)), "cat\nab");
}

TEST(DictionaryCompiler, EntriesAreSortedAndOneKeyMakesOneEntry) {
  TempDir dir;
  const std::string path = CompileEntries(dir,
                                          {
                                              {"pear", "a fruit"},
                                              {"Polish", "Polish /p/\nof Poland"},
                                              {"apple", "apple\nthe first"},
                                              {"polish", "to make shine"},
                                              {"apple", "apple\nthe second"},
                                              {"Äpfel", "German apples"},
                                              {"zebra", "striped"},
                                          },
                                          kEnglish, 64);
  std::u16string error;
  auto file = OpenDictionary(FromUtf8(path), &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  // Seven articles make five entries: the two for "apple" share a key, and so do "Polish" and
  // "polish".
  ASSERT_EQ(file->EntryCount(), 5);
  EXPECT_EQ(HeadwordAt(*file, 0), "Äpfel");                         // accents count, and "apf" comes before "app"
  EXPECT_EQ(file->GetArticle(1), u"apple\nthe first\nthe second");  // the same headword line once
  EXPECT_EQ(HeadwordAt(*file, 2), "pear");
  // The two headword lines are spelled differently, so both stay, in the order of the source.
  EXPECT_EQ(file->GetArticle(3), u"Polish  /p/\nof Poland\npolish\nto make shine");  // case does not count
  EXPECT_EQ(HeadwordAt(*file, 4), "zebra");
  const std::string bytes = ReadBytes(path);
  // The header is 20 bytes: four letters, then four little-endian numbers, which are the locale,
  // the entry count, the code page (65001 is UTF-8) and the offset of the block table.
  EXPECT_EQ(bytes.substr(0, 4), "DICq");
  EXPECT_EQ(NumberAt(bytes, 4), kEnglish);
  EXPECT_EQ(NumberAt(bytes, 8), 5u);
  EXPECT_EQ(NumberAt(bytes, 12), 65001u);
  EXPECT_EQ(
      NumberAt(bytes, 16), 20 + [&] {
        // The blocks follow the header without gaps, so the table begins at 20 plus their stored
        // sizes. The unpacked sizes would give a wrong offset wherever a block is packed.
        uint32_t stored = 0;
        for (const DictionaryBlock& b : file->Blocks()) stored += b.storedSize;
        return stored;
      }());
}

TEST(DictionaryCompiler, BlocksStayNearTheirSize) {
  TempDir dir;
  Entries entries;
  // Numbers from 100000 to 102999 have the same width, so the order of the text is the order of
  // the numbers, and all of them sort before "w2".
  for (int i = 0; i < 3000; ++i) entries.push_back({"w" + std::to_string(100000 + i), "article " + std::to_string(i)});
  entries.push_back({"w2", std::string(100000, 'x')});  // an entry larger than a block has one of its own
  const std::string path = CompileEntries(dir, entries, kEnglish, 4096);
  std::u16string error;
  auto file = OpenDictionary(FromUtf8(path), &error);
  ASSERT_TRUE(file) << ToUtf8(error);
  EXPECT_EQ(file->EntryCount(), 3001);
  // "w2" sorts last: the block before it is cut short for it, the others are filled up.
  const std::vector<DictionaryBlock>& blocks = file->Blocks();
  ASSERT_GT(blocks.size(), 3u);
  int large = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    // Only an entry too large for any block may pass the limit, and then it must be alone in its
    // block.
    if (blocks[k].size > 4096) {
      ++large;
      EXPECT_EQ(blocks[k].entryCount, 1u);
    } else if (k + 2 < blocks.size()) {
      // A full block falls short by less than one more entry. The articles here have at most 20
      // bytes, as in "w102999\narticle 2999", so a slack of 64 is ample.
      EXPECT_GT(blocks[k].size, 4096u - 64) << k;
    }
  }
  EXPECT_EQ(large, 1);
  int32_t index = -1;
  int32_t kind = -1;
  ASSERT_TRUE(file->Find(u"w2", &index, &kind, false));
  // "w2", a line end and 100000 letters: 2 + 1 + 100000.
  EXPECT_EQ(file->GetArticle(index).size(), 100003u);
}

// Articles from two sources, each source's articles stored in the reverse of their order, so that a
// batch reads them in another order than it writes them.
class ReversedSource : public DictionaryEntries {
 public:
  explicit ReversedSource(Entries entries) : DictionaryEntries(std::move(entries)) {}
  // With six entries, entry 0 gets place 6 and entry 5 gets place 1.
  uint64_t ArticlePlace(size_t i) const override { return Count() - i; }
};

TEST(DictionaryCompiler, BatchesOfArticlesMakeTheSameDictionary) {
  ReversedSource first({{"b", "1"}, {"a", "2"}, {"c", "3"}, {"a", "4"}, {"d", "5"}, {"A", "6"}});
  ReversedSource second({{"a", "7"}, {"e", "8"}, {"b", "9"}, {"f", "10"}});
  TempDir dir;
  std::string whole;
  // 65536 has to come first: it takes all ten articles in one batch, and its bytes are what the
  // smaller batches are compared with.
  for (uint32_t batch : {65536u, 1u, 2u, 3u}) {
    CompileOptions options;
    options.batchEntries = batch;
    std::string error;
    const std::string path = dir.Path() + "/batch" + std::to_string(batch) + ".dic";
    ASSERT_TRUE(CompileDictionary({&first, &second}, path, options, nullptr, nullptr, &error)) << error;
    std::u16string openError;
    auto file = OpenDictionary(FromUtf8(path), &openError);
    ASSERT_TRUE(file) << ToUtf8(openError);
    std::u16string all;
    for (int32_t i = 0; i < file->EntryCount(); ++i) all += file->GetArticle(i) + u"|";
    // "a" gathers articles of both sources, the first source's before the second's. "A" adds a
    // line for its other spelling, but the "a" line of article 7 is not repeated, although "A"
    // came in between.
    EXPECT_EQ(all, u"a\n2\n4\nA\n6\n7|b\n1\n9|c\n3|d\n5|e\n8|f\n10|") << batch;
    if (batch == 65536u) {
      whole = ReadBytes(path);
    } else {
      EXPECT_EQ(ReadBytes(path), whole) << batch;
    }
  }
}

// A source whose article cannot be read after the compiler began to write.
class FailingSource : public DictionarySource {
 public:
  size_t Count() const override { return 2; }
  const std::string& Headword(size_t i) const override { return words_[i]; }
  bool Article(size_t i, std::string* text, std::string* error) override {
    // The first article is read without trouble, so the failure comes when the compile is under
    // way.
    if (i == 1) {
      *error = "words.txt: I/O Error";
      return false;
    }
    *text = "fine";
    return true;
  }

 private:
  std::string words_[2] = {"alpha", "beta"};
};

TEST(DictionaryCompiler, AFailedCompileLeavesNothingAndKeepsTheOldFile) {
  TempDir dir;
  // The old file has the path the compiler is to write, so anything written there before success
  // would show.
  const std::string path = dir.WriteFile("out.dic", "the old file");
  FailingSource failing;
  CompileOptions options;
  std::string error;
  EXPECT_FALSE(CompileDictionary({&failing}, path, options, nullptr, nullptr, &error));
  EXPECT_EQ(error, "words.txt: I/O Error");
  EXPECT_EQ(ReadBytes(path), "the old file");
  // A temporary file left behind would appear here as a second name.
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"out.dic"});

  // A headword of spaces is empty once trimmed, so the entry is skipped and nothing remains to
  // write.
  DictionaryEntries empty(Entries{{"   ", "no headword"}});
  EXPECT_FALSE(CompileDictionary({&empty}, path, options, nullptr, nullptr, &error));
  EXPECT_EQ(error, "no headwords to write");

  DictionaryEntries fine(Entries{{"word", "text"}});
  // The directory does not exist, so the output cannot be created, and the message names the
  // output path.
  const std::string nowhere = dir.Path() + "/missing/out.dic";
  EXPECT_FALSE(CompileDictionary({&fine}, nowhere, options, nullptr, nullptr, &error));
  EXPECT_EQ(error, nowhere + ": No such file or directory");
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"out.dic"});

  // One usable entry is enough for success: the blank one is counted as skipped, and the old file
  // is replaced.
  CompileSummary summary;
  ASSERT_TRUE(CompileDictionary({&fine, &empty}, path, options, nullptr, &summary, &error)) << error;
  EXPECT_EQ(summary.entries, 1u);
  EXPECT_EQ(summary.skipped, 1u);
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"out.dic"});
  EXPECT_EQ(ReadBytes(path).substr(0, 4), "DICq");
}

}  // namespace
}  // namespace korvo
