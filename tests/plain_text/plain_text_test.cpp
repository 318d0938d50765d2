/*
 * Checks how plain text files become paragraphs: splitting in the four text formats, folding white
 * space, cutting long runs, decoding UTF-8 and UTF-16, and collecting headings. Build() writes the
 * bytes to a real file and opens a document over it, and Texts() fetches the paragraphs while
 * comparing their lengths with the ones the document announces. The Book tests go one layer up, to
 * format recognition, the changes made for layout and the reuse of a built document. The last test
 * holds the fast length counts against a simple reference.
 */
#include "plain_text/plain_text_document.h"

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
  // The record's one active method. A plain text heading is expected to cover one paragraph of
  // part 0 at level 1, so just the paragraph number is kept for comparison.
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

// The order matters on destruction, which runs from the bottom up: first the document, then the
// reader it points to with its open file, and last the directory that holds the file.
struct Built {
  TempDir dir;
  std::unique_ptr<BufferedStream> reader;
  std::unique_ptr<Document> document;
};

std::unique_ptr<Built> Build(const std::string& bytes, int32_t format, int32_t encoding,
                             BookRecord* record = nullptr) {
  auto built = std::make_unique<Built>();
  auto file = std::make_unique<File>();
  // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one.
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
    // The announced length has to equal that of the text actually fetched, since offsets into the
    // part are built from the lengths.
    EXPECT_EQ(static_cast<int32_t>(p.length), d.ParagraphLength(0, i));
  }
  return texts;
}

// Encodings are passed as the value FindCodePage returns, not as the code page number itself.
int32_t Latin() { return FindCodePage(1252); }

// In formats 0 and 2 each line end closes a paragraph, so a final line end leaves one more, empty
// paragraph. In the indented formats 1 and 3 a line end becomes a space, and an indented or an
// empty line starts the next paragraph without showing an empty one: " second\nand\n\nthird" gives
// "second and" and "third".
TEST(PlainText, ParagraphsInEachMode) {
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
  EXPECT_EQ(d.ParagraphStart(0, -1), 0);
  // A paragraph past the end starts at the part's length, 10 + 5 + 13 = 28, and a negative one at
  // 0.
  EXPECT_EQ(d.ParagraphStart(0, 99), 28);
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

// 10000 bytes without a line end make pieces of 4096, 4096 and 1808. The letters repeat every 26
// bytes, so a byte lost or doubled at a cut would show in the first letter of the next piece: 4096
// % 26 = 14 expects 'o', and 8192 % 26 = 2 expects 'c'.
TEST(PlainText, LongRunsAreCutInto4096BytePieces) {
  std::string bytes;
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
  // The letter's first byte is the 4096th of the run and its second the 4097th. The cut therefore
  // moves back to 4095, and the whole letter opens the second piece.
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
  // Offset 0 is already the end of an empty part, so the search gives the paragraph count, as it
  // does at the end of any longer part.
  EXPECT_EQ(built->document->FindParagraph(0, 0), 1);
}

TEST(PlainText, DetectsTheEncodingWhenAutomatic) {
  auto built = Build("\xEF\xBB\xBFplain", 0, -1);
  EXPECT_EQ(built->document->Encoding(), FindCodePage(65001));
}

// Writes the code units one by one, high byte first when big is set, so a character outside the
// basic plane comes out as its two surrogates. Appending single characters also keeps the zero
// bytes that Latin letters have in UTF-16. Without the mark, the byte order has to be told from
// the text.
std::string Utf16(const std::u16string& text, bool big, bool mark = true) {
  std::string out = !mark ? "" : big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(big ? c >> 8 : c & 0xFF);
    out += static_cast<char>(big ? c & 0xFF : c >> 8);
  }
  return out;
}

TEST(PlainText, ByteOrderMarksAreNotText) {
  const std::u16string text = u"\u041F\u0435\u0440\u0432\u0430\u044F line\r\n\r\n\u7B2C\u4E8C \U0001F600 end\n";
  const std::vector<std::u16string> paragraphs = {u"\u041F\u0435\u0440\u0432\u0430\u044F line", u"",
                                                  u"\u7B2C\u4E8C \U0001F600 end", u""};
  const int32_t utf8 = FindCodePage(65001);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t encoding;
    const char16_t* encodingName;
  } cases[] = {
      {"UTF-16 LE", Utf16(text, false), -1, u"UTF-16 LE"},
      {"UTF-16 BE", Utf16(text, true), -1, u"UTF-16 BE"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + ToUtf8(text), -1, u"UTF-8"},
      {"UTF-8 with its mark, chosen", "\xEF\xBB\xBF" + ToUtf8(text), utf8, u"UTF-8"},
  };
  for (const Case& c : cases) {
    auto built = Build(c.bytes, 0, c.encoding);
    ASSERT_TRUE(built->document) << c.name;
    EXPECT_EQ(Texts(*built->document), paragraphs) << c.name;
    // The mark adds nothing to the first paragraph, which has 6 + 1 + 4 = 11 units. In the third,
    // U+1F600 counts as two units, which makes 2 + 1 + 2 + 1 + 3 = 9.
    EXPECT_EQ(built->document->PartLength(0), 11 + 9) << c.name;
    EXPECT_EQ(built->document->EncodingName(), c.encodingName) << c.name;
  }
}

TEST(PlainText, Utf16ReadsLikeTheSameTextInUtf8) {
  // Many blocks of text, lines of every length (some past the 4096-byte cut), fetched in
  // an order that seeks back and forth through the decoded text.
  std::u16string text;
  const std::u16string words[] = {u"\u0441\u043B\u043E\u0432\u043E", u"word", u"\u7B2C\u4E8C", u"\u00E9t\u00E9",
                                  u"hy\u00ADphen", u"\t", u"  "};
  uint32_t seed = 5;
  for (int line = 0; line < 3000; ++line) {
    // A small generator with unsigned wraparound gives the same text on every run. The upper bits
    // are used because the low bits of such a generator repeat after a short period.
    seed = seed * 1103515245u + 12345u;
    // About one line in 97 gets 3000 words and runs well past the cut; the others have 0 to 39, so
    // empty lines occur too.
    const uint32_t length = (seed >> 16) % 97 == 0 ? 3000 : (seed >> 16) % 40;
    for (uint32_t w = 0; w < length; ++w) {
      seed = seed * 1103515245u + 12345u;
      text += words[(seed >> 16) % 7];
      text += u' ';
    }
    text += line % 13 == 0 ? u"\n\n" : u"\n";
  }
  auto reference = Build(ToUtf8(text), 0, FindCodePage(65001));
  Document& r = *reference->document;
  for (bool big : {false, true}) {
    auto built = Build(Utf16(text, big), 0, -1);
    Document& d = *built->document;
    // Equal counts also mean that long lines are cut at the same characters in both encodings,
    // although the files differ in size.
    ASSERT_EQ(d.ParagraphCount(0), r.ParagraphCount(0)) << big;
    EXPECT_EQ(d.PartLength(0), r.PartLength(0)) << big;
    // Walks backwards in steps of one to three paragraphs, so each fetch lies before the last one.
    // Texts() below then reads forwards from the start.
    for (int32_t i = d.ParagraphCount(0) - 1; i >= 0; i -= 1 + i % 3) {
      Paragraph p = d.GetParagraph(0, i);
      Paragraph q = r.GetParagraph(0, i);
      ASSERT_EQ(std::u16string(p.text.Data(), p.length), std::u16string(q.text.Data(), q.length)) << i;
      ASSERT_EQ(d.ParagraphStart(0, i), r.ParagraphStart(0, i)) << i;
    }
    EXPECT_EQ(Texts(d), Texts(r)) << big;
  }
}

TEST(Book, RecognisesTheFormatFromTheFirstBytes) {
  const std::u16string xml = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><FictionBook/>";
  std::u16string indented;
  for (int i = 0; i < 12; ++i) indented += u" \u0421\u0442\u0440\u043E\u043A\u0430 text\n";
  struct Case {
    const char* name;
    std::string bytes;
    int32_t format;
  } cases[] = {
      {"XML", "<?xml version=\"1.0\"?><FictionBook/>", kFormatXml},
      {"XML after the UTF-8 mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>", kFormatXml},
      {"XML in UTF-16 LE", Utf16(xml, false), kFormatXml},
      {"XML in UTF-16 BE", Utf16(xml, true), kFormatXml},
      {"XML in UTF-16 LE without a mark", Utf16(xml, false, false), kFormatXml},
      {"XML in UTF-16 BE without a mark", Utf16(xml, true, false), kFormatXml},
      {"a cut declaration is text", Utf16(u"<?xm", false), kFormatMacLinePerParagraph},
      {"text in UTF-16", Utf16(u"<xml>\nline\n", false), kFormatLinePerParagraph},
      {"indented text in UTF-16 LE", Utf16(indented, false), kFormatIndentedFirstLine},
      {"indented text in UTF-16 BE", Utf16(indented, true), kFormatIndentedFirstLine},
      {"old Mac text in UTF-16", Utf16(u"one\rtwo\r", true), kFormatMacLinePerParagraph},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto file = std::make_unique<File>();
    ASSERT_TRUE(file->Open(dir.WriteFile16("book", c.bytes)));
    BufferedStream reader(std::make_unique<FileStream>(std::move(file)));
    EXPECT_EQ(SniffFormat(reader), c.format) << c.name;
  }
}

// A heading is a short paragraph with an empty one on each side, and the start of the file stands
// in for the one before paragraph 0. "Text of the chapter." has text right after it, and "end" has
// no empty line behind it, so neither counts. The entries are there as soon as Build() returns,
// without a paragraph being fetched.
TEST(PlainText, ShortLinesBetweenEmptyLinesBecomeContents) {
  ContentsRecorder record;
  std::string long90(90, 'L');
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
  Paragraph empty = book->GetParagraph(0, 1);
  // The document itself gives this paragraph length 0. The book puts a single space in its place
  // and reports the length to match.
  EXPECT_EQ(empty.length, 1u);
  EXPECT_EQ(empty.text[0], u' ');
  EXPECT_EQ(book->ParagraphLength(0, 1), 1);
  // Part -1 without a dictionary goes to the main document.
  EXPECT_EQ(book->ParagraphCount(-1), book->ParagraphCount(0));
  // The substituted space does not count in absolute offsets: paragraph 0 adds 4, the empty one
  // adds nothing, and character 1 of paragraph 2 is at 5, not 6.
  EXPECT_EQ(book->AbsoluteOffset(TextPosition(2, 1)), 4 + 1);
}

// The unchanged address of the main document shows that the second request kept it. Changing the
// encoding alone, with the format still 0, is enough to build a new one.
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
  // The space stands twice to make runs of white space more frequent, and 0x01 counts as white
  // space because it is below 0x21. What the table makes of the high bytes does not matter, since
  // the reference counts the same decoded text.
  const uint8_t alphabet[] = {' ', '\t', '\r', 'a', 'b', 0xAD, 0xE0, 0x98, 0x01, ' '};
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    uint8_t bytes[24];
    // Lengths run from 0 to 23, so empty input is covered as well.
    uint32_t n = round % 24;
    for (uint32_t i = 0; i < n; ++i) {
      // Every third round has no soft hyphen, so that both ways of counting are exercised.
      do {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = alphabet[(seed >> 16) % sizeof alphabet];
      } while (round % 3 == 0 && bytes[i] == 0xAD);
    }
    std::u16string decoded;
    for (uint32_t i = 0; i < n; ++i) decoded += table->unicode[bytes[i]];
    const int32_t expected = ReferenceCount(decoded);
    // The count over raw bytes with a table and the count over decoded text are separate
    // overloads, and both must agree with the reference.
    ASSERT_EQ(PlainTextDocument::ShownLength(table->unicode, bytes, n), expected) << "round " << round;
    ASSERT_EQ(PlainTextDocument::ShownLength(decoded.data(), n), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace korvo
