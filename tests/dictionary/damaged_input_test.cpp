// Dictionaries and sources damaged at random: whatever the bytes, opening, looking up, paging
// and compiling end with an answer or a message.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dictionary/dictionary_document.h"
#include "dictionary/dictionary_fixture.h"
#include "support/dic_builder.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::Entries;
using testing::ReadBytes;
using testing::TempDir;

// Some bytes changed, or the end cut off, or both.
std::string Damaged(std::string bytes, std::mt19937& random) {
  // Kind 0 only changes bytes, 1 only cuts the end, and 2 does both, the bytes being changed
  // before the cut.
  const int kind = static_cast<int>(random() % 3);
  if (kind != 1) {
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    }
  }
  // The new length is between 0 and size - 1, so a cut removes at least one byte and may leave an
  // empty file.
  if (kind != 0 && !bytes.empty()) bytes.resize(random() % bytes.size());
  return bytes;
}

// 7 and 60 share no factor, so i * 7 % 60 gives each number from 0 to 59 once, but out of order:
// 0, 7, 14 and so on. The compiler has to sort the entries.
Entries SomeEntries() {
  Entries entries;
  for (int i = 0; i < 60; ++i) {
    entries.push_back({"word" + std::to_string(i * 7 % 60), "line one\n  line two " + std::to_string(i)});
  }
  return entries;
}

TEST(DamagedDictionaries, RandomDamageGivesAnswersOrMessages) {
  TempDir dir;
  // Blocks of about 200 bytes make several of them, so damage to one can leave others readable.
  const std::string good = ReadBytes(testing::CompileEntries(dir, SomeEntries(), 0x0409, 200));
  ASSERT_GT(good.size(), 100u);
  // The seed is fixed, so a round that fails fails again in the next run.
  std::mt19937 random(2024);
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    const std::u16string path = dir.WriteFile16("damaged.dic", Damaged(good, random));
    std::u16string error;
    std::unique_ptr<DictionaryDocument> document = OpenDictionaryDocument(path, &error);
    if (!document) {
      // Damage to the collation version that ends the file makes it another collation's.
      EXPECT_TRUE(error == path + u": Invalid dictionary file" ||
                  error == path + u": made with another collation; make it again")
          << ToUtf8(error);
      continue;
    }
    ++opened;
    DictionaryFile& file = document->File();
    // The words reach a headword, a near miss, both ends of the order and an English inflection.
    // Lookup may fail when its block is damaged, so only the index of a successful one is checked.
    for (const char16_t* word : {u"word3", u"words", u"aaa", u"zzz", u"word59ing"}) {
      int32_t index = -1;
      int32_t kind = -1;
      if (file.Lookup(word, &index, &kind)) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, file.EntryCount());
      }
    }
    const int32_t lines = document->ParagraphCount(0);
    for (int32_t line = 0; line < lines; ++line) {
      Paragraph p = document->GetParagraph(0, line);
      // The text and the length must agree even for a paragraph whose block cannot be read.
      EXPECT_EQ(p.text.Count(), p.length);
    }
    for (int32_t e = 0; e < file.EntryCount(); ++e) {
      const int32_t line = file.LineOfEntry(e);
      EXPECT_GE(line, 0);
      EXPECT_LE(line, lines);
    }
  }
  EXPECT_GT(opened, 0);  // damage inside a block leaves the table sound
}

TEST(DamagedDictionaries, RandomlyDamagedSourcesCompileOrSayWhy) {
  std::mt19937 random(7);
  std::string data;
  std::string index;
  for (int i = 0; i < 40; ++i) {
    const std::string article =
        "word" + std::to_string(i) + "\nmeaning " + std::string(static_cast<size_t>(i), 'x') + "\n";
    // data.size() is where the article will begin, so the index line has to be made before the
    // article is appended.
    index += "word" + std::to_string(i) + "\t" + testing::DictdNumber(data.size()) + "\t" +
             testing::DictdNumber(article.size()) + "\n";
    data += article;
  }
  const std::string dz = testing::DictzipPack(data, 128);
  for (int round = 0; round < 300; ++round) {
    TempDir dir;
    // Only one of the two files is damaged in a round; the other stays as it was made.
    const bool damageIndex = random() % 2 == 0;
    dir.WriteFile("d.index", damageIndex ? Damaged(index, random) : index);
    dir.WriteFile("d.dict.dz", damageIndex ? dz : Damaged(dz, random));
    std::string error;
    std::unique_ptr<DictionarySource> source = OpenDictionarySource(dir.Path() + "/d.index", nullptr, &error);
    // Damage may show when the source is opened or only when the compiler reads an article, so
    // both steps may fail, each with a message.
    if (!source) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    CompileOptions options;
    CompileSummary summary;
    if (!CompileDictionary({source.get()}, dir.Path() + "/d.dic", options, nullptr, &summary, &error)) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // A compile that reports success must leave a file that opens, even if the damage changed the
    // text of its articles.
    std::u16string openError;
    EXPECT_TRUE(OpenDictionary(FromUtf8(dir.Path() + "/d.dic"), &openError)) << ToUtf8(openError);
  }
}

}  // namespace
}  // namespace korvo
