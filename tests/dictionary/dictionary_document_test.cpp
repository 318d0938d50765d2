/*
 * Opens compiled dictionaries as documents of lines and checks what a reader and a Book get from
 * them. The articles form part 0, one paragraph a line with a blank one after each article, and
 * positions count lines rather than characters. The headword's bold marks are worked out from the
 * text of an article's first line. A Book given such a document looks words up in it and shows it
 * as its part -1.
 */
#include "dictionary/dictionary_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/dictionary_fixture.h"
#include "document/book.h"
#include "document/opener.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::CompileEntries;
using testing::Entries;
using testing::TempDir;

constexpr uint32_t kEnglish = 0x0409;

// Compiles the entries into the directory and opens the result. A failure is recorded here and
// gives null, so the tests assert the pointer before they use it.
std::unique_ptr<DictionaryDocument> Open(const TempDir& dir, const Entries& entries, uint32_t blockSize = 65536) {
  std::u16string error;
  auto document = OpenDictionaryDocument(FromUtf8(CompileEntries(dir, entries, kEnglish, blockSize)), &error);
  EXPECT_TRUE(document) << ToUtf8(error);
  return document;
}

std::u16string Text(const Paragraph& p) { return p.length ? std::u16string(p.text.Data(), p.length) : u""; }

// "b" for a bold character, "." for a plain one.
std::string Boldness(const Paragraph& p) {
  std::string marks;
  // An attribute other than plain or bold shows as "?", so it fails the comparison and can be seen
  // in the message.
  for (uint32_t i = 0; i < p.length; ++i) marks += p.attrs[i] == attr::kBold ? 'b' : p.attrs[i] == 0 ? '.' : '?';
  return marks;
}

TEST(DictionaryDocument, LinesOfTheArticlesWithABlankLineAfterEach) {
  TempDir dir;
  auto document = Open(dir, {{"cat", "cat  [kat]\n  a small animal\nthat purrs"}, {"dog", "Hund"}, {"eel", ""}});
  ASSERT_TRUE(document);
  struct Line {
    std::u16string text;
    std::string bold;
  } lines[] = {
      {u"cat  [kat]", "bbb......."},
      {u"\u00A0\u00A0a small animal", "................"},
      {u"that purrs", ".........."},
      {u"", ""},
      {u"dog", "bbb"},
      {u"Hund", "...."},
      {u"", ""},
      {u"eel", "bbb"},
      {u"", ""},
  };
  // "cat" takes three lines and a blank, "dog" two and a blank, and "eel", with no text, its
  // headword and a blank: 4 + 3 + 2 = 9.
  ASSERT_EQ(document->ParagraphCount(0), 9);
  EXPECT_EQ(document->PartLength(0), 9);
  for (int32_t i = 0; i < 9; ++i) {
    const Paragraph p = document->GetParagraph(0, i);
    EXPECT_EQ(Text(p), lines[i].text) << i;
    EXPECT_EQ(Boldness(p), lines[i].bold) << i;
    EXPECT_EQ(document->ParagraphLength(0, i), static_cast<int32_t>(lines[i].text.size())) << i;
    EXPECT_EQ(p.flags, 0) << i;
  }
  // Backwards through the blocks, as paging back asks.
  for (int32_t i = 8; i >= 0; --i) EXPECT_EQ(Text(document->GetParagraph(0, i)), lines[i].text) << i;
  EXPECT_TRUE(document->GetParagraph(0, 9).Empty());
  EXPECT_TRUE(document->GetParagraph(0, -1).Empty());
}

TEST(DictionaryDocument, TheHeadwordIsBoldUpToTheFirstTwoSpaces) {
  TempDir dir;
  auto document = Open(dir, {{"ice cream", "ice cream  [ais kri:m]  (n)"}, {"tea", "tea (n)\ndrink"}});
  ASSERT_TRUE(document);
  // "ice cream" is 9 characters, and the rest with its leading two spaces is 18. The single space
  // inside the headword does not end the bold part.
  EXPECT_EQ(Boldness(document->GetParagraph(0, 0)), std::string(9, 'b') + std::string(18, '.'));
  // No two spaces in a row: the whole line.
  EXPECT_EQ(Text(document->GetParagraph(0, 2)), u"tea  (n)");  // the compiler set the headword apart
  EXPECT_EQ(Boldness(document->GetParagraph(0, 2)), "bbb.....");
}

TEST(DictionaryDocument, EveryLineCountsAsOneCharacter) {
  TempDir dir;
  auto document = Open(dir, {{"a", "one\ntwo"}, {"b", "three"}});
  ASSERT_TRUE(document);
  const int32_t count = document->ParagraphCount(0);
  ASSERT_EQ(count, 7);  // "a", "one", "two", blank, "b", "three", blank
  // Positions 0 to 7 stand for themselves, 7 being the end. Below 0 both calls give 0; past the
  // end ParagraphStart stops at 7, but FindParagraph goes back to 0.
  struct Case {
    int32_t in;
    int32_t start;
    int32_t paragraph;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {3, 3, 3}, {7, 7, 7}, {8, 7, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(document->ParagraphStart(0, c.in), c.start) << c.in;
    EXPECT_EQ(document->FindParagraph(0, c.in), c.paragraph) << c.in;
  }
}

TEST(DictionaryDocument, TheBookLooksWordsUpInPartMinusOne) {
  TempDir dir;
  Entries entries;
  for (const char* word : {"apple", "book", "cat", "dog", "egg", "fig", "goat"}) {
    entries.push_back({word, std::string(word) + "\nline one\nline two"});
  }
  auto document = Open(dir, entries, 30);
  ASSERT_TRUE(document);
  std::unique_ptr<Book> book = OpenBook(u"NUL");
  ASSERT_TRUE(book);
  TextPosition position;
  EXPECT_FALSE(book->LookUpWord(u"cat", &position));  // no dictionary yet
  // The book gets a plain pointer while the test keeps the document, so the document has to live
  // as long as the book may use it; the pointer is taken back at the end.
  book->SetDictionaryDocument(document.get());
  struct Case {
    const char16_t* word;
    int32_t line;
  } cases[] = {
      {u"cat", 8},                      // exact: each entry takes four lines
      {u"dogs", 12},                    // an inflection
      {u"Goat", 24}, {u"aardvark", 0},  // before the first headword
      {u"catz", 8},                     // nearest
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(book->LookUpWord(c.word, &position)) << ToUtf8(c.word);
    // The position names the first line of the entry found, in part -1. A word that is no headword
    // still succeeds, "aardvark" with the first entry.
    EXPECT_EQ(position, TextPosition(c.line, 0, -1)) << ToUtf8(c.word);
  }
  // The book's paragraphs of part -1 come from the dictionary, the blank line as one space.
  EXPECT_EQ(Text(book->GetParagraph(-1, 8)), u"cat");
  EXPECT_EQ(Text(book->GetParagraph(-1, 11)), u" ");
  EXPECT_EQ(book->ParagraphCount(-1), 28);
  book->SetDictionaryDocument(nullptr);
}

TEST(DictionaryDocument, OpeningSaysWhyItFails) {
  TempDir dir;
  std::u16string error;
  const std::u16string path = dir.WriteFile16("text.dic", "not a dictionary at all");
  EXPECT_FALSE(OpenDictionaryDocument(path, &error));
  EXPECT_EQ(error, path + u": Invalid dictionary file");
}

}  // namespace
}  // namespace korvo
