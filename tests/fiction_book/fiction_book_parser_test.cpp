// The FictionBook parser, seen through the document it fills.
#include "fiction_book/fiction_book_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fiction_book/fiction_book_fixture.h"
#include "sources/load_progress.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using testing::FictionBook;
using testing::OpenFictionBook;
using testing::WithComment;
using testing::WithEntityDeclared;

// Both ways of reading text must give the same paragraphs, character for character.
void ExpectSameParagraphs(Document& a, Document& b, const std::string& label) {
  // A fatal failure here leaves only this helper: the calling test carries on, so Parse still
  // returns its result. The part and paragraph counts have to agree before the loops index both
  // documents with the same numbers.
  ASSERT_EQ(a.PartCount(), b.PartCount()) << label;
  for (int32_t part = 0; part < a.PartCount(); ++part) {
    ASSERT_EQ(a.ParagraphCount(part), b.ParagraphCount(part)) << label;
    for (int32_t i = 0; i < a.ParagraphCount(part); ++i) {
      Paragraph p = a.GetParagraph(part, i);
      Paragraph q = b.GetParagraph(part, i);
      const std::u16string x(p.text.Data(), p.length);
      const std::u16string y(q.text.Data(), q.length);
      // Counts the leading characters that agree in both code and attributes. The check below
      // passes only when k reaches both ends, so a length difference fails too: "abc" against "ab"
      // stops at 2, the end of one and not of the other. Since k never exceeds either size, the
      // excerpts in the message are in range: a difference at 50 shows characters 30 to 69.
      size_t k = 0;
      while (k < x.size() && k < y.size() && x[k] == y[k] && p.attrs[k] == q.attrs[k]) ++k;
      ASSERT_TRUE(k == x.size() && k == y.size())
          << label << ", paragraph " << i << " of part " << part << ": lengths " << x.size() << " and " << y.size()
          << ", first difference at " << k << ": \"" << ToUtf8(x.substr(k < 20 ? 0 : k - 20, 40)) << "\" against \""
          << ToUtf8(y.substr(k < 20 ? 0 : k - 20, 40)) << "\"";
      EXPECT_EQ(p.flags, q.flags) << label;
      EXPECT_EQ(p.refs.Count(), q.refs.Count()) << label;
      EXPECT_EQ(a.ParagraphStart(part, i), b.ParagraphStart(part, i)) << label;
    }
  }
}

// Expat given one block at a time, the last one short, as when a book is longer than the last
// piece: text is then cut where the pieces meet.
class PiecesOfABlock {
 public:
  // The initialiser copies the current sizes before the body overwrites them. TheFeedSizes() is
  // shared by every document opened in the process, so the object must exist before a test opens
  // its books.
  PiecesOfABlock() : saved_(TheFeedSizes()) { TheFeedSizes() = FeedSizes{16384, 0}; }
  // Runs on every way out of the test, a failed ASSERT included, so later tests get the earlier
  // sizes back.
  ~PiecesOfABlock() { TheFeedSizes() = saved_; }

 private:
  FeedSizes saved_;
};

// One book text opened twice, each time from its own temporary directory with its own reader.
// Either document may be null after a failed build.
struct Parsed {
  std::unique_ptr<testing::OpenedBook> book;
  std::unique_ptr<testing::OpenedBook> throughExpat;  // the same file read through the handler
};

// Opens the file both ways and compares them. It must be single-byte or UTF-8 text with an XML
// declaration, because the preludes go in after the first "?>". It must not have a DOCTYPE of its
// own, since the entity prelude adds one and XML allows only one. Failures to open are recorded
// without stopping, so a caller that goes on should look at the document first.
Parsed Parse(const std::string& file, const std::string& label = "") {
  Parsed parsed{OpenFictionBook(WithComment(file)), OpenFictionBook(WithEntityDeclared(file))};
  // The first 200 bytes name a small file well enough. Files that begin alike need a label.
  const std::string shown = label.empty() ? file.substr(0, 200) : label;
  EXPECT_TRUE(parsed.book->document) << shown;
  EXPECT_TRUE(parsed.throughExpat->document) << shown;
  if (parsed.book->document && parsed.throughExpat->document) {
    ExpectSameParagraphs(*parsed.book->document, *parsed.throughExpat->document, shown);
  }
  return parsed;
}

// White space inside one piece of text shrinks to a single space, and at a paragraph's ends it
// vanishes. Spaces in pieces of different formatting are each kept, so "a " and " b" give two. A
// section opens with an empty paragraph, which is where the u"" entries ahead of its text come
// from.
TEST(FictionBookParse, SpacesBetweenPiecesOfText) {
  struct Case {
    const char* body;
    std::vector<std::u16string> paragraphs;
  } cases[] = {
      {"<p>word <emphasis>more</emphasis></p>", {u"word more"}},
      {"<p>a <emphasis> b</emphasis></p>", {u"a  b"}},  // the two spaces meet across formatting
      {"<p>a<strong>b</strong>c</p>", {u"abc"}},
      {"<p> text </p>", {u"text"}},
      {"<p>A&#x42;C</p>", {u"ABC"}},
      {"<p>one\r\n   two\nthree</p>", {u"one two three"}},
      {"<p>x <emphasis>y</emphasis> z</p>", {u"x y z"}},
      // The line break between them is owed as a space of its own formatting.
      {"<p><emphasis>long word </emphasis>\n<emphasis>next</emphasis></p>", {u"long word  next"}},
      {"<p>Text. <sup>\n  <a l:href=\"#n\" type=\"note\">[1]</a>\n</sup></p>", {u"Text.  [1]"}},
      {"<p>a<unknown>b</unknown>c<!-- note -->d<?pi x?>e</p>", {u"abcde"}},
      {"<p>x</p><empty-line/><p>  </p><p>y</p>", {u"x", u"", u"", u"y"}},
      // Text outside paragraphs is shown as a paragraph, up to the next block.
      {"loose text<section>more <emphasis>loose</emphasis> <p>kept</p></section>",
       {u"loose text", u"", u"more loose", u"kept"}},
      {"<section>  \n <p>a</p>\n\t<p>b</p> </section>", {u"", u"a", u"b"}},
      {"<p>&lt;tag&gt; &amp; &quot;q&quot;</p>", {u"<tag> & \"q\""}},
      {"<p><![CDATA[a <b> & c]]> d</p>", {u"a <b> & c d"}},
      // A paragraph inside an open one ends it first; the rest goes on in a paragraph of its own.
      {"<p>a<p>b</p>c</p>", {u"a", u"b", u"c"}},
      {"<p><p>only</p></p>", {u"only"}},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(FictionBook(c.body));
    // Parse has already recorded the failure; skipping keeps the null document from being used and
    // lets the remaining cases run.
    if (!parsed.book->document) continue;
    EXPECT_EQ(parsed.book->Texts(), c.paragraphs) << c.body;
  }
}

// Looks at how text is stored, so it reads only the book whose text comes from the file's bytes.
// The comparison in Parse covers what paragraphs show, not how their runs are kept.
TEST(FictionBookParse, RunsOfAParagraph) {
  Parsed parsed = Parse(FictionBook("<p>A&#x42;C</p><p>The quick brown fox</p><p>abc</p>"));
  const FictionBookTables& t = parsed.book->Fb()->Tables();
  // "A", the reference, "C": three runs held in their records; then one run left in the file.
  ASSERT_GE(t.runs.Count(), 5u);
  // The reference splits the first paragraph: 0x42 is "B", a run of its own between two one-letter
  // runs.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(t.runs[i].attrWord & run::kInline) << i;
  // With neither flag set, the run's length counts bytes of the file, and so "The quick brown fox"
  // gives 19. In ASCII that is also its number of characters.
  EXPECT_FALSE(t.runs[3].attrWord & (run::kInline | run::kPooled));
  EXPECT_EQ(t.runs[3].length, 19u);  // bytes
  // Three letters in one run take the middle way: single letters were held in the record, and 19
  // bytes stayed in the file.
  EXPECT_TRUE(t.runs[4].attrWord & run::kPooled);
}

// The expected attributes are built from separate bit fields. A number shifted by 11 is a colour,
// while the unshifted 5 and 1 of the title and subtitle sit in the low bits, so 5 << 11 and 5 are
// different formatting.
TEST(FictionBookParse, FormattingStampedIntoRuns) {
  Parsed parsed = Parse(FictionBook(
      "<p>n <emphasis>e</emphasis> <strong>s</strong> <a l:href=\"#x\">l</a> <a l:href=\"#y\" type=\"note\">f</a></p>"
      "<title><p>T</p></title><cite><epigraph><p>deep</p></epigraph></cite><subtitle>S</subtitle>"));
  Paragraph p = parsed.book->document->GetParagraph(0, 0);
  // Fixes the indices used below: the letters stand at 0, 2, 4, 6 and 8, with a space between each
  // two.
  ASSERT_EQ(std::u16string(p.text.Data(), p.length), u"n e s l f");
  EXPECT_EQ(p.attrs[0], 0);
  EXPECT_EQ(p.attrs[2], 5 << 11);                  // emphasis: colour 5
  EXPECT_EQ(p.attrs[4], attr::kBold);              // strong
  // The shift binds tighter than the bitwise or, so this is the underline bit together with colour
  // 1, not a shifted sum.
  EXPECT_EQ(p.attrs[6], attr::kUnderline | 1 << 11);  // link
  EXPECT_EQ(p.attrs[8], attr::kUnderline | 2 << 11);  // note
  EXPECT_EQ(p.firstIndent, 3u);
  Paragraph title = parsed.book->document->GetParagraph(0, 1);
  EXPECT_EQ(title.flags, para::kCenter);
  EXPECT_EQ(title.attrs[0], 5 | attr::kBold);
  EXPECT_EQ(parsed.book->Text(0, 2), u"");  // the blank line after a title
  Paragraph deep = parsed.book->document->GetParagraph(0, 3);
  // The epigraph inside a cite is indented by 13, where a cite alone has 5, as
  // LineBreaksAndLooseText checks: the inner element's formatting builds on what surrounds it.
  EXPECT_EQ(deep.leftIndent, 13u);
  EXPECT_EQ(deep.rightIndent, 5u);
  EXPECT_EQ(deep.attrs[0], 1 << 11);
  EXPECT_EQ(parsed.book->document->GetParagraph(0, 4).attrs[0], 1 | attr::kBold);
}

// A line break goes on in a paragraph of the same formatting without the first line's indent;
// text outside paragraphs takes the formatting of the element it stands in, and ends before
// the next block, a title's contents entry included.
TEST(FictionBookParse, LineBreaksAndLooseText) {
  testing::ContentsLog log;
  const std::string file =
      FictionBook("<section><title>Loose title<br/>in two lines</title><p>One<br/><emphasis>two</emphasis></p>"
                  "<cite>Quoted</cite>after</section>");
  Parsed parsed = Parse(file);
  ASSERT_TRUE(parsed.book->document);
  Document& d = *parsed.book->document;
  // The title's two lines are paragraphs 1 and 2. The empty ones are the section's opening line
  // and the line after the title.
  ASSERT_EQ(parsed.book->Texts(), (std::vector<std::u16string>{u"", u"Loose title", u"in two lines", u"", u"One",
                                                               u"two", u"Quoted", u"after"}));
  EXPECT_EQ(d.GetParagraph(0, 1).flags, para::kCenter);
  EXPECT_EQ(d.GetParagraph(0, 2).attrs[0], 5 | attr::kBold);
  EXPECT_EQ(d.GetParagraph(0, 4).firstIndent, 3u);
  Paragraph two = d.GetParagraph(0, 5);
  // The break starts a new paragraph that drops the indent of 3 seen on "One", yet the emphasis
  // opened after it still applies.
  EXPECT_EQ(two.firstIndent, 0u);
  EXPECT_EQ(two.attrs[0], 5 << 11);
  EXPECT_EQ(d.GetParagraph(0, 6).leftIndent, 5u);
  // The cite's indent of 5 ends with the cite and does not pass to the text after it.
  EXPECT_EQ(d.GetParagraph(0, 7).leftIndent, 0u);
  // Parse gives no record, so the file is opened once more with the log. The expected entry reads:
  // from paragraph 1, two paragraphs long, in part 0, at level 1. The line break therefore makes
  // one entry of two lines, not two entries.
  auto logged = OpenFictionBook(file, -1, &log);
  EXPECT_EQ(log.entries, (std::vector<testing::ContentsLog::Entry>{{1, 2, 0, 1}}));
}

TEST(FictionBookParse, BookStylesheet) {
  // Built by hand because FictionBook() has no place for a stylesheet between the root and the
  // body.
  Parsed parsed = Parse(std::string("<?xml version=\"1.0\"?>") + testing::kFictionBookOpen +
                        "<stylesheet type=\"text/css\">hot bh3; wide L-4 c;</stylesheet>"
                        "<stylesheet type=\"text/plain\">cold i;</stylesheet><body>"
                        "<p>a <style name=\"hot\">b</style> <style name=\"cold\">c</style></p>"
                        "<style name=\"wide\"><p>w</p></style></body></FictionBook>");
  Paragraph p = parsed.book->document->GetParagraph(0, 0);
  ASSERT_EQ(std::u16string(p.text.Data(), p.length), u"a b c");
  // The definition "bh3" shows up as bold and colour 3. In "a b c" the styled letters stand at 2
  // and 4.
  EXPECT_EQ(p.attrs[2], attr::kBold | 3 << 11);
  EXPECT_EQ(p.attrs[4], 0);  // not a CSS stylesheet: no definitions
  Paragraph w = parsed.book->document->GetParagraph(0, 1);
  // The same style element works around whole paragraphs: "L-4" gives the left indent of 4 and "c"
  // the centring.
  EXPECT_EQ(w.leftIndent, 4u);
  EXPECT_EQ(w.flags, para::kCenter);
}

TEST(FictionBookParse, Description) {
  Parsed parsed = Parse(FictionBook(
      "<p>body</p>", "",
      "<title-info><genre>sf</genre><author>\n<first-name>Jane</first-name><last-name>Dou</last-name></author>"
      "<sequence name=\"Tests\" number=\"1\"/><annotation><p>About.</p></annotation></title-info>"));
  Document& d = *parsed.book->document;
  // The description stands first in the file but becomes the last part, after the body.
  ASSERT_EQ(d.PartCount(), 2);
  EXPECT_EQ(d.PartName(1), u"#Description");
  // Elements become lines of text with their attributes in brackets. "Jane" and "Dou" touch in the
  // markup, yet the line has a space between them. Paragraphs of the annotation stand on their
  // own, without the two leading no-break spaces.
  EXPECT_EQ(parsed.book->Texts(1),
            (std::vector<std::u16string>{u"title-info", u"\u00A0\u00A0genre: sf", u"\u00A0\u00A0author:  Jane Dou",
                                         u"\u00A0\u00A0sequence (name=Tests number=1): ", u"\u00A0\u00A0annotation",
                                         u"About."}));
  Paragraph heading = d.GetParagraph(1, 0);
  EXPECT_EQ(heading.attrs[0], attr::kBold);  // the keyword formatting
  Paragraph genre = d.GetParagraph(1, 1);
  // In this line the no-break spaces at 0 and 1 are plain, the name from 2 is bold, and the value
  // "sf" begins at 9, after the colon and the space, plain again.
  EXPECT_EQ(genre.attrs[0], 0);
  EXPECT_EQ(genre.attrs[2], attr::kBold);
  EXPECT_EQ(genre.attrs[9], 0);
  EXPECT_EQ(d.GetParagraph(1, 5).attrs[0], 4 << 11);  // inside the annotation
}

TEST(FictionBookParse, PartsOffsetsAndContents) {
  testing::ContentsLog log;
  const std::string file = FictionBook(
      "<title><p>Book</p></title>"
      "<section><title><p>One</p></title><p>first</p>"
      "<section><title><p>Deep</p><p>er</p></title><p>x</p></section></section>",
      "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>note text</p></section></body>");
  // Opened directly, as Parse passes no record and the log would stay empty.
  auto book = OpenFictionBook(file, -1, &log);
  ASSERT_TRUE(book->document);
  Document& d = *book->document;
  ASSERT_EQ(d.PartCount(), 3);
  EXPECT_EQ(d.PartName(0), u"Main");
  EXPECT_EQ(d.PartName(1), u"notes");
  EXPECT_EQ(d.PartName(2), u"#Description");
  // A part number past the last gives an empty name.
  EXPECT_EQ(d.PartName(3), u"");
  EXPECT_EQ(book->Texts(0), (std::vector<std::u16string>{u"Book", u"", u"", u"One", u"", u"first", u"", u"Deep", u"er",
                                                         u"", u"x"}));
  EXPECT_EQ(book->Texts(1), (std::vector<std::u16string>{u"", u"1", u"", u"note text"}));
  EXPECT_EQ(d.ParagraphStart(1, 0), 0);  // offsets start again in every part
  // The notes are an empty line, "1", another empty line and "note text". Only the "1" counts
  // before the last, so it starts at 1, and the part is 1 + 9 = 10 long. Empty paragraphs share
  // their start with the paragraph after them.
  EXPECT_EQ(d.ParagraphStart(1, 3), 1);
  EXPECT_EQ(d.PartLength(1), 10);
  // One past the last paragraph is a valid argument and gives the end of the part.
  EXPECT_EQ(d.ParagraphStart(1, d.ParagraphCount(1)), d.PartLength(1));
  EXPECT_EQ(d.ParagraphCount(2), 0);  // an empty description
  // The body's own title makes no entry; sections give their depth.
  EXPECT_EQ(log.entries, (std::vector<testing::ContentsLog::Entry>{{3, 1, 0, 1}, {7, 2, 0, 2}, {1, 1, 1, 1}}));
  TextPosition at;
  ASSERT_TRUE(d.FindAnchor(u"n1", &at));
  // The search names no part, so the part comes back with the position: the anchor is in part 1,
  // at paragraph 1.
  EXPECT_EQ(at, TextPosition(1, 0, 1));  // after the blank line a section begins with
  EXPECT_FALSE(d.FindAnchor(u"n2", &at));

  // A rebuild gets no record and adds nothing.
  auto again = OpenFictionBook(file);
  EXPECT_TRUE(again->document);
}

TEST(FictionBookParse, PicturesAndLinks) {
  Parsed parsed = Parse(FictionBook(
      "<p>before</p><image l:href=\"#cover\"/><image l:href=\"cover\"/>"
      "<p>x<image l:href=\"#a\"/><a l:href=\"#t\">link</a> <image l:href=\"#b\"/></p>"));
  Document& d = *parsed.book->document;
  // The second image has no "#" before its name and makes no paragraph, leaving the text before,
  // one picture and the text after.
  ASSERT_EQ(d.ParagraphCount(0), 3);
  Paragraph picture = d.GetParagraph(0, 1);
  EXPECT_EQ(picture.length, 32u);
  EXPECT_EQ(picture.flags & para::kPicture, para::kPicture);
  ASSERT_EQ(picture.refs.Count(), 1u);
  EXPECT_EQ(picture.refs[0].start, 0);
  EXPECT_EQ(picture.refs[0].length, 32);
  // A picture's target loses its "#", while a link's target, below, keeps it.
  EXPECT_EQ(std::u16string(picture.refs[0].target), u"cover");
  // A picture paragraph takes its full 32 characters in the part's offsets, added here to the 6 of
  // "before".
  EXPECT_EQ(d.ParagraphStart(0, 2), 6 + 32);

  Paragraph p = d.GetParagraph(0, 2);
  ASSERT_EQ(p.length, 8u);  // x, picture, "link", space, picture
  ASSERT_EQ(p.refs.Count(), 3u);
  // Links precede pictures in refs whatever their order in the text: picture "a" comes before the
  // link, yet has index 1.
  EXPECT_EQ(std::u16string(p.refs[0].target), u"#t");  // the link first
  EXPECT_EQ(p.refs[0].start, 2);
  EXPECT_EQ(p.refs[0].length, 4);
  EXPECT_EQ(std::u16string(p.refs[1].target), u"a");
  EXPECT_EQ(std::u16string(p.refs[2].target), u"b");
  // The character codes 1 and 2 mean refs[1] and refs[2] only because the picture attribute is set
  // at those places. Without it the same value is an ordinary character.
  EXPECT_EQ(p.text[1], 1);  // picture characters are indices into refs
  EXPECT_EQ(p.text[7], 2);
  EXPECT_TRUE(p.attrs[1] & attr::kPicture);
  EXPECT_TRUE(p.attrs[7] & attr::kPicture);
  EXPECT_FALSE(p.attrs[2] & attr::kPicture);
  EXPECT_EQ(p.text[6], u' ');
}

// A paragraph as text, each picture character shown as [its target]; a picture character must
// name one of the paragraph's references.
std::u16string WithPictures(const Paragraph& p) {
  std::u16string shown;
  for (uint32_t i = 0; i < p.length; ++i) {
    if (!(p.attrs[i] & attr::kPicture)) {
      shown += p.text[i];
    } else if (p.text[i] < p.refs.Count()) {
      // The bound is checked first, so a bad index shows as [?] in the failed comparison instead
      // of reading past refs. The paragraph of the test above would come out as x[a]link [b].
      shown += u"[" + std::u16string(p.refs[p.text[i]].target) + u"]";
    } else {
      shown += u"[?]";
    }
  }
  return shown;
}

// Around a picture the spaces of neighbouring pieces join: "Word " followed by a link that begins
// with a space gives one space, where two pieces of formatted text would keep both. No space
// appears where the markup has none.
TEST(FictionBookParse, SpacesAroundInlinePictures) {
  struct Case {
    const char* body;
    const char16_t* shown;
  } cases[] = {
      {"<p>Word <image l:href=\"#r\"/> end</p>", u"Word [r] end"},
      {"<p><strong>Word</strong> <image l:href=\"#r\"/> end</p>", u"Word [r] end"},
      {"<p>Word<a l:href=\"#x\"> <image l:href=\"#r\"/></a> end</p>", u"Word [r] end"},
      {"<p>Word <a l:href=\"#x\"> <image l:href=\"#r\"/></a> end</p>", u"Word [r] end"},
      {"<p>a <image l:href=\"#r\"/> <image l:href=\"#s\"/> b</p>", u"a [r] [s] b"},
      {"<p>a<image l:href=\"#r\"/><image l:href=\"#s\"/>b</p>", u"a[r][s]b"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(FictionBook(c.body));
    if (!parsed.book->document) continue;
    Paragraph p = parsed.book->document->GetParagraph(0, 0);
    EXPECT_EQ(ToUtf8(WithPictures(p)), ToUtf8(c.shown)) << c.body;
    // A space is plain text in the formatting of the words around it.
    for (uint32_t i = 0; i < p.length; ++i) {
      // A space with the picture attribute would be taken as index 32 into refs.
      if (p.text[i] == u' ') {
        EXPECT_EQ(p.attrs[i] & attr::kPicture, 0) << c.body << " at " << i;
      }
    }
  }
}

TEST(FictionBookParse, EntitiesOfTheBook) {
  // Not run through Parse, which would add a second DOCTYPE. Entity text is not in the file where
  // it is used, and two uses side by side join without a space: "ab" twice gives "abab".
  auto book = OpenFictionBook(
      "<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY who \"the whole wide world\"><!ENTITY s \"ab\">]>" +
      std::string(testing::kFictionBookOpen) + "<body><p>Hello &who;! &s;&s;</p></body></FictionBook>");
  ASSERT_TRUE(book->document);
  EXPECT_EQ(book->Texts(), std::vector<std::u16string>{u"Hello the whole wide world! abab"});
}

TEST(FictionBookParse, LongParagraphsAreCutAtTheRunLimit) {
  std::string body = "<p>";
  std::u16string expected;
  // Formatting changes every two characters, so the 1500 pieces need 1500 runs. That is more than
  // the 1023 one record holds and less than twice as many, hence two paragraphs.
  for (int i = 0; i < 1500; ++i) {
    body += i % 2 ? "<emphasis>ab</emphasis>" : "cd";
    expected += i % 2 ? u"ab" : u"cd";
  }
  Parsed parsed = Parse(FictionBook(body + "</p>"));
  std::u16string joined;
  const FictionBookTables& t = parsed.book->Fb()->Tables();
  ASSERT_EQ(parsed.book->document->ParagraphCount(0), 2);
  // Joined with nothing between them, so a character lost, doubled or added at the cut would show.
  for (const std::u16string& text : parsed.book->Texts()) joined += text;
  EXPECT_EQ(joined, expected);
  EXPECT_LE(t.paragraphs[1].RunCount(), ParagraphRecord::kMaxCount);
}

std::string Encode1251(const std::u16string& text);
std::string Utf16(const std::u16string& text, bool little);

// Random books: text, white space of every kind, references, formatting, CDATA, comments and
// paragraphs long enough to cross the blocks the file is read in. Reading text between markup
// and reading it through expat must agree on every one of them, in every encoding.
std::u16string RandomBody(std::mt19937& random) {
  static const char16_t* const kPieces[] = {
      u"word", u"\u0441\u043B\u043E\u0432\u043E", u" ", u"  ", u"\n", u"\r\n", u"\r", u"\t", u"&amp;", u"&#x20;",
      u"&#10;", u"&#x416;", u"a", u"ab", u"abc", u"abcd", u"abcde", u"\u00AD", u"<emphasis>", u"</emphasis>",
      u"<strong>", u"</strong>", u"<![CDATA[ x < y ]]>", u"<!-- c -->", u"<a l:href=\"#n\">", u"</a>",
      u"<image l:href=\"#i\"/>", u"\U0001F600"};
  // 10000 bytes in UTF-8 and UTF-16, so two of them are longer than a 16384-byte block; in
  // windows-1251 each takes 5000. The letter lies in the range Encode1251 maps.
  const std::u16string longWord(5000, u'\u0436');
  std::u16string body;
  for (int p = 0; p < 20; ++p) {
    body += u"<p>";
    std::vector<std::u16string> open;  // names of the elements open, innermost last
    // Runs stay below the 1023 a paragraph record holds (past them the two ways would cut a
    // paragraph at different places); long words make paragraphs cross the file's blocks.
    const int pieces = random() % 5 == 0 ? 400 : static_cast<int>(random() % 40);
    for (int i = 0; i < pieces; ++i) {
      std::u16string piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
      // Done before the markup is examined: a tag replaced by the long word must not be entered in
      // the stack or taken off it.
      if (random() % 97 == 0) piece = longWord;
      // Keep the markup balanced: a start tag opens, an end tag closes only the innermost.
      if (piece.rfind(u"</", 0) == 0) {
        // Takes off "</" and ">": "</strong>" has 9 characters, and the 6 from index 2 are
        // "strong".
        const std::u16string name = piece.substr(2, piece.size() - 3);
        if (open.empty() || open.back() != name) {
          piece = u"x";
        } else {
          open.pop_back();
        }
      } else if (piece[0] == u'<' && piece[1] != u'!' && piece.back() == u'>' && piece[piece.size() - 2] != u'/') {
        // The name ends at the first space or bracket: a link's start tag gives "a", and
        // "<emphasis>" gives the 8 letters after the bracket. Comments, CDATA and the self-closing
        // image do not get here, as they leave nothing open.
        const size_t end = piece.find_first_of(u" >");
        open.push_back(piece.substr(1, end - 1));
      }
      body += piece;
    }
    // Closes what is still open, innermost first, so the paragraph is well-formed and the next one
    // starts with nothing open.
    for (; !open.empty(); open.pop_back()) body += u"</" + open.back() + u">";
    body += u"</p>\n";
  }
  return body;
}

TEST(FictionBookParse, BothWaysOfReadingTextAgree) {
  PiecesOfABlock pieces;
  // A fixed seed, with the generator's output reduced by remainders alone, gives the same books on
  // every run, so a failing round can be repeated.
  std::mt19937 random(2026);
  const std::u16string root = FromUtf8(testing::kFictionBookOpen);
  const std::u16string declared = FromUtf8(testing::kEntityDeclared);
  const std::u16string comment = FromUtf8(testing::kSameLengthComment);
  for (int round = 0; round < 12; ++round) {
    const std::u16string content = root + u"<body>" + RandomBody(random) + u"</body></FictionBook>";
    // Twelve rounds give four books each to UTF-8, little-endian UTF-16 and windows-1251.
    const int kind = round % 3;
    auto encode = [&](const std::u16string& declaration, const std::u16string& rest) {
      if (kind == 0) return ToUtf8(declaration + rest);
      if (kind == 1) return Utf16(declaration + rest, true);
      std::u16string cyrillic = declaration + rest;
      for (char16_t& c : cyrillic) {
        // Values up to 0xFF pass as they are, the soft hyphen among them. An emoji is two UTF-16
        // units and becomes two question marks. Both books are changed alike, so the comparison
        // still holds.
        if (c > 0xFF && (c < 0x410 || c > 0x44F)) c = u'?';  // what windows-1251 cannot hold
      }
      return Encode1251(cyrillic);
    };
    const std::u16string declaration = kind == 2 ? u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                                 : kind == 1 ? u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                                             : u"<?xml version=\"1.0\"?>";
    auto book = OpenFictionBook(encode(declaration, comment + content));
    auto throughExpat = OpenFictionBook(encode(declaration, declared + content));
    ASSERT_TRUE(book->document) << round;
    ASSERT_TRUE(throughExpat->document) << round;
    ExpectSameParagraphs(*book->document, *throughExpat->document, "round " + std::to_string(round));
  }
}

TEST(FictionBookParse, TextCutWhereTheFileBlocksMeet) {
  PiecesOfABlock pieces;
  // Each of these begins a few bytes before the end of the first 16384-byte block.
  const std::string tricky[] = {"\r\n", "\xD0\x96\xD0\x96", "\xF0\x9F\x98\x80", "&amp;", "&#x416;",
                                "<![CDATA[a]]b]]>", "\xC2\xAD", " \n ", "</emphasis>"};
  const std::string head = "<?xml version=\"1.0\"?>" + std::string(testing::kFictionBookOpen) + "<body><p><emphasis>";
  for (const std::string& piece : tricky) {
    // Moves the piece across the block's end byte by byte: at 0 it starts right behind the end, at
    // its full size it finishes right before it. With "&amp;" and 2, "&a" closes the first block
    // and "mp;" opens the next.
    for (size_t before = 0; before <= piece.size(); ++before) {
      std::string file = head;
      // Parse() puts a prelude after the declaration: the block's end moves by as much.
      file += std::string(16384 - before - file.size() - (sizeof testing::kSameLengthComment - 1), 'x');
      file += piece + " tail</p><p>next</p></body></FictionBook>";
      // The emphasis has to be closed exactly once. The last piece does that itself; after the
      // others the end tag goes in ahead of the tail.
      if (piece != "</emphasis>") file.insert(file.find(" tail</p>"), "</emphasis>");
      const std::string label = "\"" + piece + "\" from " + std::to_string(before) + " before the block's end";
      Parsed parsed = Parse(file, label);
      if (!parsed.book->document) continue;
      // Shows that reading recovers after the cut. The text around the cut is checked by Parse,
      // which compares the two ways.
      EXPECT_EQ(parsed.book->Texts().back(), u"next") << label;
    }
  }
}

class ProgressLog : public LoadProgress {
 public:
  void Start(uint32_t total) override { this->total = total; }
  void Progress(uint32_t position) override {
    // Positions may repeat but must not go back.
    EXPECT_GE(position, last);
    last = position;
    ++calls;
  }
  uint32_t total = 0;
  uint32_t last = 0;
  int calls = 0;
};

TEST(FictionBookParse, ProgressAtEveryEndTag) {
  const std::string file = FictionBook("<p>a</p><p>b</p>");
  testing::TempDir dir;
  auto f = std::make_unique<File>();
  ASSERT_TRUE(f->Open(dir.WriteFile16("b.fb2", file)));
  // The document is given only a pointer to the reader. Declared later, it is destroyed first.
  BufferedStream reader(std::make_unique<FileStream>(std::move(f)));
  ProgressLog progress;
  auto document = CreateDocument(&progress, &reader, kFormatXml, -1, nullptr);
  ASSERT_TRUE(document);
  EXPECT_EQ(progress.total, file.size());
  EXPECT_EQ(progress.calls, 5);  // description, two paragraphs, body, root
  // The root's end tag is 14 bytes long and closes the file, so the last report has to come from
  // that tag.
  EXPECT_GT(progress.last, file.size() - 20);
}

// Cyrillic letters in windows-1251, the rest (Latin-1 included) as the byte of its code.
std::string Encode1251(const std::u16string& text) {
  std::string out;
  // The letters from 0x410 to 0x44F land on 0xC0 to 0xFF: U+041F becomes 0xCF. Other characters
  // are cut to their low byte, so callers must pass none above 0xFF.
  for (char16_t c : text) out += static_cast<char>(c >= 0x410 && c <= 0x44F ? c - 0x410 + 0xC0 : c);
  return out;
}

std::string Utf16(const std::u16string& text, bool little) {
  // The declared name "UTF-16" does not tell the byte order; this mark does. U+0416 is then
  // written 16 04 in little-endian order and 04 16 in big-endian.
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    out += static_cast<char>(little ? c & 0xFF : c >> 8);
    out += static_cast<char>(little ? c >> 8 : c & 0xFF);
  }
  return out;
}

TEST(FictionBookParse, Encodings) {
  const std::u16string body =
      u"<body><p>\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 &amp; "
      u"<emphasis>\u0434\u0440\u0443\u0437\u044C\u044F</emphasis></p></body></FictionBook>";
  const std::u16string root = FromUtf8(testing::kFictionBookOpen);
  const std::u16string shown =
      u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 & \u0434\u0440\u0443\u0437\u044C\u044F";
  // The document reports its encoding as this index, not as the number 1251. UTF-8, UTF-16 and
  // ISO-8859-1 are all expected to report -1.
  const int cp1251 = FindCodePage(1251);
  auto utf8 = [](const std::u16string& s) { return ToUtf8(s); };
  auto le = [](const std::u16string& s) { return Utf16(s, true); };
  auto be = [](const std::u16string& s) { return Utf16(s, false); };
  struct Case {
    const char* label;
    std::function<std::string(const std::u16string&)> encode;
    const char16_t* declaration;
    std::u16string content;
    // With -1 the file's own declaration decides. The forced case declares no encoding, and its
    // bytes are not valid UTF-8, so it can open only if the forced page is used.
    int32_t forced;
    int32_t reported;  // the document's encoding afterwards
    std::u16string text;
  } cases[] = {
      {"UTF-8", utf8, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", root + body, -1, -1, shown},
      {"UTF-16LE", le, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", root + body, -1, -1, shown},
      {"UTF-16BE", be, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", root + body, -1, -1, shown},
      {"windows-1251", Encode1251, u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", root + body, -1, cp1251,
       shown},
      {"forced windows-1251", Encode1251, u"<?xml version=\"1.0\"?>", root + body, cp1251, cp1251, shown},
      {"ISO-8859-1", Encode1251, u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
       root + u"<body><p>Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e</p></body></FictionBook>", -1, -1,
       u"Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e"},
  };
  for (const Case& c : cases) {
    // The preludes are put in before encoding, since the fixture's helpers look for "?>" as two
    // adjacent bytes and would miss it in UTF-16.
    const std::u16string declared = FromUtf8(testing::kEntityDeclared);
    auto book = OpenFictionBook(c.encode(c.declaration + FromUtf8(testing::kSameLengthComment) + c.content), c.forced);
    auto throughExpat = OpenFictionBook(c.encode(c.declaration + declared + c.content), c.forced);
    ASSERT_TRUE(book->document) << c.label;
    ASSERT_TRUE(throughExpat->document) << c.label;
    EXPECT_EQ(book->Texts(), std::vector<std::u16string>{c.text}) << c.label;
    EXPECT_EQ(book->document->Encoding(), c.reported) << c.label;
    ExpectSameParagraphs(*book->document, *throughExpat->document, c.label);
  }
}

TEST(FictionBookParse, FilesThatDoNotOpen) {
  const std::string root = testing::kFictionBookOpen;
  std::string deep = "<?xml version=\"1.0\"?>" + root + "<body>";
  // The element refused is the one ten thousand deep: the root, the body and 9998 sections are open.
  const std::u16string deepMessage =
      u"XML parse error: elements nested too deeply at line 1, column " + FromUtf8(std::to_string(deep.size() + 9998 * 9 + 1));
  // Far more sections than the limit; the expected column shows that parsing stops at the first
  // one too deep.
  for (int i = 0; i < 1000000; ++i) deep += "<section>";
  struct Case {
    const char* label;
    std::string bytes;
    // A null message marks a file that must open. In the others the columns count from 1: in
    // "<body><p a=1>" the unquoted value is the 12th character, an encoding's name begins at 31,
    // and a tag cut off by the end of the file is reported where it starts, at 104.
    const char16_t* message;
  } cases[] = {
      {"not well-formed", "<?xml version=\"1.0\"?>\n" + root + "\n<body><p a=1>x</p>",
       u"XML parse error: not well-formed (invalid token) at line 3, column 12"},
      {"not well-formed, lines before the declaration", "\n\n<?xml version=\"1.0\"?>\n" + root + "\n<body><p a=1>x</p>",
       u"XML parse error: not well-formed (invalid token) at line 5, column 12"},
      {"error at a line's start", "<?xml version=\"1.0\"?>\n" + root + "\n\x01</FictionBook>",
       u"XML parse error: not well-formed (invalid token) at line 3, column 1"},
      {"another namespace",
       "<?xml version=\"1.0\"?><FictionBook xmlns=\"http://example.com/book\"><body><p>x</p></body></FictionBook>",
       u"Not a FictionBook2 document"},
      {"another root", "<?xml version=\"1.0\"?><Book xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"/>",
       u"Not a FictionBook2 document"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?>" + root + "</FictionBook>",
       u"XML parse error: unknown encoding at line 1, column 31"},
      {"multi-byte code page", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + root + "</FictionBook>",
       u"XML parse error: unknown encoding at line 1, column 31"},
      {"empty", "", u"XML parse error: no element found at line 1, column 1"},
      {"cut short", FictionBook("<p>text</p>").substr(0, 150), u"XML parse error: unclosed token at line 2, column 104"},
      {"nested a million deep", deep, deepMessage.c_str()},
      {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + root +
                              "<body><p>&e;</p></body></FictionBook>",
       nullptr},
  };
  for (const Case& c : cases) {
    auto book = OpenFictionBook(c.bytes);
    if (!c.message) {
      // An external entity is never read: the paragraph is empty and nothing is reported.
      ASSERT_TRUE(book->document) << c.label;
      EXPECT_EQ(book->Texts(), std::vector<std::u16string>{u""}) << c.label;
      EXPECT_TRUE(book->messages.empty()) << c.label;
      continue;
    }
    EXPECT_FALSE(book->document) << c.label;
    // Exactly one message is expected, so an error reported twice fails as well.
    EXPECT_EQ(book->messages, std::vector<std::u16string>{c.message}) << c.label;
  }

  // Entities that expand a thousand times over: expat's guard refuses the file.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"haha\">";
  // Each of the ten entities refers ten times to the one before it, so the last would expand to 4
  // x 10^10 characters from a file of a few hundred bytes.
  for (char e = 'b'; e <= 'k'; ++e) {
    laughs += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(e - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>" + root + "<body><p>&k;</p></body></FictionBook>";
  auto refused = OpenFictionBook(laughs);
  EXPECT_FALSE(refused->document);
  // Fatal, because the next line reads the first message.
  ASSERT_EQ(refused->messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the wording open.
  EXPECT_EQ(refused->messages[0].rfind(u"XML parse error: ", 0), 0u) << ToUtf8(refused->messages[0]);
}

}  // namespace
}  // namespace korvo
