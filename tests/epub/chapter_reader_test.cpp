/*
 * Runs short chapters through ChapterReader and compares what it tells its sink with strings
 * written by hand. ReadChapter builds a reader and a RenderingSink, and the sink turns each call
 * into a few characters, so that one string holds text, looks and the order of calls together. The
 * sink also notes calls that come out of order, and ReadChapter adds whatever is still open at the
 * end. Style sheets come from a map in memory that counts how often it is asked. The last test
 * uses a built archive instead, to cover how paths in a chapter are matched to member names.
 */
#include "epub/chapter_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "epub/archive_chapter_resources.h"
#include "epub/epub_fixture.h"
#include "platform/utf.h"
#include "styled_text/styled_text_sink.h"

namespace korvo {
namespace {

// The folder matters, as relative addresses are resolved against it: "p.png" becomes t/p.png and
// "../img/a.png" becomes img/a.png in the expected strings.
constexpr char16_t kPath[] = u"t/c.xhtml";

// What the reader told the sink, written short: a paragraph as "[look]text\n", text of a look
// of its own as "<b,i>text</>", a line break as "/", a link as "{=target text}" ("^" for a note
// reference, "@" for an external one), an anchor as "@name;", a note body as
// "<note name>...</note>\n" and a picture as "<img:name|alt>". The chapter's own anchor, which
// every chapter gives first, is left out.
class RenderingSink : public StyledTextSink {
 public:
  std::string out;
  // Outside a paragraph this is 0 and inside one it is 1. Any other value means that begins and
  // ends do not pair.
  int paragraphsOpen = 0;
  bool misordered = false;  // text outside a paragraph, a paragraph in a paragraph...

  // No expected string holds "<part>" or "<entry>", so a chapter that began a part or gave a
  // contents entry would fail the comparison.
  void BeginPart(PartKind, std::u16string_view) override { out += "<part>"; }
  void EndPart() override { out += "</part>"; }
  void BeginParagraph(const ParagraphStyle& s) override {
    // The count is tested before it is raised, so a second begin without an end between them sets
    // the flag. The flag is only ever added to, so one slip anywhere in the chapter is kept to the
    // end.
    misordered |= paragraphsOpen++ != 0;
    std::string look;
    auto add = [&](const std::string& tag) { look += (look.empty() ? "" : ",") + tag; };
    if (s.titleLevel) add("h" + std::to_string(s.titleLevel));
    // Indexed by the value of ParagraphAlign, so the letters must stay in the order of that enum.
    // The empty first entry is not reached, because kDefault is left out by the test below.
    static const char* const kAligns[] = {"", "l", "r", "c", "j"};
    if (s.align != ParagraphAlign::kDefault) add(kAligns[static_cast<int>(s.align)]);
    // The order of the rows is the order of the tags in the expected strings. A header cell that
    // begins a row gives "cell,th,row", and moving a row here would change those strings.
    static const struct {
      uint32_t flag;
      const char* tag;
    } kFlags[] = {{paragraph_flag::kPreformatted, "pre"}, {paragraph_flag::kVerse, "verse"},
                  {paragraph_flag::kCitation, "cite"},    {paragraph_flag::kPageBreakBefore, "break"},
                  {paragraph_flag::kNoHyphens, "nohy"},   {paragraph_flag::kTableCell, "cell"},
                  {paragraph_flag::kTableHeader, "th"},   {paragraph_flag::kRowStart, "row"},
                  {paragraph_flag::kRule, "rule"},        {paragraph_flag::kListItem, "li"}};
    for (const auto& f : kFlags)
      if (s.flags & f.flag) add(f.tag);
    // An indent of 0 is left out, so "[]" stands for a paragraph with no look of its own. Negative
    // indents are shown with their sign.
    if (s.leftIndent) add("L" + std::to_string(s.leftIndent));
    if (s.rightIndent) add("R" + std::to_string(s.rightIndent));
    if (s.firstIndent) add("F" + std::to_string(s.firstIndent));
    out += "[" + look + "]";
    // The space before and after is not written to the string, so a test that needs it reads the
    // styles kept here.
    styles.push_back(s);
  }
  void EndParagraph() override {
    // The count is lowered first and must then be 0. An end without a begin gives -1, which sets
    // the flag as well.
    misordered |= --paragraphsOpen != 0;
    out += "\n";
  }
  void Text(std::u16string_view text, const TextStyle& s) override {
    // Empty text counts as a slip too: the reader is expected to send a run only when it has
    // characters.
    misordered |= paragraphsOpen != 1 || text.empty();
    std::string look;
    auto add = [&](const std::string& tag) { look += (look.empty() ? "" : ",") + tag; };
    // Tags follow this order and not the nesting in the markup, so bold within italic and italic
    // within bold both read "<b,i>".
    static const struct {
      uint16_t bit;
      const char* tag;
    } kBits[] = {{text_attribute::kBold, "b"},       {text_attribute::kItalic, "i"},
                 {text_attribute::kUnderline, "u"},  {text_attribute::kStrike, "s"},
                 {text_attribute::kSubscript, "sub"}, {text_attribute::kSuperscript, "sup"},
                 {text_attribute::kMonospace, "tt"}, {text_attribute::kSmallCaps, "sc"}};
    for (const auto& b : kBits)
      if (s.attributes & b.bit) add(b.tag);
    // std::to_string writes the minus of a negative step itself but no plus, so only the plus is
    // added: 12 gives "+12" and -2 gives "-2".
    if (s.sizeStep) add((s.sizeStep > 0 ? "+" : "") + std::to_string(s.sizeStep));
    const std::string utf8 = ToUtf8(std::u16string(text));
    // Each call gets its own brackets. Two bold calls in a row would give "<b>B</><b>B</>", so an
    // expected "<b>BB</>" also asks that neighbouring runs of one look arrive as one. Plain text
    // shows no such seam.
    out += look.empty() ? utf8 : "<" + look + ">" + utf8 + "</>";
  }
  void LineBreak() override {
    misordered |= paragraphsOpen != 1;
    out += "/";
  }
  void BeginLink(std::u16string_view target, LinkKind kind) override {
    // A link must lie within one paragraph and may not hold another link. This is why a link
    // around two blocks is expected to be closed and begun again.
    misordered |= paragraphsOpen != 1 || linkOpen;
    linkOpen = true;
    out += std::string("{") + (kind == LinkKind::kNote ? "^" : kind == LinkKind::kExternal ? "@" : "=") +
           ToUtf8(std::u16string(target)) + " ";
  }
  void EndLink() override {
    misordered |= paragraphsOpen != 1 || !linkOpen;
    linkOpen = false;
    out += "}";
  }
  void Anchor(std::u16string_view name) override {
    // The whole name is compared, so "t/c.xhtml#n" is still written. A chapter read under another
    // path has its own anchor shown. The order is not checked, as anchors come both between
    // paragraphs and inside them.
    if (name != kPath) out += "@" + ToUtf8(std::u16string(name)) + ";";
  }
  void BeginNote(std::u16string_view name) override {
    // A note's paragraphs are begun and ended inside the note, so no paragraph may be open when
    // the note begins or ends.
    misordered |= paragraphsOpen != 0;
    out += "<note " + ToUtf8(std::u16string(name)) + ">";
  }
  void EndNote() override {
    misordered |= paragraphsOpen != 0;
    out += "</note>\n";
  }
  void Picture(std::u16string_view name, std::u16string_view alt) override {
    out += "<img:" + ToUtf8(std::u16string(name)) + "|" + ToUtf8(std::u16string(alt)) + ">";
    // A picture between paragraphs takes a line of its own, while one within a paragraph stays in
    // the run of the text.
    if (paragraphsOpen == 0) out += "\n";
  }
  void ContentsEntry(std::u16string_view, int32_t, std::u16string_view) override { out += "<entry>"; }

  std::vector<ParagraphStyle> styles;
  bool linkOpen = false;
};

// Holds the sheets in memory under their resolved paths, so a test sets "css/book.css" and not the
// "../css/book.css" the chapter writes.
class Resources : public ChapterResources {
 public:
  std::map<std::u16string, std::string> sheets;
  int reads = 0;
  bool ReadSheet(const std::u16string& path, std::string* bytes) override {
    // Counted before the search, so that asking for a sheet that is not there shows in the count
    // as well.
    ++reads;
    auto found = sheets.find(path);
    if (found == sheets.end()) return false;
    *bytes = found->second;
    return true;
  }
};

// Both arguments are put in as raw markup. The epub prefix is declared here, without which
// epub:type in a body would not be well-formed under XML namespaces.
std::string Chapter(const std::string& body, const std::string& head = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
         "<head><title>Chapter</title>" + head + "</head>\n<body>" + body + "</body></html>";
}

struct Read {
  std::string text;
  XmlOutcome outcome;
  bool misordered = false;
};

// Reads one chapter with a fresh reader, so nothing is carried over from one case to the next.
// Without resources an empty set is used, in which any linked sheet is missing.
Read ReadChapter(const std::string& bytes, Resources* resources = nullptr, bool bookStyles = true) {
  Resources none;
  ChapterReader reader(resources ? *resources : none, bookStyles);
  RenderingSink sink;
  Read read;
  read.outcome = reader.Read(kPath, bytes, sink);
  read.text = sink.out;
  // The sink sees a slip only when a later call comes, so a paragraph or link left open at the
  // very end has to be looked for here.
  read.misordered = sink.misordered || sink.paragraphsOpen != 0 || sink.linkOpen;
  return read;
}

// Indents add up with nesting: a list or quotation gives 10 and one inside another 20. Numbers
// follow the markup: with start='3' and value='7' on the second item, the list counts 3, 7, 8. A
// number too far out is held at a billion either way, and the item after it counts on to
// 1000000001. In lower-greek 17 is rho, 18 sigma and 24 omega, which holds only if the final
// sigma, encoded between rho and sigma, is skipped.
TEST(ChapterReaderTest, ElementsBecomeParagraphsAndRuns) {
  struct Case {
    const char* name;
    const char* body;
    // The whole output is compared, so a stray anchor, an empty paragraph or a doubled space fails
    // the case as much as wrong text does.
    const char* expected;
  } cases[] = {
      {"headings and emphasis", "<h1>Title</h1><h2>Sub</h2><p>One <em>two</em> three</p>",
       "[h1]<b,+12>Title</>\n[h2]<b,+6>Sub</>\n[]One <i>two </>three\n"},
      {"white space collapses", "<p>\n  a \n\t b  <span> </span> c </p>", "[]a b c\n"},
      {"a space between looks takes the look before it", "<p><u>a </u>b</p>", "[]<u>a </>b\n"},
      {"nested blocks split the text", "<div>a<p>b</p>c</div>", "[]a\n[]b\n[]c\n"},
      {"structural blocks",
       "<section><header>H</header><article>A</article><footer>F</footer></section>"
       "<figure><img src='p.png' alt='x'/><figcaption>Cap</figcaption></figure><dl><dt>T</dt><dd>D</dd></dl>",
       "[]H\n[]A\n[]F\n<img:t/p.png|x>\n[L10,R10]Cap\n[]T\n[L10]D\n"},
      {"inline looks",
       "<p><strong>B</strong><b>B</b><u>U</u><s>S</s><code>C</code><kbd>K</kbd><cite>I</cite><i>I</i></p>",
       "[]<b>BB</><u>U</><s>S</><tt>CK</><i>II</>\n"},
      {"sizes relative to the body", "<p><small>s</small>H<sub>2</sub>O x<sup>2</sup></p>",
       "[]<-2>s</>H<sub,-2>2</>O x<sup,-2>2</>\n"},
      {"pre keeps its lines and spaces", "<pre>\nline 1\n  line  2\n</pre>",
       "[l,pre]<tt>line 1</>/<tt>  line  2</>\n"},
      {"line breaks", "<p>a<br/>b <br/> c<br/></p><br/><p>d</p>", "[]a/b/c\n[]\n[]d\n"},
      {"a rule", "<p>a</p><hr/><p>b</p>", "[]a\n[rule]\n[]b\n"},
      {"a quotation", "<blockquote><p>q</p><blockquote>qq</blockquote></blockquote>",
       "[cite,L10,R10]q\n[cite,L20,R20]qq\n"},
      {"bullets and numbers",
       "<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><ol start='3'><li>d</li><li value='7'>e</li><li><p>f</p></li></ol>",
       "[li,L10]• a\n[li,L10]• b\n[li,L20]◦ c\n[li,L10]3. d\n[li,L10]7. e\n[li,L10]8. f\n"},
      {"counter styles",
       "<ol style='list-style-type: upper-roman'><li>x</li><li>y</li></ol>"
       "<ol style='list-style-type: lower-alpha'><li>z</li></ol><ul style='list-style-type: none'><li>n</li></ul>",
       "[li,L10]I. x\n[li,L10]II. y\n[li,L10]a. z\n[L10]n\n"},
      {"numbers past what a list counts to",
       "<ol start='-2147483648'><li>a</li></ol><ol><li value='99999999999'>b</li><li>c</li></ol>",
       "[li,L10]-1000000000. a\n[li,L10]1000000000. b\n[li,L10]1000000001. c\n"},
      {"greek letters pass over the final sigma",
       "<ol style='list-style-type: lower-greek'><li value='17'>r</li><li>s</li><li value='24'>w</li></ol>",
       "[li,L10]ρ. r\n[li,L10]σ. s\n[li,L10]ω. w\n"},
      {"tables as cell paragraphs",
       "<table><tr><th>H</th><th>I</th></tr><tr><td>1</td><td><p>2</p><p>3</p></td></tr></table>",
       "[c,cell,th,row]<b>H</>\n[c,cell,th]<b>I</>\n[cell,row]1\n[cell]2\n[cell]3\n"},
      {"ruby gives its reading in brackets",
       "<p><ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp>字<rt>ji</rt></ruby>です</p>", "[]漢(kan)字(ji)です\n"},
      {"white space between blocks owes nothing to the next",
       "<p>a</p>\n <p><ruby><rt>r</rt></ruby>b</p>", "[]a\n[](r)b\n"},
      {"pictures alone and in the text",
       "<p><img src='../img/a.png' alt='A  cat'/></p><p>x <img src='b.gif'/> y</p><p><img src='http://e.org/x.png' alt='gone'/></p>",
       "<img:img/a.png|A cat>\n[]x <img:t/b.gif|> y\n[]gone\n"},
      {"svg covers and drawings",
       "<div><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
       "<image width='10' height='10' xlink:href='../img/c.jpg'/></svg></div>"
       "<p><svg xmlns='http://www.w3.org/2000/svg'><title>A map</title><text>x</text></svg></p>",
       "<img:img/c.jpg|>\n[]A map\n"},
      {"display none hides the element and all in it",
       "<p style='display:none'>x<b>y</b></p><p>y<span style='display: none'>z<a id='in'/></span></p>"
       "<script>var a = 1;</script><noscript>n</noscript>",
       "[]y\n"},
      {"links within and across chapters",
       "<p><a href='#n'>in</a> <a href='d.xhtml#x'>across</a> <a href='../e.xhtml'>up</a> "
       "<a href='http://e.org/'>out</a> <a>none</a></p>",
       "[]{=t/c.xhtml#n in} {=t/d.xhtml#x across} {=e.xhtml up} {@http://e.org/ out} none\n"},
      {"a link across blocks is begun again in each", "<a href='#x'><p>a</p><p>b</p></a>",
       "[]{=t/c.xhtml#x a}\n[]{=t/c.xhtml#x b}\n"},
      {"ids are anchors", "<div id='d'><p id='p1'>a<span id='s1'>b</span><a name='old'/>c</p></div>",
       "@t/c.xhtml#d;@t/c.xhtml#p1;[]a@t/c.xhtml#s1;b@t/c.xhtml#old;c\n"},
      {"a note in an aside is kept out of the text",
       "<p>Text<a epub:type='noteref' href='#fn1'>1</a>.</p>"
       "<aside epub:type='footnote' id='fn1'><p>The <i>note</i>.</p></aside><p>After</p>",
       "[]Text{^t/c.xhtml#fn1 1}.\n<note t/c.xhtml#fn1>[]The <i>note</>.\n</note>\n[]After\n"},
      {"end notes stay in the text and are notes too",
       "<p>T<a href='#fn1' class='footnote-ref' id='r1' role='doc-noteref'><sup>1</sup></a></p>"
       "<section role='doc-endnotes'><ol><li id='fn1' role='doc-endnote'><p>N.</p></li></ol></section>",
       "[]T@t/c.xhtml#r1;{^t/c.xhtml#fn1 <sup,-2>1</>}\n"
       "@t/c.xhtml#fn1;[li,L10]1. N.\n<note t/c.xhtml#fn1>[li,L10]1. N.\n</note>\n"},
      {"notes marked by their classes",
       "<p>x<sup class='noteref'><a href='notes.xhtml#n1'>*</a></sup></p>"
       "<div class='footnote' id='n2'>Note <b>two</b></div><div class='note'>no id, no note</div>",
       "[]x{^t/notes.xhtml#n1 <sup,-2>*</>}\n@t/c.xhtml#n2;[]Note <b>two</>\n"
       "<note t/c.xhtml#n2>[]Note <b>two</>\n</note>\n[]no id, no note\n"},
      {"other note markings",
       "<aside epub:type='rearnote' id='a'>A</aside><aside epub:type='endnote' id='b'>B</aside>"
       "<aside role='doc-footnote' id='c' style='display:none'>C</aside><aside id='d'>D</aside>"
       "<div class='footnote' id='e' style='display:none'>E</div>",
       "<note t/c.xhtml#a>[]A\n</note>\n<note t/c.xhtml#b>[]B\n</note>\n<note t/c.xhtml#c>[]C\n</note>\n"
       "@t/c.xhtml#d;[]D\n<note t/c.xhtml#e>[]E\n</note>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No sheets are given, but the book's styles are on, so the style attributes in the bodies
    // count.
    const Read read = ReadChapter(Chapter(c.body));
    EXPECT_TRUE(read.outcome.wellFormed) << read.outcome.error;
    EXPECT_EQ(read.text, c.expected);
    EXPECT_FALSE(read.misordered);
  }
}

// The outcome and the text are checked apart: wellFormed tells whether the markup could be read as
// it stood, and the text must be right either way. The same kind of entity is well-formed under
// the XHTML doctype and not under the HTML5 one, yet both give their characters.
TEST(ChapterReaderTest, MarkupThatIsNotQuiteXmlIsMended) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wellFormed;
    // Null means that only the outcome and the order of calls are checked. The case cut at 150
    // bytes needs this, as the cut falls in the closing title tag, before the body begins.
    const char* expected;
  } cases[] = {
      {"HTML entities under an HTML5 doctype",
       "<!DOCTYPE html>\n<html xmlns='http://www.w3.org/1999/xhtml'><body><p>a&nbsp;b &mdash; &amp; &lt;</p></body></html>",
       false, "[]a\u00A0b — & <\n"},
      {"HTML entities under an XHTML doctype",
       "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
       "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>&hellip;&eacute;</p></body></html>",
       true, "[]…é\n"},
      {"no declaration, no namespace", "<html><body><p>Plain</p></body></html>", true, "[]Plain\n"},
      {"unclosed paragraphs", "<html><body><p>one<p>two</body></html>", false, "[]one\n[]two\n"},
      {"a raw ampersand and an HTML br", "<html><body><p>Tom & Jerry<br>again</p></body></html>", false,
       "[]Tom & Jerry/again\n"},
      {"cut short", Chapter("<p>whole</p><p>cut in the mid").substr(0, 150), false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadChapter(c.bytes);
    EXPECT_EQ(read.outcome.wellFormed, c.wellFormed) << read.outcome.error;
    EXPECT_FALSE(read.misordered);
    if (c.expected) {
      EXPECT_EQ(read.text, c.expected);
    }
  }
  // What a cut chapter holds up to the cut is read, once.
  const Read cut = ReadChapter(Chapter("<p>whole</p><p>cut in the middle</p>").substr(0, 190));
  EXPECT_EQ(cut.text.find("[]whole\n"), 0u) << cut.text;
  // The first "whole" starts at 2, after "[]", so a search from 5 finds only a second copy, as
  // would come from reading the chapter again from its start and keeping the first output.
  EXPECT_EQ(cut.text.find("whole", 5), std::string::npos) << cut.text;
}

// Covers where rules come from and which one wins. Imported rules count as earlier than those of
// the sheet that imports them, so .c is centred by book.css although base.css says right. The
// indent of 1em is 4, but 6 in the paragraph whose font is 1.5em, since an em follows the
// element's own size.
TEST(ChapterReaderTest, TheCascadeGivesTheLook) {
  Resources resources;
  resources.sheets[u"css/book.css"] =
      "@import 'base.css';\n"
      ".c { font-weight: bold; text-align: center; }\n"
      "p.x span { font-style: italic }\n"
      "#only { text-decoration: underline }\n"
      "p { text-indent: 1em; margin: 0 }\n"
      ".big { font-size: 1.5em; font-variant: small-caps }\n"
      ".brk { page-break-before: always; hyphens: none }\n"
      ".sup { vertical-align: super } .mono { font-family: Courier, monospace }\n";
  // Reached only through the @import in book.css. That the hidden div is missing from the text
  // shows that it was read.
  resources.sheets[u"css/base.css"] = ".c { color: red; text-align: right } div.hidden { display: none }";
  // The print rule must not count: the span of class s comes out italic and not bold.
  const std::string head =
      "<link rel='stylesheet' type='text/css' href='../css/book.css'/>"
      "<link rel='alternate stylesheet' href='../css/other.css'/>"
      "<style>.s { font-style: italic } @media print { .s { font-weight: bold } }</style>";
  const std::string body =
      "<p class='c'>center</p><p class='x'><span>it</span><b><span>bi</span></b></p>"
      "<p id='only' class='c'>under</p><div class='hidden'>gone</div><p style='font-weight: bold'>attr</p>"
      "<p class='big brk'>Big</p><p><span class='s'>style</span><span class='sup'>1</span><span class='mono'>m</span></p>";
  const Read read = ReadChapter(Chapter(body, head), &resources);
  EXPECT_EQ(read.text,
            "[c,F4]<b>center</>\n[F4]<i>it</><b,i>bi</>\n@t/c.xhtml#only;[c,F4]<b,u>under</>\n[F4]<b>attr</>\n"
            "[break,nohy,F6]<sc,+6>Big</>\n[F4]<i>style</><sup>1</><tt>m</>\n");
  EXPECT_EQ(resources.reads, 2);  // the alternate sheet is not read

  // Turned off, the book's sheets, style elements and attributes count for nothing.
  const Read plain = ReadChapter(Chapter(body, head), &resources, false);
  // What the elements themselves mean stays: b is still bold and the id still gives an anchor. The
  // text of the hidden div comes back, as only a sheet had hidden it.
  EXPECT_EQ(plain.text,
            "[]center\n[]it<b>bi</>\n@t/c.xhtml#only;[]under\n[]gone\n[]attr\n[]Big\n[]style1m\n");
}

TEST(ChapterReaderTest, SpacesBeforeAndAfterComeFromTheMargins) {
  Resources none;
  // The reader is driven directly here, because ReadChapter returns the string alone and the
  // spaces are found only in the sink's styles.
  ChapterReader reader(none, true);
  RenderingSink sink;
  reader.Read(kPath,
              Chapter("<div style='margin-top: 2em'><p style='margin: 1em 0 3em'>a</p></div>"
                      "<p style='margin-left: 10%; text-indent: -2em'>b</p>"),
              sink);
  // Stops the test if the count is wrong, as the lines below index both entries.
  ASSERT_EQ(sink.styles.size(), 2u);
  // An em is 12.5 / 3 units, about 4.17, so 2em is 8.33 and is kept as 8. Adding the two margins
  // would have given 13.
  EXPECT_EQ(sink.styles[0].spaceBefore, 8);  // the larger of the div's 2em and the paragraph's 1em
  EXPECT_EQ(sink.styles[0].spaceAfter, 13);  // 3em, 12.5 units
  EXPECT_EQ(sink.styles[1].leftIndent, 10);
  // A negative indent is kept, so that the first line hangs out to the left: -2em is -8.33,
  // rounded to -8.
  EXPECT_EQ(sink.styles[1].firstIndent, -8);
}

TEST(ChapterReaderTest, ChaptersLinkingTheSameSheetsReadThemOnce) {
  Resources resources;
  // The sheet imports itself, and b.css imports it back. The reader has to break both circles and
  // still take the rules of each sheet.
  resources.sheets[u"t/a.css"] = "@import 'a.css'; @import 'b.css'; .k { font-weight: bold }";
  resources.sheets[u"t/b.css"] = "@import 'a.css'; .k { font-style: italic }";
  // One reader serves all three chapters, as the sheets can be kept between chapters only within
  // it.
  ChapterReader reader(resources, true);
  for (int i = 0; i < 3; ++i) {
    RenderingSink sink;
    reader.Read(kPath, Chapter("<p class='k'>k</p>", "<link rel='stylesheet' href='a.css'/>"), sink);
    EXPECT_EQ(sink.out, "[]<b,i>k</>\n");
  }
  // One read for a.css and one for b.css. Reading them anew for each chapter would give 6.
  EXPECT_EQ(resources.reads, 2);
}

TEST(ChapterReaderTest, HostileChaptersGiveWhatCanBeReadInTime) {
  std::string deep;
  // None of these is ever closed, so the depth reaches 100000. A reader that called itself for
  // each level could run out of stack.
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  // Each entity holds ten of the one before, so g stands for a million copies of a, and the ten in
  // the paragraph for ten million. The text expected to come first is left empty, so this case
  // asks only for time and order.
  std::string soup =
      "<?xml version='1.0'?><!DOCTYPE html [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
      "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
      "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>"
      "<html><body><p>before</p><p>&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;</p></body></html>";
  std::string tangle = "<html><body><p>start</p>";
  // Every third round opens a list, an item and a paragraph without closing the list or the item,
  // with a reference to a lone surrogate, which is no character in XML. The other rounds open b
  // and i, leave the semicolon off an entity and end with a tag that has no name.
  for (int i = 0; i < 20000; ++i) tangle += i % 3 ? "<b><i>&amp x</>" : "</p><ul><li>&#xD800;<p>";
  // The class is 4 MiB long, and the style holds 1 MiB of empty declarations before the one that
  // counts. The bold in the expected text shows that the last one is still reached.
  const std::string huge = Chapter("<p class='" + std::string(4 << 20, 'k') + "' style='" +
                                   std::string(1 << 20, ';') + "font-weight:bold'>huge</p>");
  struct Case {
    const char* name;
    std::string bytes;
    const char* begins;  // what the text must begin with
  } cases[] = {
      {"deep nesting", Chapter("<p>top</p>" + deep), "[]top\n"},
      {"entity soup", soup, ""},
      {"tangled markup", tangle, "[]start\n"},
      {"a huge attribute", huge, "[]<b>huge</>\n"},
      {"nothing", "", ""},
      {"not markup at all", std::string(100000, '\x01'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A steady clock, so that setting the system time during a run cannot fail or pass the limit.
    const auto start = std::chrono::steady_clock::now();
    const Read read = ReadChapter(c.bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(read.misordered);
    // Only the beginning is compared, as the rest depends on how much was mended. The message is
    // held to 200 characters because the text may be very long.
    EXPECT_EQ(read.text.compare(0, std::strlen(c.begins), c.begins), 0) << read.text.substr(0, 200);
  }
}

class ChapterArchiveTest : public testing::EpubTest {};

// The chapter spells its sheet, picture and link in other case than the archive, and writes the
// space in the picture's name as %20. The output must carry the archive's own spelling, and the
// bold text shows that the sheet was found too.
TEST_F(ChapterArchiveTest, SheetsAndPicturesAreFoundAsTheArchiveNamesThem) {
  testing::EpubBuilder book;
  book.items.push_back(testing::EpubFixtureItem(
      "one", "Text/one.xhtml", "application/xhtml+xml",
      Chapter("<p class='k'>k<img src='../Images/Cover%20Art.PNG' alt='c'/></p>"
              "<p><a href='Two.xhtml#t'>two</a></p>",
              "<link rel='stylesheet' href='../styles/book.css'/>")));
  book.items.push_back(testing::EpubFixtureItem("two", "Text/two.xhtml", "application/xhtml+xml", Chapter("")));
  book.items.push_back(testing::EpubFixtureItem("css", "Styles/Book.css", "text/css", ".k { font-weight: bold }"));
  book.items.push_back(testing::EpubFixtureItem("pic", "Images/Cover Art.png", "image/png", "png"));
  book.spine = {{"one"}, {"two"}};
  // The zip, the archive and the resources are each built on the one before, so they are declared
  // in this order and destroyed in the reverse one.
  std::unique_ptr<ZipArchive> zip = OpenArchive(book.Build());
  EpubArchive archive(*zip);
  std::string bytes;
  bool cut = false;
  ASSERT_TRUE(archive.Read(u"OEBPS/Text/one.xhtml", 1 << 20, &bytes, &cut));
  ArchiveChapterResources resources(archive);
  ChapterReader reader(resources, true);
  RenderingSink sink;
  reader.Read(u"OEBPS/Text/one.xhtml", bytes, sink);
  // The chapter's own path is an anchor at its start, for links to the chapter as a whole.
  EXPECT_EQ(sink.out,
            "@OEBPS/Text/one.xhtml;[]<b>k</><img:OEBPS/Images/Cover Art.png|c>\n[]{=OEBPS/Text/two.xhtml#t two}\n");
}

}  // namespace
}  // namespace korvo
