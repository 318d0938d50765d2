/*
 * Runs the plain-text document over small files and compares what comes back. Build writes the
 * bytes to a temporary file, opens a buffered stream on it and creates the document with a given
 * format and encoding; Texts then fetches the paragraphs of part 0 and checks their lengths on the
 * way. The Book tests go one layer up, through OpenBook, to see what the book changes in the
 * document's answers. The last test holds ShownLength against a slow, literal walk of the same
 * rule.
 */
#include "document/plain_text_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book.h"
#include "document/book_record.h"
#include "document/opener.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using testing::TempDir;

// A record that only remembers the contents entries a document adds.
class ContentsRecorder : public BookRecord {
 public:
  int32_t Format() const override { return -1; }
  int32_t Encoding() const override { return -1; }
  void SetFormatAndEncoding(int32_t, int32_t) override {}
  void LoadBookmarks() override {}
  void AddContentsEntry(int32_t paragraph, int32_t count, int32_t part, int32_t level) override {
    headings.push_back(paragraph);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(level, 1);
  }
  void NormaliseContentsLevels() override {}
  TextPosition Position() const override { return TextPosition(); }
  bool SavePosition(const TextPosition&) override { return true; }
  std::vector<int32_t> headings;
};

// The order of the members matters: they are destroyed from the last to the first, so the document
// goes before the reader it was given by plain pointer, and the reader with its open file before
// the directory.
struct Built {
  TempDir dir;
  std::unique_ptr<BufferedStream> reader;
  std::unique_ptr<Document> document;
};

std::unique_ptr<Built> Build(const std::string& bytes, int32_t format, int32_t encoding,
                             BookRecord* record = nullptr) {
  auto built = std::make_unique<Built>();
  auto file = std::make_unique<File>();
  EXPECT_TRUE(file->Open(built->dir.WriteFile16("book.txt", bytes)));
  built->reader = std::make_unique<BufferedStream>(std::make_unique<FileStream>(std::move(file)));
  built->document = CreateDocument(nullptr, built->reader.get(), format, encoding, record);
  return built;
}

std::vector<std::u16string> Texts(Document& d) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < d.ParagraphCount(0); ++i) {
    Paragraph p = d.GetParagraph(0, i);
    texts.emplace_back(p.text.Data(), p.length);
    EXPECT_EQ(static_cast<int32_t>(p.length), d.ParagraphLength(0, i));
  }
  return texts;
}

int32_t Latin() { return FindCodePage(1252); }

TEST(PlainText, ParagraphsInEachMode) {
  // Formats 0 and 1 are tried with LF, 2 and 3 with CR; 1 and 3 join lines into one paragraph
  // until an indented line, 1 also until an empty one. In format 0 a break at the end of the file
  // opens one more, empty paragraph.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t format;
    std::vector<std::u16string> paragraphs;
  } cases[] = {
      {"letter CR LF letter", "a\r\nb", 0, {u"a", u"b"}},
      {"three LF give two empty paragraphs", "one\n\n\ntwo", 0, {u"one", u"", u"", u"two"}},
      {"white space runs become one space", "  tab\tand   spaces  \n", 0, {u"tab and spaces", u""}},
      {"soft hyphen vanishes", "hy\xADphen", 0, {u"hyphen"}},
      {"only white space shows nothing", " \t \n", 0, {u"", u""}},
      {"indented: lines join until an indented line", "first\nline\n second\nand\n\nthird", 1,
       {u"first line", u"second and", u"third"}},
      {"mac: CR ends a paragraph, CR CR an empty one", "one\rtwo\r\rthree", 2, {u"one", u"two", u"", u"three"}},
      {"mac indented", "a\rb\r c", 3, {u"a b", u"c"}},
      {"CR LF CR LF ends a paragraph in the indented mode", "a\r\nb\r\n\r\nc", 1, {u"a b", u"c"}},
  };
  for (const Case& c : cases) {
    auto built = Build(c.bytes, c.format, Latin());
    ASSERT_TRUE(built->document) << c.name;
    EXPECT_EQ(Texts(*built->document), c.paragraphs) << c.name;
  }
}

TEST(PlainText, OffsetsAgreeWithTheTextsFetched) {
  auto built = Build("Alpha beta\n\n\nGamma\ndelta  epsilon\n", 0, Latin());
  Document& d = *built->document;
  // Paragraphs: "Alpha beta", "", "", "Gamma", "delta epsilon", "".
  ASSERT_EQ(d.ParagraphCount(0), 6);
  EXPECT_EQ(d.PartLength(0), 10 + 5 + 13);
  EXPECT_EQ(d.ParagraphStart(0, 3), 10);
  // A paragraph number out of range is clamped: below zero to the start of the part, past the end
  // to its length, 28.
  EXPECT_EQ(d.ParagraphStart(0, -1), 0);
  EXPECT_EQ(d.ParagraphStart(0, 99), 28);
  // Where several paragraphs start at one offset, the one with text wins: 10 is the start of
  // paragraphs 1, 2 and 3 and gives 3. The end, 28, gives the paragraph count, 6, and offsets
  // outside 0 to 28 give 0.
  struct {
    int32_t offset;
    int32_t paragraph;
  } finds[] = {{0, 0}, {9, 0}, {10, 3}, {14, 3}, {15, 4}, {27, 4}, {28, 6}, {-1, 0}, {29, 0}};
  for (auto f : finds) EXPECT_EQ(d.FindParagraph(0, f.offset), f.paragraph) << f.offset;
  EXPECT_EQ(d.ParagraphLength(0, 6), 0);
  EXPECT_TRUE(d.GetParagraph(0, 6).Empty());
  Paragraph p = d.GetParagraph(0, 4);
  EXPECT_EQ(p.firstIndent, 3u);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.attrs[0], 0);
}

TEST(PlainText, LongRunsAreCutInto4096BytePieces) {
  std::string bytes;
  // The letters repeat every 26, so a byte lost or doubled at a cut shows in the first letter
  // after it: 4096 % 26 is 14, an "o". The last piece keeps 10000 - 8192 = 1808.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>('a' + i % 26);
  auto built = Build(bytes, 0, Latin());
  std::vector<std::u16string> texts = Texts(*built->document);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].size(), 4096u);
  EXPECT_EQ(texts[1].size(), 4096u);
  EXPECT_EQ(texts[2].size(), 1808u);
  EXPECT_EQ(texts[1][0], u'a' + 4096 % 26);  // the carried byte opens the next piece
  EXPECT_EQ(texts[2][0], u'a' + 8192 % 26);
}

TEST(PlainText, Utf8CutNeverTearsACharacter) {
  // 4095 ASCII bytes, then a two-byte letter across the 4096-byte cut.
  std::string bytes(4095, 'x');
  bytes += "\xD0\x96yz";
  auto built = Build(bytes, 0, FindCodePage(65001));
  std::vector<std::u16string> texts = Texts(*built->document);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::u16string(4095, u'x'));
  EXPECT_EQ(texts[1], u"\u0416yz");
}

TEST(PlainText, EmptyFileIsOneEmptyParagraph) {
  auto built = Build("", 0, Latin());
  EXPECT_EQ(built->document->ParagraphCount(0), 1);
  EXPECT_EQ(built->document->PartLength(0), 0);
  // Offset 0 is also the end of an empty part, so the answer is the count, 1, not paragraph 0.
  EXPECT_EQ(built->document->FindParagraph(0, 0), 1);
}

TEST(PlainText, DetectsTheEncodingWhenAutomatic) {
  auto built = Build("\xEF\xBB\xBFplain", 0, -1);
  EXPECT_EQ(built->document->Encoding(), FindCodePage(65001));
}

TEST(PlainText, ShortLinesBetweenEmptyLinesBecomeContents) {
  ContentsRecorder record;
  std::string long90(90, 'L');
  // Empty paragraphs are numbered too, so "Chapter Two" is 5 and "end" is 9. "end" is short and
  // follows an empty line, but has none after it and is left out.
  auto built = Build("Chapter One\n\nText of the chapter.\nMore text.\n\nChapter Two\n\n" + long90 + "\n\nend",
                     0, Latin(), &record);
  // Paragraph 0 opens the file; paragraph 5 stands between empty lines; the 90-character line does not count.
  EXPECT_EQ(record.headings, (std::vector<int32_t>{0, 5}));
}

TEST(Book, NormalisesParagraphsForLayout) {
  TempDir dir;
  std::unique_ptr<Book> book = OpenBook(dir.WriteFile16("ipa.txt", "a\xC3\xA6\xC9\x99z\n\nend"));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->Encoding(), -1);
  Paragraph p = book->GetParagraph(0, 0);
  ASSERT_EQ(p.length, 4u);
  EXPECT_EQ(p.attrs[1] & attr::kPhonetic, 0);  // U+00E6 is not IPA
  EXPECT_EQ(p.attrs[2] & attr::kPhonetic, attr::kPhonetic);  // U+0259 is
  // The document has length 0 here; the book gives out a single space instead, and its
  // ParagraphLength agrees.
  Paragraph empty = book->GetParagraph(0, 1);
  EXPECT_EQ(empty.length, 1u);
  EXPECT_EQ(empty.text[0], u' ');
  EXPECT_EQ(book->ParagraphLength(0, 1), 1);
  // Part -1 without a dictionary goes to the main document.
  EXPECT_EQ(book->ParagraphCount(-1), book->ParagraphCount(0));
  // Absolute offsets still use the document's lengths, where the empty paragraph counts 0:
  // paragraph 2 starts at 4, not 5.
  EXPECT_EQ(book->AbsoluteOffset(TextPosition(2, 1)), 4 + 1);
}

TEST(Book, SameFormatAndEncodingDoNotRebuild) {
  TempDir dir;
  std::unique_ptr<Book> book = OpenBook(dir.WriteFile16("a.txt", "one\ntwo\n"));
  ASSERT_TRUE(book);
  ASSERT_TRUE(book->BuildDocument(0, Latin(), nullptr));
  Document* first = book->MainDocument();
  EXPECT_TRUE(book->BuildDocument(0, Latin(), nullptr));
  EXPECT_EQ(book->MainDocument(), first);
  EXPECT_TRUE(book->BuildDocument(0, FindCodePage(1251), nullptr));
  EXPECT_NE(book->MainDocument(), first);
  EXPECT_EQ(book->Encoding(), FindCodePage(1251));
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

// The rule itself, walked character by character.
int32_t ReferenceCount(const std::u16string& text) {
  int32_t count = 0;
  bool pendingSpace = false;
  for (char16_t c : text) {
    if (c == 0xAD) continue;
    if (c < 0x21) {
      pendingSpace = count > 0;
    } else {
      count += 1 + pendingSpace;
      pendingSpace = false;
    }
  }
  return count;
}

TEST(PlainText, ShownLengthFollowsTheRuleOnRandomText) {
  // The counts take shortcuts; they must still give what the rule gives.
  const BuiltinTable* table = GetBuiltinTable(FindCodePage(1251));
  ASSERT_NE(table, nullptr);
  const uint8_t alphabet[] = {' ', '\t', '\r', 'a', 'b', 0xAD, 0xE0, 0x98, 0x01, ' '};
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    uint8_t bytes[24];
    uint32_t n = round % 24;
    for (uint32_t i = 0; i < n; ++i) {
      // Every third round has no soft hyphen, so that both ways of counting are exercised.
      do {
        // Bits 16 and up are used because the low bits of such a generator repeat after a few
        // steps. The fixed seed makes a failing round repeatable.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = alphabet[(seed >> 16) % sizeof alphabet];
      } while (round % 3 == 0 && bytes[i] == 0xAD);
    }
    std::u16string decoded;
    for (uint32_t i = 0; i < n; ++i) decoded += table->unicode[bytes[i]];
    const int32_t expected = ReferenceCount(decoded);
    ASSERT_EQ(PlainTextDocument::ShownLength(table->unicode, bytes, n), expected) << "round " << round;
    ASSERT_EQ(PlainTextDocument::ShownLength(decoded.data(), n), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace korvo
