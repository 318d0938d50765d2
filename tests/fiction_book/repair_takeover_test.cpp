// A book the strict parse refuses is read on through the repair from where the strict parse
// stopped. What it shows must be what reading the whole book again through the repair shows:
// a declaration with an internal subset (here an empty one) makes the reader do the latter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiction_book/base64_reader.h"
#include "fiction_book/fiction_book_fixture.h"
#include "fiction_book/fiction_book_parser.h"
#include "platform/utf.h"

namespace korvo {
namespace {

using testing::OpenFictionBook;

// Every part's name and paragraphs with their attribute words and link targets, and the
// decoded bytes of every binary.
std::vector<std::string> Everything(const testing::OpenedBook& book) {
  // The strings come in reading order, the parts first and the binaries after them, so two books
  // can be compared item by item and the first difference tells where they diverge.
  std::vector<std::string> shown;
  Document& d = *book.document;
  for (int32_t part = 0; part < d.PartCount(); ++part) {
    shown.push_back("part " + ToUtf8(d.PartName(part)));
    for (int32_t i = 0; i < d.ParagraphCount(part); ++i) {
      Paragraph p = d.GetParagraph(part, i);
      std::string line = ToUtf8(std::u16string(p.text.Data(), p.length)) + " |";
      // There is one attribute word for each UTF-16 unit, so a style that begins or ends one
      // character off shows even where the text is the same.
      for (uint32_t k = 0; k < p.length; ++k) line += " " + std::to_string(p.attrs[k]);
      for (uint32_t r = 0; r < p.refs.Count(); ++r) line += " -> " + ToUtf8(p.refs[r].target);
      // The paragraph's start goes in as well: the same text at a shifted position would otherwise
      // compare equal.
      shown.push_back(line + " @" + std::to_string(d.ParagraphStart(part, i)));
    }
  }
  const FictionBookTables& t = book.Fb()->Tables();
  for (uint32_t b = 0; b < t.binaries.Count(); ++b) {
    Base64Reader reader(book.Fb(), t.binaries[b].firstRun, t.binaries[b].firstRun + t.binaries[b].runCount);
    std::string bytes;
    uint8_t chunk[256];
    // A call gives at most 256 bytes, so a longer binary takes several rounds, and 0 ends the
    // loop. Appending by a pair of pointers keeps NUL bytes, which a C string would stop at.
    for (uint32_t n; (n = reader.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, chunk + n);
    shown.push_back("binary " + ToUtf8(std::u16string(t.binaries[b].id)) + " " + bytes);
  }
  return shown;
}

std::string WithInternalSubset(const std::string& file) {
  // XML wants the DOCTYPE after the declaration and before the root, so `file` must hold a "?>".
  // Without one, npos + 2 wraps round to 1 and the DOCTYPE would land inside the first tag.
  const size_t end = file.find("?>") + 2;
  return file.substr(0, end) + "<!DOCTYPE FictionBook [ ]>" + file.substr(end);
}

// A book whose first 16384 bytes end 200 bytes after `tag`, followed by text with a raw "&".
std::string EndingBlockWith(const std::string& tag) {
  std::string book = "<?xml version=\"1.0\"?>\n" + std::string(testing::kFictionBookOpen) + "<body><section><p>";
  // The 4 is the length of "</p>". Filler, "</p>" and `tag` together bring the book to 16384 - 200
  // = 16184 bytes whatever the length of the opening. The opening and `tag` must fit in that, or
  // the unsigned count wraps.
  book += std::string(16384 - 200 - book.size() - 4 - tag.size(), 'x') + "</p>" + tag;
  // Of the 300 "y", 200 fill up the first 16384 bytes and 100 fall after them, so the "&" that
  // stops the strict parse comes in the next block, with the paragraph already begun in this one.
  return book + std::string(300, 'y') + " & " + std::string(300, 'z') + "</p></section></body></FictionBook>";
}

TEST(RepairTakeover, ShowsWhatReadingTheWholeBookAgainShows) {
  const std::string open =
      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">";
  const std::string description =
      "<description><title-info><book-title>Tale</book-title><annotation><p>About it.</p></annotation>"
      "</title-info></description>";
  std::string words;  // long enough to cross several pieces of a block
  // That makes 429 Cyrillic words of 12 bytes in UTF-8 and 2571 Latin ones of 5, 18003 bytes in
  // all, which is more than one piece of 16384.
  for (int i = 0; i < 3000; ++i) words += i % 7 == 0 ? "слово, " : "word ";
  const std::string binary = "<binary id=\"pic\" content-type=\"image/png\">SGVsbG8sIHdvcmxkIQ==</binary>";
  auto utf8 = [&](const std::string& body, const std::string& after = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + open + description + "<body>" + body + "</body>" +
           after + "</FictionBook>";
  };
  // The cases stop the strict parse in different surroundings: with inline tags open, after long
  // text, before the body, inside a binary or a stylesheet, next to CDATA, and in a single-byte
  // encoding. Each one begins with an XML declaration, which WithInternalSubset needs.
  struct Case {
    const char* defect;
    std::string bytes;
  } cases[] = {
      {"a raw ampersand inside emphasis", utf8("<section><p>One <emphasis>two & three</emphasis> four</p></section>")},
      {"a raw ampersand after long text",
       utf8("<section><p>" + words + "</p><p>" + words + " Tom & Jerry " + words + "</p></section>", binary)},
      {"a raw ampersand in a link with a namespace declared inside the body",
       utf8("<section xmlns:x=\"http://www.w3.org/1999/xlink\"><p>See <a x:href=\"#n1\" type=\"note\">note & "
            "more</a> after.</p></section>",
            "<body name=\"notes\"><section id=\"n1\"><p>The note.</p></section></body>")},
      {"mis-nested inline tags", utf8("<p>" + words + "<strong>a <emphasis>b</strong> c</emphasis> d</p>")},
      {"an unclosed paragraph", utf8("<section><p>One<p>Two " + words + "</section><section><p>Three</p></section>")},
      {"an HTML entity in the description",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + open +
           "<description><title-info><book-title>A&nbsp;tale</book-title></title-info></description><body><p>" +
           words + "</p></body></FictionBook>"},
      {"a control character inside a binary",
       utf8("<p>" + words + "</p>", "<binary id=\"pic\" content-type=\"image/png\">SGVsbG8s\x01IHdvcmxkIQ==</binary>")},
      {"a raw ampersand inside a stylesheet",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + open +
           "<stylesheet type=\"text/css\">.big { font-size: 2em } & .x {}</stylesheet>" + description +
           "<body><p><style name=\"big\">" + words + "</style></p></body></FictionBook>"},
      {"a raw ampersand inside CDATA's neighbour",
       utf8("<p><![CDATA[a < b]]> " + words + " & <![CDATA[c]]></p>")},
      {"an unknown entity in windows-1251",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + open + "<body><p>\xCF\xF0\xE8\xE2\xE5\xF2 " + words +
           " &mdash; \xEC\xE8\xF0</p></body></FictionBook>"},
      {"a raw ampersand under the namespace spelt with https",
       "<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"https://www.gribuser.ru/xml/fictionbook/2.1/\">"
       "<body><section><p>Fish & chips</p></section></body></FictionBook>"},
      {"a cut after an error", utf8("<p>One & two</p><p>Three " + words).substr(0, 9000)},
      {"a raw ampersand in a paragraph begun just before the end of a piece", EndingBlockWith("<p>")},
  };
  // The list copies the current sizes before the loop first assigns to them, so the first round
  // runs with the defaults. The 16384 of the second round matches the block EndingBlockWith is
  // built for.
  for (const FeedSizes sizes : {TheFeedSizes(), FeedSizes{16384, 0}}) {
    const FeedSizes saved = TheFeedSizes();
    TheFeedSizes() = sizes;
    for (const Case& c : cases) {
      const std::string label = std::string(c.defect) + ", pieces of " + std::to_string(sizes.piece);
      // This reading is the reference: the empty internal subset changes nothing in the text but
      // has the whole book read again through the repair.
      auto again = OpenFictionBook(WithInternalSubset(c.bytes));
      ASSERT_TRUE(again->document) << label;
      auto takenOver = OpenFictionBook(c.bytes);
      ASSERT_TRUE(takenOver->document) << label;
      EXPECT_TRUE(takenOver->messages.empty()) << label;
      const std::vector<std::string> a = Everything(*takenOver);
      const std::vector<std::string> b = Everything(*again);
      // k stops at the first unequal item or at the end of the shorter list. Only when it reaches
      // both ends are the lists equal, so a missing or an extra item at the end counts too.
      size_t k = 0;
      while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
      EXPECT_TRUE(k == a.size() && k == b.size())
          << label << ": first difference in item " << k << ": \"" << (k < a.size() ? a[k].substr(0, 300) : "")
          << "\" against \"" << (k < b.size() ? b[k].substr(0, 300) : "") << "\"";
    }
    TheFeedSizes() = saved;
  }
}

// The repair reads a book in a code page in that code page, whether it takes over or reads
// the book again: its letters are not taken for bytes that are no UTF-8.
TEST(RepairTakeover, ABookInACodePageIsMendedInIt) {
  const std::string open = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<FictionBook "
                           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><p>\xCF\xF0\xE8\xE2\xE5\xF2, ";
  const std::string close = " \xEC\xE8\xF0</p></body></FictionBook>";
  // The twin is well formed: &#8212; is the character that &mdash; names in HTML, and XML itself
  // predefines no such entity. The strict parse can read it to the end, which gives the text to
  // compare with.
  auto twin = OpenFictionBook(open + "Tom &amp; Jerry &#8212;" + close);
  ASSERT_TRUE(twin->document);
  EXPECT_EQ(twin->Text(0, 0), u"\u041F\u0440\u0438\u0432\u0435\u0442, Tom & Jerry \u2014 \u043C\u0438\u0440");
  // The first book has the repair take over in the middle, the second has it read everything
  // again. Both must decode the letters on either side of the error through windows-1251.
  for (const std::string& bytes : {open + "Tom & Jerry &mdash;" + close,
                                   WithInternalSubset(open + "Tom & Jerry &mdash;" + close)}) {
    auto mended = OpenFictionBook(bytes);
    ASSERT_TRUE(mended->document) << bytes;
    EXPECT_EQ(mended->Texts(), twin->Texts()) << bytes;
  }
}

}  // namespace
}  // namespace korvo
