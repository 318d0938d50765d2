// Books as real libraries hold them: each is shown as its well-formed twin would be.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "fiction_book/expat_heap.h"
#include "fiction_book/fiction_book_fixture.h"
#include "fiction_book/html_entities.h"
#include "fiction_book/markup_repair.h"
#include "platform/file.h"
#include "sources/buffered_stream.h"
#include "sources/byte_stream.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using testing::OpenFictionBook;
using testing::TempDir;

// What a reader sees of a book: every part's name and paragraphs, and the targets of each
// paragraph's links and pictures, with the characters each link covers.
std::vector<std::string> Shown(const testing::OpenedBook& book) {
  // Parts and paragraphs go into one flat list in document order, so a lost, added or split
  // paragraph makes the lists of two books differ.
  std::vector<std::string> shown;
  Document& d = *book.document;
  for (int32_t part = 0; part < d.PartCount(); ++part) {
    shown.push_back("part " + ToUtf8(d.PartName(part)));
    for (int32_t i = 0; i < d.ParagraphCount(part); ++i) {
      Paragraph p = d.GetParagraph(part, i);
      // The text is taken by its length, not up to a closing zero.
      std::string line = ToUtf8(std::u16string(p.text.Data(), p.length));
      for (uint32_t r = 0; r < p.refs.Count(); ++r) {
        const Reference& ref = p.refs[r];
        // A reference of 4 characters starting at 4 adds " 4+4 -> " and its target, so a link that
        // covers the wrong characters fails the comparison even when the paragraph's text is
        // right.
        line += " " + std::to_string(ref.start) + "+" + std::to_string(ref.length) + " -> " + ToUtf8(ref.target);
      }
      shown.push_back(line);
    }
  }
  return shown;
}

// The root's start tag stands apart from the rest so that a case can put another root in front of
// the same body.
const std::string kOpen =
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">";
// This holds a title, an inline tag, a picture, a link, a notes body and a binary, so that a
// defect in the root or the links has something to spoil. It closes the root itself: whatever is
// put before it must open exactly one element.
const std::string kBody =
    "<description><title-info><book-title>Tale</book-title></title-info></description>"
    "<body><section><title><p>One</p></title><p>First <emphasis>words</emphasis> here.</p>"
    "<image l:href=\"#pic\"/><p>See <a l:href=\"#n1\">note</a>.</p></section></body>"
    "<body name=\"notes\"><section id=\"n1\"><p>The note.</p></section></body>"
    "<binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>";
const std::string kWellFormed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kOpen + kBody;

// The same book with its root and links written another way.
std::string WithRoot(const std::string& open, const std::string& body = kBody) { return open + body; }
// The search goes on after the inserted text, so a replacement may contain what it replaces: "<"
// to "<fb:" ends after one pass instead of finding its own "<" again. The text searched for must
// not be empty.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// ASCII text as UTF-16LE, with the byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  // Each character is followed by a zero high byte, which is right for ASCII alone. The braces
  // make a string of two characters; parentheses would ask for a run of zeros as long as the
  // character's code.
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Every case here holds the same book, so one twin serves them all. The bytes are checked twice:
// the format must be recognised from a stream, and the book must then open without messages and
// show the same list.
TEST(WildBooks, ShownAsTheirWellFormedTwins) {
  const std::string fb = "http://www.gribuser.ru/xml/fictionbook/2.0";
  // This ends the root's start tag, so it comes last in the roots put together below.
  const std::string xlink = " xmlns:l=\"http://www.w3.org/1999/xlink\">";
  // The prefixed cases need two replacements: "<" to "<fb:" turns "</p>" into "<fb:/p>", and the
  // second one moves the slash back, giving "</fb:p>". In the case of the second href, the
  // undeclared one stands first and points elsewhere, so taking the first href found would show a
  // wrong target.
  struct Case {
    const char* defect;
    std::string bytes;
  } cases[] = {
      {"no declaration", WithRoot(kOpen)},
      {"no declaration, leading lines", "\n\n  \t" + WithRoot(kOpen)},
      {"only the byte-order mark", "\xEF\xBB\xBF" + WithRoot(kOpen)},
      {"a line before the declaration", "\n" + kWellFormed},
      {"white space before the declaration", "\r\n \t\n" + kWellFormed},
      {"the byte-order mark and a space before the declaration", "\xEF\xBB\xBF " + kWellFormed},
      {"UTF-16, a space and a line before the declaration", Utf16Le(" \n" + Replaced(kWellFormed, "utf-8", "UTF-16"))},
      {"namespace with a trailing slash", WithRoot("<FictionBook xmlns=\"" + fb + "/\"" + xlink)},
      {"namespace with https", WithRoot("<FictionBook xmlns=\"https://www.gribuser.ru/xml/fictionbook/2.0\"" + xlink)},
      {"namespace of version 2.1", WithRoot("<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.1\"" + xlink)},
      {"prefixed root",
       WithRoot("<fb:FictionBook xmlns:fb=\"" + fb + "\"" + xlink, Replaced(Replaced(kBody, "<", "<fb:"), "<fb:/", "</fb:"))},
      {"prefixed root, the prefix never declared",
       WithRoot("<fb:FictionBook" + xlink, Replaced(Replaced(kBody, "<", "<fb:"), "<fb:/", "</fb:"))},
      {"root prefix never declared, the rest without one", WithRoot("<fb:FictionBook" + xlink)},
      {"no namespace", WithRoot("<FictionBook" + xlink)},
      {"tags in capitals",
       WithRoot(kOpen, Replaced(Replaced(Replaced(Replaced(kBody, "p>", "P>"), "emphasis>", "EMPHASIS>"), "section",
                                         "Section"), "<image", "<IMAGE"))},
      {"misspelt XLink namespace",
       WithRoot("<FictionBook xmlns=\"" + fb + "\" xmlns:l=\"http://www.w3.org/1999/xlink/\">")},
      {"href without a namespace", Replaced(WithRoot("<FictionBook xmlns=\"" + fb + "\">"), "l:href", "href")},
      {"href prefix never declared", Replaced(WithRoot(kOpen), "l:href", "q:href")},
      {"a second href, its prefix never declared",
       Replaced(WithRoot(kOpen), "<a l:href=\"#n1\"", "<a q:href=\"#elsewhere\" l:href=\"#n1\"")},
      {"href prefix declared only on an element before its use",
       Replaced(Replaced(WithRoot(kOpen), "l:href", "q:href"), "<title>",
                "<title xmlns:q=\"http://www.w3.org/1999/xlink\">")},
  };
  auto twin = OpenFictionBook(kWellFormed);
  // A fatal check, because Shown reads the document without testing for null.
  ASSERT_TRUE(twin->document);
  const std::vector<std::string> expected = Shown(*twin);
  for (const Case& c : cases) {
    TempDir dir;
    // The stream takes over the open file. Locals are destroyed in reverse order, so the reader
    // and its file go before the temporary directory.
    auto file = std::make_unique<File>();
    ASSERT_TRUE(file->Open(dir.WriteFile16("book.fb2", c.bytes)));
    BufferedStream reader(std::make_unique<FileStream>(std::move(file)));
    EXPECT_EQ(SniffFormat(reader), kFormatXml) << c.defect;
    auto book = OpenFictionBook(c.bytes);
    // The first message is looked up only when there is one, since a book may fail to open without
    // any.
    ASSERT_TRUE(book->document) << c.defect << ": " << (book->messages.empty() ? "" : ToUtf8(book->messages[0]));
    // The mending is silent: a message fails the case even if the book is shown in full.
    EXPECT_TRUE(book->messages.empty()) << c.defect;
    EXPECT_EQ(Shown(*book), expected) << c.defect;
  }

  // Text that only looks like a book stays text.
  const char* texts[] = {"\n <?xm", "\n<p><?xml version=\"1.0\"?>", "FictionBook notes\n", "  <p>html</p>\n", "<FictionBooks>\n", "<a:b:FictionBook>\n",
                         "\xEF\xBB\xBF\x01\x02<FictionBook>"};
  // These come close to a book without being one: a declaration cut short or after another tag,
  // the name outside a tag, a longer name, two prefixes, control bytes before the root. A looser
  // search for "FictionBook" would take several of them.
  for (const char* text : texts) {
    TempDir dir;
    auto file = std::make_unique<File>();
    ASSERT_TRUE(file->Open(dir.WriteFile16("book.fb2", text)));
    BufferedStream reader(std::make_unique<FileStream>(std::move(file)));
    // The check asks only that the answer is not XML, whichever other format it is.
    EXPECT_NE(SniffFormat(reader), kFormatXml) << text;
  }
}

TEST(WildBooks, CutShortOrFollowedByGarbage) {
  // The head stops in the middle of "paragraph", inside an open emphasis, paragraph and body. A
  // case adds "graph" and its cut, and the twin closes the three elements and the root by hand.
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kOpen +
                           "<description></description><body><p>First.</p><p>Second <emphasis>para";
  // The first 20 characters are <binary id="pic" con, a start tag cut inside an attribute's name.
  // One case puts them after the whole picture, which must survive.
  const std::string picture = "<binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary>";
  // A twin per case, because what is left of a book depends on where it was cut. An unfinished
  // character or reference vanishes while the space before it stays: "graph &am" becomes "graph ".
  struct Case {
    const char* defect;
    std::string bytes;
    std::string twin;
  } cases[] = {
      {"garbage after the root", kWellFormed + "\n\x01garbage <p>not shown</p>", kWellFormed},
      {"a second root", kWellFormed + kOpen + "<body><p>x</p></body></FictionBook>", kWellFormed},
      {"cut in a tag", head + "graph</emphasis></p><p", head + "graph</emphasis></p></body></FictionBook>"},
      {"cut in an end tag", head + "graph</emph", head + "graph</emphasis></p></body></FictionBook>"},
      {"cut in a character", head + "graph \xD0", head + "graph </emphasis></p></body></FictionBook>"},
      {"cut in a reference", head + "graph &am", head + "graph </emphasis></p></body></FictionBook>"},
      {"cut in a reference, in a book that needs mending", head + "graph &mdash; &am",
       head + "graph \xE2\x80\x94 </emphasis></p></body></FictionBook>"},
      {"cut in a CDATA section", head + "graph <![CDATA[more",
       head + "graph <![CDATA[more]]></emphasis></p></body></FictionBook>"},
      {"cut after a whole picture", Replaced(kWellFormed, "</FictionBook>", picture.substr(0, 20)), kWellFormed},
      {"cut in a picture", Replaced(kWellFormed, "=</binary></FictionBook>", ""), Replaced(kWellFormed, picture, "")},
  };
  for (const Case& c : cases) {
    auto twin = OpenFictionBook(c.twin);
    ASSERT_TRUE(twin->document) << c.defect;
    auto book = OpenFictionBook(c.bytes);
    ASSERT_TRUE(book->document) << c.defect << ": " << (book->messages.empty() ? "" : ToUtf8(book->messages[0]));
    EXPECT_TRUE(book->messages.empty()) << c.defect;
    EXPECT_EQ(Shown(*book), Shown(*twin)) << c.defect;
    const auto& binaries = book->Fb()->Tables().binaries;
    const auto& twinBinaries = twin->Fb()->Tables().binaries;
    // Only whether there is a first binary with data is compared. The count is tested before the
    // element is read, so a book without binaries gives false; the cut picture must give the same
    // answer as a book with no picture at all.
    EXPECT_EQ(binaries.Count() > 0 && binaries[0].runCount > 0, twinBinaries.Count() > 0 && twinBinaries[0].runCount > 0)
        << c.defect;
  }
}

TEST(WildBooks, MarkupNotWellFormedIsMended) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kOpen + "<description></description><body>";
  // The closing paragraph and the picture follow each defect, so a case passes only if reading
  // picks up again after the mended place. The std::string in the middle is needed because two
  // literals cannot be added.
  const std::string tail = "<p>Last.</p></body>" +
                           std::string("<binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary>") +
                           "</FictionBook>";
  auto book = [&](const std::string& body) { return head + body + tail; };
  // Valid UTF-8 around a stray byte. The twins keep the sentence and show U+FFFD for the bad byte,
  // so one such byte must not turn the whole book over to a single-byte code page.
  const std::string kRussian = "Привет, мир! Это обычный русский текст, который написан в UTF-8.";
  // A few rules the twins set down. An end tag closes the elements opened inside its own, and a
  // later end tag with nothing to close is dropped. References to numbers that are not XML
  // characters vanish, while &#65; gives "A". A line break ends the paragraph and begins another
  // with the same inline tags and link, without the spaces around it; two in a row leave an empty
  // line between, and one at the paragraph's end adds nothing.
  struct Case {
    const char* defect;
    std::string bytes;
    std::string twin;
  } cases[] = {
      {"a raw ampersand", book("<p>Tom & Jerry &c.</p>"), book("<p>Tom &amp; Jerry &amp;c.</p>")},
      {"a raw ampersand in an attribute", book("<p><a l:href=\"#a&b\">x</a></p>"),
       book("<p><a l:href=\"#a&amp;b\">x</a></p>")},
      {"a raw less-than", book("<p>1 < 2</p>"), book("<p>1 &lt; 2</p>")},
      {"HTML entities", book("<p>a&nbsp;b &mdash; &laquo;c&raquo;&hellip; &copy; &amp;</p>"),
       book("<p>a\xC2\xA0" "b \xE2\x80\x94 \xC2\xAB" "c\xC2\xBB\xE2\x80\xA6 \xC2\xA9 &amp;</p>")},
      {"HTML5 entities, one of two characters",
       book("<p>&NotEqualTilde;&bigstar;&check; &fjlig;ord &CounterClockwiseContourIntegral; &AMP;</p>"),
       book("<p>\xE2\x89\x82\xCC\xB8\xE2\x98\x85\xE2\x9C\x93 fjord \xE2\x88\xB3 &amp;</p>")},
      {"an unknown entity", book("<p>x &bogus; y</p>"), book("<p>x &amp;bogus; y</p>")},
      {"bad character references", book("<p>a&#1;b&#xD800;c&#99999999;d&#65;</p>"), book("<p>abcdA</p>")},
      {"control characters and NULs", book(std::string("<p>a\x01" "b\x00" "c\x1F" "d</p>", 15)), book("<p>abcd</p>")},
      {"invalid UTF-8 in UTF-8 text", book("<p>a\xFF" "b\xC3(c " + kRussian + "</p>"),
       book("<p>a\xEF\xBF\xBD" "b\xEF\xBF\xBD(c " + kRussian + "</p>")},
      {"one invalid byte after UTF-8 text", book("<p>" + kRussian + " \xFF end</p>"),
       book("<p>" + kRussian + " \xEF\xBF\xBD end</p>")},
      {"mis-nested inline tags", book("<p><strong>a <emphasis>b</strong> c</emphasis></p>"),
       book("<p><strong>a <emphasis>b</emphasis></strong> c</p>")},
      {"an unclosed paragraph", book("<section><p>One<p>Two</section>"), book("<section><p>One<p>Two</p></p></section>")},
      {"an end tag closing nothing", book("<p>One</emphasis></p>"), book("<p>One</p>")},
      {"table cells", book("<section><table><tr><th>Name</th><td>Ann</td></tr><tr><td>Age</td></tr></table></section>"),
       book("<section><p>Name</p><p>Ann</p><p>Age</p></section>")},
      {"line breaks", book("<section><p>One<br/>two <br/> three<br/></p><p>Four</p></section>"),
       book("<section><p>One</p><p>two</p><p>three</p><p>Four</p></section>")},
      {"HTML line breaks", book("<section><p>One<br>two<BR>three</br></p><p>Four</p></section>"),
       book("<section><p>One</p><p>two</p><p>three</p><p>Four</p></section>")},
      {"a line break in a link", book("<section><p>See <a l:href=\"#n1\">one <br/> two</a></p></section>"),
       book("<section><p>See <a l:href=\"#n1\">one</a></p><p><a l:href=\"#n1\">two</a></p></section>")},
      {"two line breaks in a row", book("<section><p><emphasis>One<br/><br/>two</emphasis></p></section>"),
       book("<section><p><emphasis>One</emphasis></p><empty-line/><p><emphasis>two</emphasis></p></section>")},
      {"text directly in a section",
       book("<section><title>One</title>Loose <emphasis>words</emphasis> here<p>Kept</p>More<br/>lines"
            "<image l:href=\"#pic\"/></section>"),
       book("<section><title><p>One</p></title><p>Loose <emphasis>words</emphasis> here</p><p>Kept</p><p>More</p>"
            "<p>lines<image l:href=\"#pic\"/></p></section>")},
      {"text directly in a section, a link first",
       book("<section><p>Before</p><a l:href=\"#n1\">A note</a> first</section>"),
       book("<section><p>Before</p><p><a l:href=\"#n1\">A note</a> first</p></section>")},
      {"text directly in the body of a book that needs mending", book("Tom & Jerry<section><p>x</p></section>"),
       book("<p>Tom &amp; Jerry</p><section><p>x</p></section>")},
      {"a raw ampersand near the end", book("<p>Early</p>") + "<!-- & -->",
       book("<p>Early</p>") + "<!-- & -->"},
  };
  for (const Case& c : cases) {
    // The twin goes through the same opening code, so its failure is reported first and a mistake
    // in the table is not taken for a failure to mend.
    auto twin = OpenFictionBook(c.twin);
    ASSERT_TRUE(twin->document) << c.defect << ": " << (twin->messages.empty() ? "" : ToUtf8(twin->messages[0]));
    auto opened = OpenFictionBook(c.bytes);
    ASSERT_TRUE(opened->document) << c.defect << ": " << (opened->messages.empty() ? "" : ToUtf8(opened->messages[0]));
    EXPECT_TRUE(opened->messages.empty()) << c.defect;
    EXPECT_EQ(Shown(*opened), Shown(*twin)) << c.defect;
    const auto& binaries = opened->Fb()->Tables().binaries;
    // Every book built here ends with the one picture, so exactly one binary with data must be
    // left, whatever was mended before it.
    EXPECT_TRUE(binaries.Count() == 1 && binaries[0].runCount > 0) << c.defect;
  }

  // Garbage with a book's start is still refused, with the parser's message. (In a body, raw
  // "<" would be text of the body's own, and shown.)
  auto garbage = OpenFictionBook(head.substr(0, head.find("<body>")) + std::string(100000, '<') + "\x01\x02<</");
  // Either outcome passes: no document, or one whose first part has at most one paragraph. The
  // head was cut before its body tag, which keeps the garbage out of any body.
  EXPECT_FALSE(garbage->document && garbage->document->ParagraphCount(0) > 1);
  // Here the root's own start tag is broken, so there is nothing before the error to keep and a
  // message has to come out.
  auto noRoot = OpenFictionBook("<?xml version=\"1.0\"?>\n<FictionBook & >");
  EXPECT_FALSE(noRoot->document);
  EXPECT_FALSE(noRoot->messages.empty());
}

// The generated table must stay sorted for the binary search to find every name in it.
TEST(WildBooks, EveryHtmlEntityNameIsFound) {
  for (uint32_t i = 0; i < kHtmlEntityCount; ++i) {
    // An entry holds an offset into one block of zero-terminated names, not a pointer.
    const char* name = kHtmlEntityNames + kHtmlEntities[i].name;
    uint32_t characters[2] = {};
    // The result is the number of characters the entity stands for; a zero second character in the
    // table marks an entity of one.
    ASSERT_EQ(HtmlEntity(name, std::strlen(name), characters), kHtmlEntities[i].second ? 2 : 1) << name;
    EXPECT_EQ(characters[0], kHtmlEntities[i].first) << name;
  }
  uint32_t characters[2] = {};
  // A miss gives 0. The length is passed along, and the whole name must match: neither a name one
  // letter short nor one with a letter added is accepted.
  EXPECT_EQ(HtmlEntity("NotEqualTild", 12, characters), 0);
  EXPECT_EQ(HtmlEntity("nbspx", 5, characters), 0);
  EXPECT_EQ(HtmlEntity("nbsp", 4, characters), 1);
  EXPECT_EQ(characters[0], 0xA0u);
}

TEST(WildBooks, NoBodyShowsTheDescription) {
  const std::string description =
      "<description><title-info><author><first-name>Ann</first-name></author><book-title>Tale</book-title>"
      "<annotation><p>About the tale.</p></annotation></title-info></description>";
  // Everything before the description is the declaration and the root's start tag. The twin
  // differs from the book in its empty body alone.
  auto twin = OpenFictionBook(kWellFormed.substr(0, kWellFormed.find("<description>")) + description +
                              "<body></body></FictionBook>");
  auto book = OpenFictionBook(kWellFormed.substr(0, kWellFormed.find("<description>")) + description +
                              "</FictionBook>");
  ASSERT_TRUE(twin->document);
  ASSERT_TRUE(book->document);
  ASSERT_EQ(book->document->PartCount(), 1);
  // The twin's last part is the one to match: the book without a body has to show as its only part
  // what the twin shows there.
  const std::vector<std::u16string> shown = twin->Texts(twin->document->PartCount() - 1);
  EXPECT_EQ(book->Texts(0), shown);
  // Lengths are compared as well as texts, so the two parts must also agree in how they are
  // measured.
  EXPECT_EQ(book->document->PartLength(0), twin->document->PartLength(twin->document->PartCount() - 1));
}

// Text in a single-byte code page, through the code page's own table.
std::string Encoded(const std::u16string& text, uint32_t id) {
  // The table gives the character for each byte, and the loop below reads it backwards. For U+0410
  // in windows-1251 it stops at 0xC0.
  char16_t table[256];
  // A fatal check is not possible here: those return without a value, and this function returns a
  // string.
  EXPECT_TRUE(SingleByteTable(FindCodePage(id), table));
  std::string bytes;
  for (char16_t c : text) {
    int b = 0;
    while (b < 256 && table[b] != c) ++b;
    // A character the code page lacks leaves the search at 256 and fails the test, so a case
    // cannot quietly hold other text than its twin.
    EXPECT_LT(b, 256) << static_cast<int>(c);
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

TEST(WildBooks, OddEncodingDeclarations) {
  // The book is kept in UTF-16 so that the same text can be written out in UTF-8 or in any
  // single-byte page. The title is Cyrillic, which makes the contents depend on the encoding too.
  const std::u16string book =
      FromUtf8(kOpen) + u"<body><section><title><p>\u0413\u043B\u0430\u0432\u0430</p></title><p>" +
      FromUtf8("Привет, мир! Это обычный русский текст, который написан для проверки кодировки.") +
      u"</p></section></body></FictionBook>";
  // This stops after the opening quote; a case adds the name and the rest of the declaration.
  const std::u16string declaration = u"<?xml version=\"1.0\" encoding=\"";
  // The bytes outweigh the declared name: a UTF-8 mark wins over windows-1251 and ISO-8859-1, and
  // windows-1251 text under a utf-8 declaration, or under none, is still read as windows-1251. The
  // misspelt names must lead to the page they resemble.
  struct Case {
    const char* defect;
    std::string bytes;
    uint32_t page;  // the code page the book is then read in; 0 for UTF-8
  } cases[] = {
      {"utf8", ToUtf8(declaration + u"utf8\"?>" + book), 0},
      {"cp1251", Encoded(declaration + u"cp1251\"?>" + book, 1251), 1251},
      {"win-1251", Encoded(declaration + u"win-1251\"?>" + book, 1251), 1251},
      {"windows1251", Encoded(declaration + u"windows1251\"?>" + book, 1251), 1251},
      {"koi8r", Encoded(declaration + u"koi8r\"?>" + book, 20866), 20866},
      {"cp1251 after a line", Encoded(u"\n" + declaration + u"cp1251\"?>" + book, 1251), 1251},
      {"the UTF-8 mark under windows-1251", "\xEF\xBB\xBF" + ToUtf8(declaration + u"windows-1251\"?>" + book), 0},
      {"windows-1251 under utf-8", Encoded(declaration + u"utf-8\"?>" + book, 1251), 1251},
      {"windows-1251 taken for UTF-8", Encoded(book, 1251), 1251},
      {"the UTF-8 mark under ISO-8859-1", "\xEF\xBB\xBF" + ToUtf8(declaration + u"ISO-8859-1\"?>" + book), 0},
  };
  testing::ContentsLog twinContents;
  auto twin = OpenFictionBook(ToUtf8(declaration + u"utf-8\"?>" + book), -1, &twinContents);
  ASSERT_TRUE(twin->document);
  for (const Case& c : cases) {
    testing::ContentsLog contents;
    auto opened = OpenFictionBook(c.bytes, -1, &contents);
    // The contents are gathered while the book opens, so they are compared on their own: a title
    // could be decoded wrongly there and still be right in the text.
    EXPECT_EQ(contents.entries, twinContents.entries) << c.defect;
    ASSERT_TRUE(opened->document) << c.defect << ": " << (opened->messages.empty() ? "" : ToUtf8(opened->messages[0]));
    EXPECT_EQ(Shown(*opened), Shown(*twin)) << c.defect;
    // The document reports the code page's index, not its number, and -1 for UTF-8.
    EXPECT_EQ(opened->document->Encoding(), c.page ? FindCodePage(c.page) : -1) << c.defect;
  }
}

// A start tag of a great many namespace declarations has expat take many times the file in
// memory: past its budget the book ends there, keeping what came before, and a book with
// nothing before it gets the parser's message.
TEST(WildBooks, ExpatMemoryStaysWithinItsBudget) {
  // The budget is shared by the whole program. The old value is read before the constructor's body
  // changes it, and the destructor puts it back even when a fatal check leaves the test early.
  struct Budget {
    size_t saved = ExpatHeapScope::Budget();
    Budget() { ExpatHeapScope::Budget() = size_t(16) << 20; }
    ~Budget() { ExpatHeapScope::Budget() = saved; }
  } budget;
  std::string declarations;
  // The names differ, so each declaration is a new prefix to remember. Together they come to about
  // 2.2 million bytes, far below the budget of 16 MiB: it is the parser's memory that runs out,
  // not room for the text.
  for (int i = 0; i < 100000; ++i) declarations += " xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) + "\"";
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kOpen + "<body><section>";

  auto early = OpenFictionBook(head + "<p>Read before.</p><p" + declarations + ">Lost</p></section></body></FictionBook>");
  ASSERT_TRUE(early->document) << (early->messages.empty() ? "" : ToUtf8(early->messages[0]));
  // Running out of memory after some text was read is treated like a cut file, without a message.
  EXPECT_TRUE(early->messages.empty());
  auto cut = OpenFictionBook(head + "<p>Read before.</p>");  // the same book cut where the tag begins
  ASSERT_TRUE(cut->document);
  EXPECT_EQ(Shown(*early), Shown(*cut));

  // Now the root itself carries the declarations, so nothing was read before the budget ran out.
  auto none = OpenFictionBook("<?xml version=\"1.0\"?>\n<FictionBook" + declarations + "><body/></FictionBook>");
  EXPECT_FALSE(none->document);
  ASSERT_EQ(none->messages.size(), 1u);
  EXPECT_EQ(ToUtf8(none->messages[0]).rfind("XML parse error: out of memory at line 2", 0), 0u) << ToUtf8(none->messages[0]);

  // A book of the usual kind opens within the same budget.
  auto usual = OpenFictionBook(kWellFormed);
  // Opened after two books that ran out, so this also shows that what they used is not held
  // against a later one.
  ASSERT_TRUE(usual->document);
  EXPECT_TRUE(usual->messages.empty());
}

}  // namespace
}  // namespace korvo
