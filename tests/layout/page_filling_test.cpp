/*
 * Checks how LineFormatter fills pages and columns, mainly by paging a source from start to end,
 * then from the last page back, and requiring both runs to give the same page tops. The first run
 * leaves its formatter on the last page, and the second starts from there, so their order matters.
 * Real books written to a temporary directory supply prose, hyphenated languages and language
 * detection, while a fake source supplies exact paragraphs for pictures, oversized lines,
 * highlights and position arithmetic. A source must outlive the formatter that is given its
 * address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/opener.h"
#include "layout/layout_fixture.h"
#include "layout/line_formatter.h"
#include "platform/utf.h"
#include "support/temp_dir.h"
#include "text/russian_sample.h"

namespace korvo {
namespace {

using testing::FakeSource;

// A plain-text book of prose, headings and blank lines, in UTF-8.
std::string ProseBook() {
  // Two scripts in one text, so lines in Russian and in Latin letters share the same pages.
  std::u16string words = kRussianProse + u" Far over the misty mountains cold, to dungeons deep and caverns old.";
  // The UTF-8 byte order mark, which settles the encoding of a text file that has no other
  // declaration.
  std::string utf8 = "\xEF\xBB\xBF";
  for (int chapter = 1; chapter <= 6; ++chapter) {
    utf8 += "Chapter " + std::to_string(chapter) + "\n\n";
    for (int k = 0; k < 7; ++k) {
      // Each paragraph starts at another place: the offsets are 0, 37, 74, 111, 148, 185 and, for
      // k = 6, 222 % 200 = 22. The text must be at least 185 characters long, or substr throws.
      std::u16string paragraph = words.substr(static_cast<size_t>(k * 37) % 200);
      // Paragraphs 0, 3 and 6 get a second full copy, so long and short ones alternate and page
      // seams fall at varied places within them.
      if (k % 3 == 0) paragraph += u" " + words;
      utf8 += ToUtf8(paragraph) + "\n";
    }
    utf8 += "\n";
  }
  return utf8;
}

// Fixture whose two paging helpers return tops in document order, ready to be compared. Inside
// them a failed EXPECT lets the run go on, and an ASSERT in CheckPage leaves only CheckPage.
class PageFilling : public testing::LayoutTest {
 protected:
  // Tops of every page, paging forward from the start to the end.
  std::vector<TextPosition> PageForwardTops(LineFormatter& f) {
    std::vector<TextPosition> tops;
    EXPECT_TRUE(f.LayoutFrom(dc_, TextPosition()));
    tops.push_back(f.Top());
    // The cap ends the loop if paging stops moving, because the failed expectations below do not.
    while (!f.AtEnd() && tops.size() < 10000) {
      CheckPage(f);
      // Copied before NextPage replaces the layout. A page may end at the end of a paragraph while
      // the next one begins at the start of the following paragraph; StepForward turns the first
      // form into the second, as (1, 3) into (2, 0) when paragraph 1 has 3 characters.
      TextPosition end = f.End();
      f.StepForward(end);
      EXPECT_TRUE(f.NextPage(dc_));
      EXPECT_EQ(f.Top(), end) << "a page must begin where the one before ended";
      EXPECT_LT(tops.back(), f.Top()) << "paging forward must move";
      tops.push_back(f.Top());
    }
    return tops;
  }
  // Tops of every page, paging backward from the current page to the start.
  std::vector<TextPosition> PageBackwardTops(LineFormatter& f) {
    // The current top goes in without a new layout, so the formatter must already stand on the
    // last page for the result to cover the whole document.
    std::vector<TextPosition> tops{f.Top()};
    while (!f.AtStart() && tops.size() < 10000) {
      // The top of the page just recorded is the end of the one wanted, so any error in a single
      // page carries over to all the pages before it.
      EXPECT_TRUE(f.LayoutEndingAt(dc_, f.Top(), TextPosition()));
      CheckPage(f);
      EXPECT_LT(f.Top(), tops.back()) << "paging backward must move";
      tops.push_back(f.Top());
    }
    // Collected from last to first, so the order is reversed to match the forward run.
    return {tops.rbegin(), tops.rend()};
  }
  // Every column fits its height, the line counts add up and the end marker sits at the end.
  void CheckPage(LineFormatter& f) {
    const LineArray& lines = f.Lines();
    ASSERT_FALSE(lines.empty());
    // The last entry of Lines() is a marker for where the page ends, not a line of any column.
    EXPECT_EQ(lines.back().start, f.End());
    size_t counted = 0;
    for (int32_t c = 0; c < f.Columns(); ++c) {
      ColumnView column = f.ColumnLines(c);
      int32_t height = 0;
      for (int32_t k = 0; k < column.Count(); ++k) height += column.Line(k).height;
      EXPECT_LE(height, f.ColumnHeight()) << "column " << c;
      counted += static_cast<size_t>(column.Count());
    }
    // The marker accounts for the extra one: two columns of five lines each go with eleven
    // entries.
    EXPECT_EQ(counted + 1, lines.size());
    EXPECT_EQ(lines.front().start, f.Top());
  }

  // Tests fill this before they make a formatter on it; those that open a book leave it empty.
  FakeSource source_;
};

TEST_F(PageFilling, PagingBackwardRetracesTheForwardPagesOfARealBook) {
  testing::TempRegistry registry;
  testing::TempDir dir;
  std::unique_ptr<Book> book = OpenBook(dir.WriteFile16("prose.txt", ProseBook()));
  ASSERT_TRUE(book);
  struct Geometry {
    int32_t width, height, columns;
    bool justify, hyphenate;
  };
  // The total width is divided by the number of columns below, so these give columns 240, 240, 240
  // and 160 wide.
  const Geometry geometries[] = {
      {240, 300, 1, true, false}, {240, 300, 1, true, true}, {480, 200, 2, true, true}, {480, 160, 3, false, true},
  };
  for (const Geometry& g : geometries) {
    // Reads as columns, then hyphenation: 21 is two columns with hyphenation, 10 one column
    // without.
    SCOPED_TRACE(g.columns * 10 + g.hyphenate);
    LineFormatter f(book.get());
    f.SetGeometry(g.width / g.columns, 3, g.height, g.columns, 0);
    f.SetJustify(g.justify);
    f.SetHyphenate(g.hyphenate);
    const std::vector<TextPosition> forward = PageForwardTops(f);
    ASSERT_GT(forward.size(), 5u);
    // From the last page NextPage may refuse or succeed, but it must not leave the end of the
    // book.
    EXPECT_FALSE(f.NextPage(dc_) && !f.AtEnd());
    EXPECT_EQ(PageBackwardTops(f), forward);
  }
}

// Tight and loose line spacing page back over the same seams as forward.
TEST_F(PageFilling, PagingBackwardRetracesTheForwardPagesAtAnyLineSpacing) {
  testing::TempRegistry registry;
  testing::TempDir dir;
  std::unique_ptr<Book> book = OpenBook(dir.WriteFile16("prose.txt", ProseBook()));
  ASSERT_TRUE(book);
  struct Case {
    int32_t spacing, width, height, columns;
    bool hyphenate;
  };
  // Spacing is in percent. Both tight and loose values run in one column and in several, since the
  // height of a line decides where each column breaks.
  const Case cases[] = {
      {80, 240, 300, 1, false}, {80, 480, 200, 2, true}, {250, 240, 300, 1, true}, {250, 480, 160, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.spacing) + "% in " + std::to_string(c.columns) + " columns");
    LineFormatter f(book.get());
    f.SetGeometry(c.width / c.columns, 3, c.height, c.columns, 0);
    f.SetJustify(true);
    f.SetHyphenate(c.hyphenate);
    f.SetLineSpacing(c.spacing);
    const std::vector<TextPosition> forward = PageForwardTops(f);
    ASSERT_GT(forward.size(), 5u);
    EXPECT_EQ(PageBackwardTops(f), forward);
  }
}

// A FictionBook in the given language: paragraphs of its long words in a fixed shuffled order.
std::string FictionBookIn(const std::string& language, const std::vector<std::string>& words) {
  // The language goes in unescaped, so a caller can put markup or white space into the lang
  // element on purpose.
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
                    "<book-title>Test</book-title><lang>" + language + "</lang></title-info></description>"
                    "<body><section>";
  // A fixed seed gives the same book in every run, so a failure can be repeated.
  uint32_t seed = 7;
  for (int k = 0; k < 40; ++k) {
    xml += "<p>";
    // Paragraphs grow from 5 words to 34, then start again at 5 when k reaches 30.
    for (int w = 0; w < 5 + k % 30; ++w) {
      // Unsigned arithmetic wraps modulo 2^32. From seed 7 the first step gives 3429651764;
      // shifted right by 16 that is 52332, which leaves 0 when divided by 7, so an English book
      // starts with the first word of its list. The high bits are used because the low ones of
      // such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      xml += (w ? " " : "") + words[(seed >> 16) % words.size()];
    }
    xml += ".</p>";
  }
  return xml + "</section></body></FictionBook>\n";
}

TEST_F(PageFilling, HyphenatedPagesRetraceInFourLanguages) {
  testing::TempRegistry registry;
  testing::TempDir dir;
  struct Language {
    std::string tag;
    std::vector<std::string> words;
  };
  // Long words give the hyphenator something to break; the short ones between them shift where the
  // line ends fall.
  const Language languages[] = {
      {"en", {"characterisation", "incomprehensibility", "hyphenation", "a", "of", "international", "reading"}},
      {"de", {"Silbentrennung", "Donaudampfschiff", "Rechtschreibung", "und", "Verantwortung", "Entwicklung"}},
      {"fr", {"dictionnaire", "hyphénation", "et", "responsabilité", "extraordinaire", "typographie"}},
      {"ru", {"программирование", "библиотека", "и", "достопримечательность", "всегда", "переосмысление"}},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.tag);
    std::unique_ptr<Book> book = OpenBook(dir.WriteFile16(language.tag + ".fb2", FictionBookIn(language.tag, language.words)));
    ASSERT_TRUE(book);
    for (int32_t columns : {1, 2}) {
      LineFormatter f(book.get());
      f.SetGeometry(260 / columns, 3, 230, columns, 0);
      f.SetJustify(true);
      f.SetHyphenate(true);
      // The default is English for every book here, so the tags expected below can come only from
      // the books in the other three cases.
      f.SetHyphenLanguage("en", true);  // Russian by its patterns too
      EXPECT_EQ(f.HyphenationLanguage(), language.tag) << "from title-info/lang";
      // Without patterns the pages could still retrace, but the test would say nothing about
      // hyphenated ones.
      ASSERT_NE(f.Patterns(), nullptr);
      const std::vector<TextPosition> forward = PageForwardTops(f);
      ASSERT_GT(forward.size(), 5u);
      EXPECT_EQ(PageBackwardTops(f), forward);
      // The pages did break words.
      int hyphens = 0;
      ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition()));
      do {
        for (const LayoutLine& line : f.Lines()) {
          // A broken line keeps its hyphen just past its own length. The count is compared first,
          // so the index is read only when that character exists.
          hyphens += line.text.Count() > static_cast<uint32_t>(line.length) && line.text[line.length] == u'-';
        }
      } while (f.NextPage(dc_) && hyphens < 1000);
      EXPECT_GT(hyphens, 10);
    }
  }
}

// Russian (without Ё) in windows-1251 bytes, the rest as it is.
std::string Cp1251(const std::u16string& text) {
  std::string out;
  // The letters from U+0410 to U+044F lie in the same order at 0xC0 to 0xFF, so U+0416 becomes
  // 0xC6. Anything else is cut to its low byte, which is right for ASCII only.
  for (char16_t c : text) out += c >= 0x0410 && c <= 0x044F ? static_cast<char>(c - 0x0410 + 0xC0) : static_cast<char>(c);
  return out;
}

TEST_F(PageFilling, TheBookTellsItsLanguageElseItsCodePageOrScriptElseTheDefault) {
  testing::TempRegistry registry;
  testing::TempDir dir;
  const std::string russian = ToUtf8(kRussianProse);
  // The byte order mark of little-endian UTF-16, hence the low byte of each unit first in the loop
  // below.
  std::string utf16 = "\xFF\xFE";
  std::string declared = FictionBookIn("it", {"parola"});
  // The declaration has to agree with the bytes. The first match is the one in the XML header.
  declared.replace(declared.find("utf-8"), 5, "utf-16");
  for (char16_t c : FromUtf8(declared)) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  struct Case {
    const char* file;
    std::string bytes;
    const char* fallback;
    const char* language;
  };
  // Where the fallback differs from the expected language, the book decided. A region is kept, as
  // in pt-BR, and white space around a tag is dropped. Russian in UTF-8 has no telling code page:
  // the fallback uk stands because it suits Cyrillic, while fr does not and gives way to ru.
  const Case cases[] = {
      {"lang.fb2", FictionBookIn("pt-BR", {"palavra"}), "fr", "pt-BR"},
      {"utf16.fb2", utf16, "fr", "it"},
      {"spaced.fb2", FictionBookIn(" nl\n", {"woord"}), "fr", "nl"},
      {"junk.fb2", FictionBookIn("d<e>", {"Wort"}), "fr", "fr"},  // no tag: the default for Latin letters
      // The code page says Russian, though the default would do for Cyrillic letters.
      {"cp1251.txt", Cp1251(kRussianProse + kRussianProse), "uk", "ru"},
      {"utf8-russian.txt", "\xEF\xBB\xBF" + russian, "uk", "uk"},
      {"utf8-russian-fr.txt", "\xEF\xBB\xBF" + russian, "fr", "ru"},
      {"english.txt", "\xEF\xBB\xBF" "Far over the misty mountains cold.", "fr", "fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<Book> book = OpenBook(dir.WriteFile16(c.file, c.bytes));
    ASSERT_TRUE(book);
    LineFormatter f(book.get());
    f.SetHyphenLanguage(c.fallback, false);
    EXPECT_EQ(f.HyphenationLanguage(), c.language);
  }
}

TEST_F(PageFilling, PagingBackFromTheSecondPageGivesTheFirstPageLaidOutForward) {
  for (int i = 0; i < 12; ++i) {
    source_.Add(u"Line of text number " + std::u16string(static_cast<size_t>(i % 4 + 1), u'x'));
  }
  LineFormatter f(&source_);
  // Room for five ordinary lines and 3 pixels over, so the leftover must not shift the seam when
  // paging back.
  f.SetGeometry(200, 3, BaseMetrics().height * 5 + 3, 1, 0);
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(0, 0)));
  // A copy, because the next layout replaces the formatter's own lines.
  const LineArray first = f.Lines();
  ASSERT_TRUE(f.NextPage(dc_));
  ASSERT_TRUE(f.LayoutEndingAt(dc_, f.Top(), TextPosition()));
  ASSERT_EQ(f.Lines().size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(f.Lines()[i].start, first[i].start);
  EXPECT_TRUE(f.AtStart());
  // Nothing lies before the first page, so there is no page to lay out.
  EXPECT_FALSE(f.LayoutEndingAt(dc_, f.Top(), TextPosition()));
}

// Lines taller than a whole column stand alone at the top of one, clipped, and the page
// always moves: an inline picture as high as the column and a font larger than the column.
TEST_F(PageFilling, LinesTallerThanAColumnNeverStopThePages) {
  // Whole pages of text before the tall line, so that paging back fills them as paging forward did.
  for (int i = 0; i < 8; ++i) source_.Add(u"Some words before the picture arrives " + std::u16string(1, u'a' + i));
  Paragraph& big = source_.Add(u"A picture: * and after it");
  // Index 11 is the asterisk, which stands for the picture inside the text.
  source_.MakeInlinePicture(big, 11, u"huge", 400, 4000);
  for (int i = 0; i < 6; ++i) source_.Add(u"Words after the picture " + std::u16string(1, u'a' + i));
  const int32_t height = BaseMetrics().height * 4;
  for (int32_t columns : {1, 2}) {
    SCOPED_TRACE(columns);
    LineFormatter f(&source_);
    f.SetGeometry(300, 3, height, columns, 0);
    const std::vector<TextPosition> forward = PageForwardTops(f);
    // Keeps the test from passing when no clipped line turned up at all.
    bool seen = false;
    for (const TextPosition& top : forward) {
      f.LayoutFrom(dc_, top);
      for (int32_t c = 0; c < columns; ++c) {
        ColumnView column = f.ColumnLines(c);
        for (int32_t k = 0; k < column.Count(); ++k) {
          if (!(column.Line(k).flags & lineflag::kClipped)) {
          continue;
        }
          seen = true;
          // A clipped line has its column to itself and is cut to exactly the column's height.
          // Paragraph 8 is the one after the eight paragraphs of plain words, 0 to 7.
          EXPECT_EQ(column.Count(), 1);
          EXPECT_EQ(column.Line(k).height, height);
          EXPECT_EQ(column.Line(k).start.paragraph, 8);
        }
      }
    }
    EXPECT_TRUE(seen);
    // Paging back starts from the page laid out now, so that has to be the last one.
    f.LayoutFrom(dc_, forward.back());
    EXPECT_EQ(PageBackwardTops(f), forward);
  }

  FakeSource tiny;
  for (int i = 0; i < 5; ++i) tiny.Add(u"one two three four five six seven");
  LineFormatter f(&tiny);
  // Half a line of height, so even ordinary text is taller than its column.
  f.SetGeometry(120, 0, BaseMetrics().height / 2, 1, 0);
  std::vector<TextPosition> forward = PageForwardTops(f);
  // More pages than the five paragraphs means that at least one paragraph runs over a page seam.
  EXPECT_GT(forward.size(), 5u);
  // Looks at the last page only, the one the formatter holds after paging forward.
  for (const LayoutLine& line : f.Lines()) {
    if (line.Size() > 0) {
      EXPECT_TRUE(line.flags & lineflag::kClipped);
    }
  }
  EXPECT_EQ(PageBackwardTops(f), forward);
}

TEST_F(PageFilling, PicturesStartAgainFromTheirTop) {
  for (int i = 0; i < 3; ++i) source_.Add(u"Text before the picture");
  source_.AddPicture(u"photo", 80, 150, 32);
  source_.Add(u"Text after the picture");
  LineFormatter f(&source_);
  f.SetGeometry(200, 3, 150, 1, 0);

  // A picture cut at the bottom of a page is shown whole on the next one.
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition()));
  // The entry before the end marker is the last line shown. The reference is used only until the
  // next layout.
  const LayoutLine& cut = f.Lines()[f.Lines().size() - 2];
  ASSERT_TRUE(cut.IsPictureSlice());
  EXPECT_EQ(f.End().paragraph, 3);
  // The page ends inside the picture, yet the next one begins at offset 0: unlike text, a picture
  // does not continue from the end of the page before.
  EXPECT_GT(f.End().offset, 0);
  ASSERT_TRUE(f.NextPage(dc_));
  EXPECT_EQ(f.Top(), TextPosition(3, 0));
  EXPECT_EQ(f.Lines().front().sliceTop, 0);

  // A stored position past the slices the picture has now starts it from its top.
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(3, 25)));
  EXPECT_EQ(f.Top(), TextPosition(3, 0));
  EXPECT_EQ(f.Lines().front().sliceTop, 0);
  EXPECT_TRUE(f.Lines().front().IsPictureSlice());
}

TEST_F(PageFilling, LineBackMovesEvenUnderATallTopLine) {
  for (int i = 0; i < 30; ++i) {
    Paragraph& p = source_.Add(u"Short line " + std::u16string(1, u'a' + i % 26));
    // One paragraph, number 5, is set wholly in a much larger size.
    if (i == 5) std::fill(p.attrs.begin(), p.attrs.end(), attr::WithSizeStep(0, 14));
  }
  const int32_t h = BaseMetrics().height;
  LineFormatter f(&source_);
  f.SetGeometry(400, 3, h * 10, 1, 0);
  // The tops pass over the tall paragraph: at 5 it heads the page, at 6 it is the line to be
  // gained. Thirty paragraphs keep a ten-line page full even from top 19.
  for (int32_t top = 1; top < 20; ++top) {
    SCOPED_TRACE(top);
    ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(top, 0)));
    const TextPosition before = f.Top();
    const TextPosition last = f.Lines()[f.Lines().size() - 2].start;
    // Giving up the last line makes room for one above. At top 6 the gained line needs more room
    // than that, and the page must still move back by exactly one line and fit.
    ASSERT_TRUE(f.LayoutEndingAt(dc_, last, f.Top()));
    CheckPage(f);
    EXPECT_LT(f.Top(), before);
    EXPECT_EQ(f.Top(), TextPosition(top - 1, 0));
  }
}

TEST_F(PageFilling, ShowPositionPagesForwardFromTheParagraphStart) {
  std::u16string longText;
  for (int i = 0; i < 60; ++i) longText += u"word" + std::u16string(1, u'a' + i % 26) + u" ";
  for (int i = 0; i < 5; ++i) source_.Add(longText);
  LineFormatter f(&source_);
  f.SetGeometry(150, 3, BaseMetrics().height * 4, 1, 0);
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition()));
  // False means that the page did not change.
  EXPECT_FALSE(f.ShowPosition(dc_, TextPosition(0, 1)));  // on the page already

  // Each paragraph has 60 words of 6 characters, 360 in all, so offset 200 is well inside the
  // fourth.
  const TextPosition target(3, 200);
  ASSERT_TRUE(f.ShowPosition(dc_, target));
  // A page holds its top but not its end, hence the different comparisons.
  EXPECT_LE(f.Top(), target);
  EXPECT_LT(target, f.End());
  const TextPosition shown = f.Top();
  // The same page is met paging forward from the start of the paragraph.
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(3, 0)));
  // Stops at the first top that is not before the shown page. If the seams differed, paging would
  // step past it and the check below would fail.
  while (f.Top() < shown && f.NextPage(dc_)) {
  }
  EXPECT_EQ(f.Top(), shown);
}

TEST_F(PageFilling, HighlightRunsOnIntoTheNextParagraph) {
  source_.Add(u"alpha beta gamma");
  source_.Add(u"delta epsilon");
  source_.Add(u"zeta");
  LineFormatter f(&source_);
  f.SetGeometry(400, 3, 400, 1, 0);
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition()));
  // Writes a dot for each unmarked character, so one string shows both what is marked and where.
  auto marked = [&](size_t line) {
    std::u16string text;
    const LayoutLine& l = f.Lines()[line];
    for (int32_t i = 0; i < l.Size(); ++i) text += (l.attrs[static_cast<uint32_t>(i)] & attr::kHighlight) ? l.text[static_cast<uint32_t>(i)] : u'.';
    return text;
  };
  // The first paragraph has 16 characters, so 5 of the 10 cover gamma and the other 5 go on into
  // delta. The paragraph break uses up none.
  EXPECT_TRUE(f.SetHighlight(TextPosition(0, 11), 10));
  EXPECT_EQ(marked(0), u"...........gamma");
  EXPECT_EQ(marked(1), u"delta........");
  EXPECT_EQ(marked(2), u"....");
  // A line with marks loses its plain flag, and a line the highlight does not reach keeps it.
  EXPECT_FALSE(f.Lines()[0].flags & lineflag::kPlain);
  EXPECT_TRUE(f.Lines()[2].flags & lineflag::kPlain);
  // Setting the same highlight again changes nothing and says so.
  EXPECT_FALSE(f.SetHighlight(TextPosition(0, 11), 10));
  // A new layout keeps the highlight; removing it clears every mark.
  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition()));
  EXPECT_EQ(marked(1), u"delta........");
  EXPECT_TRUE(f.SetHighlight(TextPosition(), 0));
  EXPECT_EQ(marked(0), u"................");
  EXPECT_EQ(marked(1), u".............");
}

TEST_F(PageFilling, PositionsAndDistances) {
  source_.Add(u"0123456789");   // 10
  source_.Add(u"abc");          // 3
  source_.Add(u"");             // counts as 1
  source_.Add(u"xyzxyz");       // 6
  LineFormatter f(&source_);
  f.SetGeometry(400, 3, 400, 1, 0);
  struct Case {
    TextPosition a, b;
    int32_t distance;
  };
  // Positions outside the text are clamped first: (-4, -1) counts as (0, 0), and (99, 5) as the
  // end of the last paragraph, 10 + 3 + 1 + 6 = 20 from the start. From (0, 8) to (1, 1) is 2
  // characters left plus 1.
  const Case cases[] = {
      {{0, 2}, {0, 7}, 5},
      {{0, 8}, {1, 1}, 3},
      {{0, 8}, {3, 2}, 2 + 3 + 1 + 2},
      {{-4, -1}, {0, 3}, 3},
      {{0, 0}, {99, 5}, 10 + 3 + 1 + 6},
      {{1, 50}, {3, 0}, 0 + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.CharDistance(c.a, c.b), c.distance) << testing::Describe(c.a) << " " << testing::Describe(c.b);
    EXPECT_EQ(f.CharDistance(c.b, c.a), -c.distance) << testing::Describe(c.a) << " " << testing::Describe(c.b);
  }

  // A top is clamped to the last character of the last paragraph, offset 5 of 6, not to the
  // position after it.
  f.SetTop(TextPosition(9, 99, 3));
  EXPECT_EQ(f.Top(), TextPosition(3, 5, 0));
  f.SetTop(TextPosition(-1, -1, -1));
  EXPECT_EQ(f.Top(), TextPosition(0, 0, 0));
  EXPECT_TRUE(f.AtStart());
  // The document's end is the start of the paragraph after the last, a position that no top can
  // have.
  EXPECT_EQ(f.DocumentEnd(), TextPosition(4, 0));

  TextPosition p(1, 3);
  f.StepForward(p);
  EXPECT_EQ(p, TextPosition(2, 0));
  f.StepBackward(p);
  EXPECT_EQ(p, TextPosition(1, 3));
  // From beyond the text, stepping back lands behind the last character, at offset 6, where SetTop
  // would stop at 5.
  p = TextPosition(9, 0);
  f.StepBackward(p);
  EXPECT_EQ(p, TextPosition(3, 6));

  ASSERT_TRUE(f.LayoutFrom(dc_, TextPosition(2, 0)));
  EXPECT_TRUE(f.AtEnd());
  // A column number out of range gives an empty column.
  EXPECT_EQ(f.ColumnLines(1).Count(), 0);
  EXPECT_EQ(f.ColumnLines(-1).Count(), 0);
  const size_t lines = f.Lines().size();
  EXPECT_FALSE(f.LayoutFrom(dc_, TextPosition(4, 0)));  // past the last paragraph: the page stays
  EXPECT_EQ(f.Lines().size(), lines);
  EXPECT_EQ(f.Top(), TextPosition(2, 0));
}

}  // namespace
}  // namespace korvo
