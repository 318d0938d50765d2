/*
 * Pins how LineFormatter turns a paragraph into lines: where a line may break, how spare pixels
 * are spread, where indents and alignment place it, and what becomes of pictures, blank paragraphs
 * and loose text. A test adds a paragraph to a FakeSource, adjusts its attributes, flags or
 * indents through the returned reference, lays it out and reads the LayoutLines. Those changes
 * must come before the layout call. The break cases derive their widths from measured text plus or
 * minus a pixel, so the room is exact. MarkHyphenation is also tested by itself, without a
 * formatter or a font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/hyphenation.h"
#include "layout/layout_fixture.h"
#include "layout/line_formatter.h"

namespace korvo {
namespace {

using testing::FakeSource;

// Bundles the formatter's setup with a source that lives as long as the test, so paragraphs of
// earlier cases stay in it while later ones are laid out.
class LineBreaking : public testing::LayoutTest {
 protected:
  // Lays the paragraph out on a line `width` pixels wide, without margins.
  LineArray Layout(Paragraph paragraph, int32_t width, bool hyphenate = false, bool justify = false) {
    LineFormatter formatter(&source_);
    formatter.SetGeometry(width, 0, 10000, 1, 0);
    // No fallback language is given here; a test that depends on the language sets
    // source_.language instead.
    formatter.SetHyphenate(hyphenate);
    formatter.SetJustify(justify);
    LineArray lines;
    // A default position serves for later paragraphs too, since the paragraph itself is passed in
    // and the tests look just at the offsets.
    TextPosition p;
    formatter.LayoutParagraph(dc_, paragraph, p, lines, 10000);
    return lines;
  }
  std::vector<std::u16string> Texts(const LineArray& lines) {
    std::vector<std::u16string> texts;
    for (const LayoutLine& line : lines) texts.push_back(TextOf(line));
    return texts;
  }

  FakeSource source_;
};

// One row of BreakRules. A slack of 0 demands that text exactly as wide as the line fits, and -1
// makes the line one pixel too narrow for it.
struct BreakCase {
  const char* name;
  std::u16string text;
  std::u16string fit;  // the line is as wide as this text plus `slack` pixels
  int32_t slack;
  bool hyphenate;
  // A mark sits on the letter that would start the next line: in "unbelievableness" mark 12 is on
  // the "n", giving "unbelievable-" and "ness".
  std::vector<uint32_t> marks;  // hyphenation points a document set (soft hyphens)
  std::vector<std::u16string> lines;  // the first lines expected
};

// The rows come in pairs that differ in one condition. With marks at 2, 6 and 12, a line exactly
// as wide as "unbelievable-" breaks at 12; one pixel less and the hyphen has no room, so the break
// falls back to 6 and "unbeli-". With hyphenation off the same marks are ignored and the word is
// cut where the room ends, without a hyphen.
TEST_F(LineBreaking, BreakRules) {
  // Every line is wider than the narrowest line layout allows (50 pixels).
  const BreakCase cases[] = {
      {"at the last space that fits", u"first second third", u"first second", 1, false, {}, {u"first second", u"third"}},
      {"spaces starting a line are skipped", u"something   else", u"something", 1, false, {}, {u"something", u"else"}},
      {"after a dash followed by a letter", u"wellknown-fellow", u"wellknown-fe", 1, false, {}, {u"wellknown-", u"fellow"}},
      {"not after a dash followed by a digit", u"pages 10-20", u"pages 10-2", 1, false, {}, {u"pages", u"10-20"}},
      {"not at a dash that does not fit itself", u"abcdefgh-ij", u"abcdefgh", 1, false, {}, {u"abcdefgh", u"-ij"}},
      {"after an em dash", u"anyone\u2014twofold", u"anyone\u2014t", 1, false, {}, {u"anyone\u2014", u"twofold"}},
      {"after an en dash", u"anyone\u2013twofold", u"anyone\u2013t", 1, false, {}, {u"anyone\u2013", u"twofold"}},
      {"a long word is cut without a hyphen", u"mmmmmmmmmmmmmmm", u"mmmmmm", 1, false, {}, {u"mmmmmm", u"mmmmmm", u"mmm"}},
      {"at a marked point with a hyphen", u"unbelievableness", u"unbelievable-", 0, true, {2, 6, 12},
       {u"unbelievable-", u"ness"}},
      {"the hyphen itself must fit", u"unbelievableness", u"unbelievable-", -1, true, {2, 6, 12}, {u"unbeli-"}},
      {"marks unused when hyphenation is off", u"unbelievableness", u"unbelievable-", 0, false, {2, 6, 12},
       {u"unbelievable", u"ness"}},
      {"Cyrillic hyphenation", u"программирование", u"программиро-", 0, true, {}, {u"программиро-", u"вание"}},
      {"Cyrillic, one point less", u"программирование", u"программиро-", -1, true, {}, {u"программи-", u"рование"}},
  };
  source_.language = "zxx";  // no patterns: the document's marks and the built-in rule only
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is good until the next Add, which may move the vector's elements, so it is
    // taken anew for each case.
    Paragraph& p = source_.Add(c.text);
    for (uint32_t at : c.marks) p.attrs[at] |= attr::kHyphenPoint;
    const std::vector<std::u16string> texts = Texts(Layout(p, Width(c.fit) + c.slack, c.hyphenate));
    // A row may list just the leading lines, as the "unbeli-" one does, so more lines are fine but
    // fewer would make the loop read past the end.
    ASSERT_GE(texts.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(texts[i], c.lines[i]) << "line " << i;
  }
}

TEST_F(LineBreaking, LinesCoverTheParagraphAndRecordWhereTheyStart) {
  Paragraph& p = source_.Add(u"something   else", attr::kBold);
  const LineArray lines = Layout(p, Width(u"something", attr::kBold) + 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start.offset, 0);
  EXPECT_EQ(lines[0].length, 9);
  // Compared as a whole, not bit by bit, so a stray extra flag fails too.
  EXPECT_EQ(lines[0].flags, lineflag::kFirst);
  // The three spaces at 9 to 11 belong to neither line: the first has length 9 and the second
  // starts at 12.
  EXPECT_EQ(lines[1].start.offset, 12);
  EXPECT_EQ(TextOf(lines[1]), u"else");
  EXPECT_EQ(lines[1].flags, lineflag::kLast);
  // Measured in bold, because the attribute word chooses the font and with it the widths.
  EXPECT_EQ(WidthOf(lines[1]), Width(u"else", attr::kBold));
}

TEST_F(LineBreaking, TheAddedHyphenTakesTheLettersAttributesWithoutTheMark) {
  const uint16_t italic = attr::kItalic | (2 << attr::kColorShift);
  Paragraph& p = source_.Add(u"программирование", italic);
  const LineArray lines = Layout(p, Width(u"программи-", italic), true);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(TextOf(lines[0]), u"программи-");
  // The length leaves the added hyphen out: nine letters of the paragraph, but ten entries in
  // text, attrs and widths.
  EXPECT_EQ(lines[0].length, 9);
  for (uint16_t a : lines[0].attrs) EXPECT_EQ(a, italic);
  // This line begins with the letter the break was allowed before, so a hyphenation mark copied
  // along from the paragraph would show up here.
  for (uint16_t a : lines[1].attrs) EXPECT_EQ(a & attr::kHyphenPoint, 0);
  EXPECT_EQ(lines[0].widths[9], Width(u"-", italic));
  EXPECT_EQ(lines[1].start.offset, 9);
}

// In these rows a mark has at least three letters of its word on either side. "библиотека" is
// marked at 3, 5 and 6 but not at 8, which would leave "ка" alone, and "молоко" gets none because
// its syllables end after two and four letters. Offsets count from the start of the text, so the
// same word two characters further on has 5, 7 and 8.
TEST(Hyphenation, MarksCyrillicWords) {
  struct Case {
    std::u16string text;
    std::vector<uint32_t> marked;
  };
  const Case cases[] = {
      {u"библиотека", {3, 5, 6}},
      {u"программирование", {4, 7, 9, 11, 13}},
      {u"разъезд", {4}},
      {u"молоко", {}},
      {u"хорошо", {}},
      {u"мир", {}},
      {u"a библиотека, b", {5, 7, 8}},
      {u"library", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()).size());
    Paragraph p;
    p.text = SharedArray<char16_t>(c.text.data(), static_cast<uint32_t>(c.text.size()));
    p.attrs = SharedArray<uint16_t>(static_cast<uint32_t>(c.text.size()));
    std::fill(p.attrs.begin(), p.attrs.end(), uint16_t(0));
    p.length = p.text.Count();
    Paragraph shared = p;  // the marks land in the buffer every copy sees
    MarkHyphenation(p);
    // The flag is set in p itself, while the marks go to the attribute buffer that p and its copy
    // share.
    EXPECT_TRUE(p.flags & para::kHyphenated);
    std::vector<uint32_t> marked;
    for (uint32_t i = 0; i < shared.attrs.Count(); ++i) {
      if (shared.attrs[i] & attr::kHyphenPoint) marked.push_back(i);
    }
    EXPECT_EQ(marked, c.marked);
    // The flag is cleared so that the second run cannot lean on it and has to cope with letters
    // already marked.
    shared.flags = 0;
    MarkHyphenation(shared);  // marking again changes nothing
    std::vector<uint32_t> again;
    for (uint32_t i = 0; i < shared.attrs.Count(); ++i) {
      if (shared.attrs[i] & attr::kHyphenPoint) again.push_back(i);
    }
    EXPECT_EQ(again, marked);
  }
}

TEST_F(LineBreaking, JustifiedLinesAreFlushAtBothEdges) {
  const std::u16string text =
      u"Вечером над рекой поднялся туман, и старый паромщик долго сидел на берегу, глядя, как медленно "
      u"гаснут огни деревни.";
  const int32_t width = 180;
  // Both ways, because an added hyphen is one more glyph that has to be counted when the spare
  // pixels are worked out.
  for (bool hyphenate : {false, true}) {
    SCOPED_TRACE(hyphenate);
    Paragraph& p = source_.Add(text);
    const LineArray lines = Layout(p, width, hyphenate, true);
    ASSERT_GT(lines.size(), 3u);
    // The last line is left out here and checked below: it keeps its natural width. Writing i + 1
    // avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].x, 0) << i;
      // The stretch is kept in the widths of the characters, so their sum must be exactly 180; a
      // remainder lost in division would show.
      EXPECT_EQ(WidthOf(lines[i]), width) << i;
    }
    EXPECT_LT(WidthOf(lines.back()), width);
    EXPECT_EQ(WidthOf(lines.back()), Width(TextOf(lines.back())));
  }
}

TEST_F(LineBreaking, JustificationSpreadsTheSparePixelsOverTheSpacesInOrder) {
  Paragraph& p = source_.Add(u"aaa bbb ccc ddd eeeeeeeeeeeeeeeeeeee");
  const LineArray lines = Layout(p, Width(u"aaa bbb ccc ddd") + 7, false, true);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(TextOf(lines[0]), u"aaa bbb ccc ddd");
  const int32_t space = Width(u" ");
  // Seven spare pixels over three spaces are two for each and one left over, which goes to the
  // first: 3, 2, 2. The spaces are at 3, 7 and 11, and the letters keep their widths.
  EXPECT_EQ(lines[0].widths[3] - space, 3);
  EXPECT_EQ(lines[0].widths[7] - space, 2);
  EXPECT_EQ(lines[0].widths[11] - space, 2);
  EXPECT_EQ(lines[0].widths[0], Width(u"a"));
}

// Spaces the line ends with (two after a full stop, say) take no room, so the last glyph still
// reaches the right edge.
TEST_F(LineBreaking, TrailingSpacesOfAJustifiedLineTakeNoRoom) {
  Paragraph& p = source_.Add(u"aa bb cc  dddddddddddddddddddddddddddddddddddd");
  const LineArray lines = Layout(p, Width(u"aa bb cc  ") + 5, false, true);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(TextOf(lines[0]), u"aa bb cc ");
  // Index 8 is the one trailing space the line keeps. Its width is zero and the room it would take
  // is given to the gaps between the words, so the eight characters before it span the full width.
  EXPECT_EQ(lines[0].widths[8], 0);
  EXPECT_EQ(lines[0].Advance(8), Width(u"aa bb cc  ") + 5);
}

TEST_F(LineBreaking, OneLineParagraphsAndLastLinesAreNeverJustified) {
  Paragraph& one = source_.Add(u"a b c");
  const LineArray single = Layout(one, 300, false, true);
  ASSERT_EQ(single.size(), 1u);
  // The one line is both first and last, and being last is enough to keep it at its natural width
  // on a line with plenty of room.
  EXPECT_EQ(single[0].flags, lineflag::kFirst | lineflag::kLast);
  EXPECT_EQ(WidthOf(single[0]), Width(u"a b c"));
}

TEST_F(LineBreaking, AlignmentAndIndents) {
  // Indents are in 1/25 inch, and left and first are added before the conversion to pixels. At 96
  // pixels per inch 2 and 3 together give 96 * 5 / 25 = 19, while converting them apart would give
  // 7 + 11 = 18.
  const int32_t ppi = dc_.PixelsPerInch();
  struct Case {
    const char* name;
    uint8_t flags;
    uint32_t left, right, first;
    int32_t width;
    int32_t x;      // of the first line; -1: (room - text) / 2, -2: room - text
    int32_t room;   // the width left for the first line
  };
  // In the last row a left indent of 1000 is forty inches, far wider than the line, so it is held
  // to 250 to keep 50 pixels for text.
  const int32_t w = 300;
  const Case cases[] = {
      {"left with a first-line indent", 0, 0, 0, 5, w, ppi * 5 / 25, w - ppi * 5 / 25},
      {"left and first indents add up", 0, 2, 0, 3, w, ppi * 5 / 25, w - ppi * 5 / 25},
      {"centred: no first-line indent", para::kCenter, 0, 0, 5, w, -1, w},
      {"right-aligned: no first-line indent", para::kRight, 0, 0, 5, w, -2, w},
      {"right indent narrows the right", para::kRight, 0, 10, 0, w, -2, w - ppi * 10 / 25},
      {"at least 50 pixels are left", 0, 1000, 0, 0, w, w - 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paragraph& p = source_.Add(u"Short", 0, c.flags);
    p.leftIndent = c.left;
    p.rightIndent = c.right;
    p.firstIndent = c.first;
    const LineArray lines = Layout(p, c.width);
    ASSERT_EQ(lines.size(), 1u);
    const int32_t text = Width(u"Short");
    int32_t x = c.x;
    // The negative x values are markers, resolved here because the place of centred and
    // right-aligned text depends on its measured width.
    if (x == -1) x = (c.room - text) / 2;
    if (x == -2) x = c.room - text;
    EXPECT_EQ(lines[0].x, x);
  }
}

// A ragged paragraph (verse, code) is set flush left even where the reader justifies, and its
// wrapped lines hang in by 8/25 inch beyond its left indent; its first line takes the
// first-line indent.
TEST_F(LineBreaking, RaggedParagraphsHangTheirWrappedLinesAndAreNeverJustified) {
  const std::u16string text =
      u"The sea was calm and the light lay long across the water while the boats came slowly home to harbour";
  const int32_t ppi = dc_.PixelsPerInch();
  // The hang adds to the left indent but not to the first-line one: with left 5 and first 2, the
  // first line stands at 7 units and the wrapped ones at 5 + 8 = 13.
  const int32_t hang = ppi * 8 / 25;
  struct Case {
    const char* name;
    uint8_t flags;
    uint32_t left, first;
    bool justify;
    int32_t firstX, wrappedX;  // -1: the lines are justified, flush at both edges
  } cases[] = {
      {"ragged under Justify", para::kRagged, 0, 0, true, 0, hang},
      {"ragged with indents", para::kRagged, 5, 2, false, ppi * 7 / 25, ppi * 13 / 25},
      {"plain under Justify", 0, 0, 0, true, 0, -1},
  };
  const int32_t width = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paragraph& p = source_.Add(text, 0, c.flags);
    p.leftIndent = c.left;
    p.firstIndent = c.first;
    const LineArray lines = Layout(p, width, false, c.justify);
    // At least two wrapped lines are needed, so that in the justified row one of them is not the
    // last and its full width gets checked.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0].x, c.firstX);
    for (size_t i = 1; i < lines.size(); ++i) {
      if (c.wrappedX < 0) {
        EXPECT_EQ(lines[i].x, 0) << i;
        if (i + 1 < lines.size()) {
          EXPECT_EQ(WidthOf(lines[i]), width) << i;
        }
        continue;
      }
      EXPECT_EQ(lines[i].x, c.wrappedX) << i;
      EXPECT_EQ(WidthOf(lines[i]), Width(TextOf(lines[i]))) << i << ": set at its natural width";
      // The hang must come out of the room for text; a line broken for the full width and then
      // shifted would stick out on the right.
      EXPECT_LE(lines[i].x + WidthOf(lines[i]), width) << i;
    }
  }
}

TEST_F(LineBreaking, BlankParagraphsAreOneLineOfTheBaseFont) {
  for (const std::u16string& text : {std::u16string(), std::u16string(u" ")}) {
    // The large size step must have no effect: with nothing to show, the line takes its height
    // from the base font, and even the single space is dropped from it.
    Paragraph& p = source_.Add(text, attr::WithSizeStep(0, 10));
    const LineArray lines = Layout(p, 200);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].flags, lineflag::kFirst | lineflag::kLast | lineflag::kPlain);
    EXPECT_EQ(lines[0].height, BaseMetrics().height);
    EXPECT_EQ(lines[0].ascent, BaseMetrics().ascent);
    EXPECT_EQ(lines[0].Size(), 0);
  }
}

TEST_F(LineBreaking, LargerRunsRaiseTheLine) {
  const uint16_t big = attr::WithSizeStep(0, 8);
  Paragraph& p = source_.Add(u"small BIG small");
  for (uint32_t i = 6; i < 9; ++i) p.attrs[i] = big;
  const LineArray lines = Layout(p, 400);
  ASSERT_EQ(lines.size(), 1u);
  // Selecting a font changes the shared context, so the metrics are compared before the Width
  // calls below select others.
  dc_.SelectFont(8, 0, true);
  EXPECT_EQ(lines[0].height, dc_.GetLineMetrics().height);
  EXPECT_EQ(lines[0].ascent, dc_.GetLineMetrics().ascent);
  // Runs are measured apart and added up, each in its own font.
  EXPECT_EQ(WidthOf(lines[0]), Width(u"small ") + Width(u"BIG", big) + Width(u" small"));
}

TEST_F(LineBreaking, InlinePicturesStandOnTheBaseline) {
  Paragraph& p = source_.Add(u"ab*cd");
  source_.MakeInlinePicture(p, 2, u"pic", 30, 40);
  const LineArray lines = Layout(p, 400);
  ASSERT_EQ(lines.size(), 1u);
  const LineMetrics base = BaseMetrics();
  EXPECT_EQ(lines[0].ascent, 40);
  // The picture replaces the ascent, and the part of the base font below the baseline stays under
  // it.
  EXPECT_EQ(lines[0].height, base.height - base.ascent + 40);
  EXPECT_EQ(lines[0].widths[2], 30);
  // A picture wider than what is left of the line is scaled to it.
  Paragraph& q = source_.Add(u"abcdefgh*cd");
  source_.MakeInlinePicture(q, 8, u"pic", 30, 40);
  const LineArray narrow = Layout(q, Width(u"abcdefgh") + 15);
  ASSERT_GE(narrow.size(), 1u);
  // With 15 pixels left the 30 by 40 picture is halved to 15 by 20, keeping its aspect, and the
  // ascent follows the scaled height.
  EXPECT_EQ(narrow[0].widths[8], 15);
  EXPECT_EQ(narrow[0].ascent, 20);
}

TEST_F(LineBreaking, PicturesAreCutIntoSlices) {
  Paragraph& p = source_.AddPicture(u"tall", 100, 300, 32);
  LineFormatter formatter(&source_);
  formatter.SetGeometry(200, 4, 400, 1, 0);
  LineArray lines;
  // Goes in as the place to start and comes out as the place to continue.
  TextPosition at;
  // ceil(300 / 32) = 10 rows is raised to 16: 19 slices, the last one 12 rows for 14 characters.
  EXPECT_EQ(formatter.LayoutParagraph(dc_, p, at, lines, 10000), 300);
  ASSERT_EQ(lines.size(), 19u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].flags, lineflag::kPicture);
    EXPECT_EQ(lines[k].sliceTop, static_cast<int32_t>(k) * 16);
    // A slice stands for one placeholder character until the last, which takes the rest: 18 slices
    // use 18 of the 32, leaving 14. In the same way 18 slices of 16 rows end at row 288, leaving
    // 12 of the 300.
    EXPECT_EQ(lines[k].start.offset, static_cast<int32_t>(k));
    // Centred in the 200 pixels, then moved back by the 4 given as the second geometry argument:
    // 46.
    EXPECT_EQ(lines[k].x, (200 - 100) / 2 - 4);
    EXPECT_EQ(lines[k].ascent, 200);
    EXPECT_EQ(lines[k].pictureMaxHeight, 400);
  }
  EXPECT_EQ(lines.back().height, 12);
  EXPECT_EQ(lines.back().length, 14);
  EXPECT_EQ(at.offset, 32);

  // A slice is never split: what does not fit continues elsewhere.
  lines.clear();
  at = TextPosition();
  // Two slices of 16 rows fit into 40 and a third would need 48, so 32 rows are used and the
  // position stops at the third slice.
  EXPECT_EQ(formatter.LayoutParagraph(dc_, p, at, lines, 40), 32);
  EXPECT_EQ(at.offset, 2);
  // Ten rows cannot take even one slice, and the result is -1 instead of a height.
  EXPECT_EQ(formatter.LayoutParagraph(dc_, p, at, lines, 10), -1);
}

TEST_F(LineBreaking, FreeTextForThePopup) {
  LineFormatter formatter(&source_);
  formatter.SetGeometry(400, 0, 500, 1, 0);
  formatter.SetJustify(true);
  const std::u16string text = u"First note\r\n\r\nsecond piece that is rather longer than the box";
  // Width and height go in as limits and come back as the space the text really used.
  int32_t width = 120;
  int32_t height = 500;
  LineArray lines;
  formatter.LayoutText(dc_, width, height, attr::WithSizeStep(attr::kBold, -2), text.data(),
                       static_cast<int32_t>(text.size()), lines);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(TextOf(lines[0]), u"First note");
  EXPECT_EQ(lines[0].attrs[0], attr::WithSizeStep(0, -2));  // only the size step is kept
  // The offset counts within the piece; in the whole text this one starts at 14.
  EXPECT_EQ(lines[1].start.offset, 0);                       // the second piece begins anew
  int32_t used = 0;
  int32_t widest = 0;
  for (const LayoutLine& line : lines) {
    used += line.height;
    widest = std::max(widest, line.x + WidthOf(line));
    // The limit is written out because width was overwritten by the call.
    EXPECT_LE(line.x + WidthOf(line), 120);
  }
  EXPECT_EQ(height, used);
  EXPECT_EQ(width, widest);
  EXPECT_EQ(formatter.TextWidth(), 400);  // the page's own width is given back
  EXPECT_TRUE(formatter.Justify());

  // A height limit keeps the pieces that fit.
  int32_t w2 = 120;
  // One pixel more than the first line needs, which is too little for a second.
  int32_t h2 = lines[0].height + 1;
  formatter.LayoutText(dc_, w2, h2, attr::WithSizeStep(0, -2), text.data(), static_cast<int32_t>(text.size()),
                       lines);
  // The array still held the first layout when passed in, so a count of one also shows that its
  // old contents were replaced.
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(h2, lines[0].height);
  EXPECT_EQ(lines[0].x, 0);  // the common first-line indent is taken off
}

}  // namespace
}  // namespace korvo
