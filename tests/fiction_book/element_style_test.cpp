/*
 * Checks how style descriptions become text formatting, from the lowest step up. ScanFormat pulls
 * typed fields out of text, StyleTable turns rows into records found by element name and lays the
 * user's stored values over them, and StyleState applies one record after another and takes them
 * back in reverse. StylesheetReader fills a DocumentStyles from definitions written as text. The
 * preset tests then run the whole chain on small books opened through TheStyleTable(), which is
 * shared state and has to be loaded before a book is opened; the other tests work on tables of
 * their own.
 */
#include "fiction_book/element_style.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "document/paragraph.h"
#include "fiction_book/fiction_book_fixture.h"
#include "text/scan_format.h"
#include "fiction_book/style_state.h"
#include "fiction_book/stylesheet_reader.h"
#include "platform/utf.h"

namespace korvo {
namespace {

// Find takes names as namespace, bar, local name. The bar is part of this constant, so a test only
// appends the local name.
const std::u16string kQualified = u"http://www.gribuser.ru/xml/fictionbook/2.0|";

// Status and count have to be read together: text that runs out early still gives kScanDone, so
// "1" against "%d,%d" is done with a count of 1. In "1;2" the comma meets the semicolon at offset
// 1, which gives a mismatch with one unit consumed and the first value already stored. Clamping
// changes the value but not the length: "-300" gives -100 and still consumes four units.
TEST(ElementStyles, ScanFormatFieldsAndStatus) {
  struct Case {
    const char16_t* text;
    const char* format;
    int status;
    int count;
    int32_t value;
    uint32_t consumed;
  } cases[] = {
      {u"  42", " %d", kScanDone, 1, 42, 4},
      {u"+5", "%-100,100,127d", kScanDone, 1, 5, 2},
      {u"-300", "%-100,100,127d", kScanDone, 1, -100, 4},   // clamped below
      {u"300", "%-100,100,127d", kScanDone, 1, 100, 3},     // and above
      {u"*", "%-100,100,127d", kScanDone, 1, 127, 1},       // parameter 3
      {u"*", "%-100,100d", kScanNoNumber, 0, 0, 0},         // no third parameter: no "*"
      {u"300", "%100,-100d", kScanDone, 1, 300, 3},         // reversed bounds: no clamping
      {u"-7", "%0d", kScanDone, 1, 0, 2},                   // one bound: only below
      {u"x", "%d", kScanNoNumber, 0, 0, 0},
      {u"1;2", "%d,%d", kScanMismatch, 1, 1, 1},
      {u"1", "%d,%d", kScanDone, 1, 1, 1},                  // the text ran out first
      {u"1", "%q", kScanBadFormat, 0, 0, 0},
      {u"1", "%", kScanBadFormat, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    int32_t value = 0;
    // Formats with two conversions need a second target, even though only the first value is
    // compared.
    int32_t second = 0;
    // Starts at values no case expects, as does consumed below, so a return path that forgets to
    // set them fails the comparison.
    int count = -1;
    uint32_t consumed = 99;
    int status = ScanFormat(text.data(), static_cast<uint32_t>(text.size()), c.format, &consumed, &count, &value,
                            &second);
    EXPECT_EQ(status, c.status) << c.format;
    EXPECT_EQ(count, c.count) << c.format;
    EXPECT_EQ(consumed, c.consumed) << c.format;
    // With a count of 0 nothing was converted, so the target has no value worth comparing.
    if (c.count > 0) {
      EXPECT_EQ(value, c.value) << c.format;
    }
  }
}

// A space in the format also matches a tab in the text. "%3t" reads "name" up to the colon but
// stores only "na" and the terminator; the letters that do not fit are still passed over, or the
// ":" after it would not match. The output arguments have to follow the order and types of the
// conversions.
TEST(ElementStyles, ScanFormatTextConversions) {
  std::u16string text = u"Title\t+5 +\tqtfd name:rest";
  std::u16string word, flags, stopped;
  int32_t size = 0;
  char16_t bold = 0;
  char16_t buffer[4];
  int count = 0;
  EXPECT_EQ(ScanFormat(text.data(), static_cast<uint32_t>(text.size()), "%S %d %c %S %3t:%T", nullptr, &count, &word,
                       &size, &bold, &flags, buffer, &stopped),
            kScanDone);
  // Counts the conversions, not the literal colon: %S, %d, %c, %S, %3t and %T.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(word, u"Title");
  EXPECT_EQ(size, 5);
  EXPECT_EQ(bold, u'+');
  EXPECT_EQ(flags, u"qtfd");
  EXPECT_EQ(std::u16string(buffer), u"na");  // a buffer of three units keeps two and the end
  EXPECT_EQ(stopped, u"rest");
}

// Comparing addresses, not contents, shows that several spellings reach one record. Record 0 is
// the fallback: a name from another namespace and a null name both end there, so Find can return a
// reference in every case here.
TEST(ElementStyles, BuiltInTable) {
  StyleTable table;
  table.Load();
  ASSERT_EQ(table.Count(), 29);
  EXPECT_EQ(table.At(0).flags, 0u);
  EXPECT_EQ(table.At(0).bold, kInherit);

  const ElementStyle& title = table.Find((kQualified + u"title").c_str());
  EXPECT_EQ(title.name, u"Title");
  EXPECT_EQ(title.sizeDelta, 5);
  EXPECT_EQ(title.bold, 1);
  EXPECT_EQ(title.italic, kInherit);
  EXPECT_EQ(title.align, 2);
  EXPECT_EQ(title.flags, style::kEmptyAfter | style::kTitle | style::kFormatted | style::kAnchor);
  EXPECT_EQ(&table.Find(u"|title"), &title);
  EXPECT_EQ(&table.Find(u"title"), &title);
  EXPECT_EQ(&table.Find(u"http://example.com/other|section"), &table.At(0));
  EXPECT_EQ(&table.Find(nullptr), &table.At(0));

  const ElementStyle& emphasis = table.Find(u"e");  // both names of the row
  EXPECT_EQ(&emphasis, &table.Find(u"emphasis"));
  EXPECT_EQ(emphasis.colour, 5);
  EXPECT_EQ(emphasis.italic, kInherit);
  EXPECT_EQ(table.Find(u"strong").bold, 1);
  // Names beginning with ">" are looked up like element names, with or without the bar in front.
  EXPECT_EQ(table.Find(u"|>link").underline, 1);
  EXPECT_EQ(table.Find(u"|>link").colour, 1);
  EXPECT_EQ(table.Find(u">footnote").colour, 2);
  EXPECT_EQ(table.Find(u"text-author").name, u"Text author");
  EXPECT_EQ(table.Find(u"epigraph").leftIndent, -8);
  EXPECT_EQ(table.Find(u"p").firstIndent, 3);
  EXPECT_EQ(table.Find(u"custom-info").flags, style::kDescItem | style::kParagraph | style::kContent);
  EXPECT_EQ(table.Find(u"image").flags, style::kPicture);
  EXPECT_EQ(table.Find(u"br").flags, style::kLineBreak);
}

TEST(ElementStyles, LinesThatDoNotReadAreSkipped) {
  const std::u16string text =
      u"\uFEFF# a comment\r\n"
      u" indented line\r\n"
      u"Short * * * *\r\n"                                  // too few fields
      u"Big   200 + - x 9 J -300 4 5 pq_z one,,two\r\n";    // clamped values, odd letters
  StyleTable table;
  table.Load(text.data(), static_cast<uint32_t>(text.size()));
  // Record 0 and "Big". The comment, the indented line and the row with too few fields add no
  // record.
  ASSERT_EQ(table.Count(), 2);
  // The row's fields are held to their limits: 200 becomes 100, 9 becomes colour 8 and -300
  // becomes -100. The empty name between the two commas does not stop "two" from being read.
  const ElementStyle& big = table.Find(u"two");
  EXPECT_EQ(&big, &table.Find(u"one"));
  EXPECT_EQ(big.sizeDelta, 100);
  EXPECT_EQ(big.bold, 1);
  EXPECT_EQ(big.italic, 0);
  EXPECT_EQ(big.underline, kInherit);  // neither "+" nor "-"
  EXPECT_EQ(big.colour, 8);
  EXPECT_EQ(big.align, 4);
  EXPECT_EQ(big.leftIndent, -100);
  EXPECT_EQ(big.flags, style::kParagraph | style::kEmptyAfter);  // "_" and "z" name no flag
}

// An override is nine comma-separated numbers: size, bold, italic, underline, colour, alignment,
// then the indents, with 127 standing for kInherit. A string with any other count, such as the
// eight numbers for "Strong", leaves the record as the table had it.
TEST(ElementStyles, OverridesApplyAndAreGivenBack) {
  const std::map<std::u16string, std::u16string> stored = {
      {u"Title", u"2,1,127,127,3,2,127,127,127"},
      {u"Strong", u"1,2,3,4,5,6,7,8"},  // eight numbers: ignored
      {u"Text author", u"-3,0,1,1,300,1,-5,6,7"},
  };
  StyleTable table;
  // Null text with length 0 selects the built-in table. The callback is asked by style name, not
  // element name, and returns an empty string where nothing is stored.
  table.Load(nullptr, 0, [&](const std::u16string& name) {
    auto found = stored.find(name);
    return found == stored.end() ? std::u16string() : found->second;
  });
  const ElementStyle& title = table.Find(u"title");
  EXPECT_EQ(title.sizeDelta, 2);
  EXPECT_EQ(title.bold, 1);
  EXPECT_EQ(title.italic, kInherit);
  EXPECT_EQ(title.underline, kInherit);
  EXPECT_EQ(title.colour, 3);
  EXPECT_EQ(title.align, 2);
  EXPECT_EQ(title.leftIndent, kInherit);
  EXPECT_EQ(table.Find(u"strong").sizeDelta, kInherit);
  EXPECT_EQ(table.Find(u"strong").bold, 1);
  const ElementStyle& author = table.Find(u"text-author");
  EXPECT_EQ(author.sizeDelta, -3);
  // 300 - 256 = 44, and 44 is also what Overrides writes back below.
  EXPECT_EQ(author.colour, 300 & 0xFF);  // the 8-bit fields keep the low byte
  EXPECT_EQ(author.leftIndent, -5);

  // At gives a reference into the table, so a change made through it shows up in Overrides.
  table.At(table.Count() - 1).sizeDelta = -2;  // "Stylesheet"
  std::map<std::u16string, std::u16string> kept;
  // The emplace fails on a repeated name, so this also checks that no style is listed twice.
  for (const auto& [name, value] : table.Overrides()) EXPECT_TRUE(kept.emplace(name, value).second) << ToUtf8(name);
  // One changed field is enough to write out all nine, with 127 for those that inherit.
  EXPECT_EQ(kept[u"Stylesheet"], u"-2,127,127,127,127,127,127,127,127");
  EXPECT_EQ(kept[u"Text author"], u"-3,0,1,1,44,1,-5,6,7");
  EXPECT_EQ(kept[u"Title"], u"2,1,127,127,3,2,127,127,127");
  EXPECT_EQ(kept.count(u""), 0u);  // record 0 has no name to keep
}

// Builds a style for the indent checks; passing 127 leaves that side as it is.
ElementStyle Indents(int32_t left, int32_t right) {
  ElementStyle s;
  s.leftIndent = left;
  s.rightIndent = right;
  return s;
}

// A negative indent adds its size to the current one, while zero or more replaces it: the
// epigraph's -8 on top of the cite's 5 gives 13. Each ApplyStyle saves the state first, so one Pop
// brings back indents and attributes together.
TEST(ElementStyles, StyleStateAppliesAndRestores) {
  StyleTable table;
  table.Load();
  StyleState state;
  state.ApplyStyle(table.Find(u"cite"));
  state.ApplyStyle(table.Find(u"epigraph"));
  EXPECT_EQ(state.leftIndent, 13);
  EXPECT_EQ(state.rightIndent, 5);
  EXPECT_EQ(state.attrs, 1 << 11);  // colour 1
  state.Pop();
  EXPECT_EQ(state.leftIndent, 5);
  EXPECT_EQ(state.rightIndent, 5);
  EXPECT_EQ(state.attrs, 0);
  state.ApplyStyle(Indents(2, 127));  // zero or more replaces
  EXPECT_EQ(state.leftIndent, 2);
  EXPECT_EQ(state.rightIndent, 5);

  state.ApplyStyle(table.Find(u"title"));
  // The size step sits in the low six bits and bold is 0x40, so a size of 5 in bold gives 0x45.
  EXPECT_EQ(state.attrs, 5 | 0x40);
  EXPECT_EQ(state.align, 2);
  ElementStyle off;
  off.bold = 0;
  off.sizeDelta = -3;
  state.ApplyStyle(off);
  // The new size replaces the old 5 and is not added to it: 64 - 3 = 61, which is 0x3D. A bold of
  // 0 clears the bit, where kInherit would have kept it.
  EXPECT_EQ(state.attrs, 0x3D);  // -3 in six bits, bold cleared

  // Each -1 adds one to the indent, so the value counts the styles applied. The 64th push saved
  // 63, which is why a single Pop goes from 65 to 63, undoing the last two styles at once.
  StyleState deep;
  for (int i = 0; i < StyleState::kMaxDepth; ++i) deep.ApplyStyle(Indents(-1, 127));
  EXPECT_EQ(deep.Depth(), 64);
  deep.ApplyStyle(Indents(-1, 127));  // the 65th saves nothing but still applies
  EXPECT_EQ(deep.Depth(), 64);
  EXPECT_EQ(deep.leftIndent, 65);
  deep.Pop();
  EXPECT_EQ(deep.leftIndent, 63);  // what the 64th push saved
  StyleState empty;
  // A value other than the default, so a Pop that reset the state instead of leaving it alone
  // would show.
  empty.leftIndent = 9;
  empty.Pop();
  EXPECT_EQ(empty.leftIndent, 9);
}

// A definition is a name, then letters with optional numbers, closed by a semicolon. A lower-case
// b or i switches the property on and the capital switches it off; what is not mentioned stays
// kInherit.
TEST(ElementStyles, StylesheetDefinitions) {
  // Each object takes a pointer to the one declared before it, so this order lets the heap outlive
  // the styles and the styles outlive the reader.
  PrivateHeap heap;
  DocumentStyles styles(&heap);
  StylesheetReader reader(&styles);
  const std::u16string css = u"head bS2c; quote L5 i;\n x L-3; big S-250h9 B; y S2";
  // Fed in pieces: the reader keeps its place between them.
  for (size_t at = 0; at < css.size(); at += 3) {
    // Steps of three units cut through names and numbers alike: "head" arrives as "hea" and "d b",
    // and "-250" as "-25" and "0h9", so the reader must carry half-read numbers over to the next
    // call.
    reader.Feed(css.data() + at, static_cast<uint32_t>(std::min<size_t>(3, css.size() - at)));
  }
  // Unlike StyleTable there is no fallback record here: the four are head, quote, x and big, and
  // Find returns null for a name that is not defined.
  EXPECT_EQ(styles.Count(), 4);
  const ElementStyle* head = styles.Find(u"head");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->bold, 1);
  EXPECT_EQ(head->sizeDelta, 2);
  EXPECT_EQ(head->align, 2);
  EXPECT_EQ(head->italic, kInherit);
  const ElementStyle* quote = styles.Find(u"quote");
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->leftIndent, 5);
  EXPECT_EQ(quote->italic, 1);
  EXPECT_EQ(quote->bold, kInherit);
  ASSERT_TRUE(styles.Find(u"x"));
  EXPECT_EQ(styles.Find(u"x")->leftIndent, -3);
  const ElementStyle* big = styles.Find(u"big");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->sizeDelta, -100);
  EXPECT_EQ(big->colour, 7);
  EXPECT_EQ(big->bold, 0);
  EXPECT_FALSE(styles.Find(u"y"));  // never closed

  // Drops the unfinished "y S2", so that "head" starts a new definition and is not read on as part
  // of the old one.
  reader.Reset();
  const std::u16string again = u"head I;";
  reader.Feed(again.data(), static_cast<uint32_t>(again.size()));
  EXPECT_EQ(styles.Find(u"head")->italic, 0);  // the last definition wins
  // The new definition replaces the old one whole; bold is not carried over from the first "head".
  EXPECT_EQ(styles.Find(u"head")->bold, kInherit);
}


// Small books under each preset: what the run of a marked character or the paragraph that
// holds it gives.
TEST(ElementStyles, PresetsShapeTheRunsAndParagraphs) {
  using Measure = int (*)(const Paragraph& p, size_t at);
  // The attributes run parallel to the text, so the index of the marked character also finds its
  // attribute word. The paragraph measures below ignore that index.
  const Measure italic = [](const Paragraph& p, size_t at) { return (p.attrs.Data()[at] & attr::kItalic) ? 1 : 0; };
  const Measure colour = [](const Paragraph& p, size_t at) { return attr::ColorIndex(p.attrs.Data()[at]); };
  const Measure size = [](const Paragraph& p, size_t at) { return attr::SizeStep(p.attrs.Data()[at]); };
  const Measure underline = [](const Paragraph& p, size_t at) {
    return (p.attrs.Data()[at] & attr::kUnderline) ? 1 : 0;
  };
  const Measure right = [](const Paragraph& p, size_t) { return (p.flags & para::kRight) ? 1 : 0; };
  const Measure left = [](const Paragraph& p, size_t) { return static_cast<int>(p.leftIndent); };
  const Measure first = [](const Paragraph& p, size_t) { return static_cast<int>(p.firstIndent); };
  struct Case {
    const char* what;
    const char* body;
    char16_t marked;  // the first paragraph holding it, at its first place
    Measure measure;
    // The value expected under each preset. Nested indents add up where the inner style is
    // relative: a verse in a cite has 5 on the handheld, from the cite alone, and 5 + 5 = 10 on
    // the desktop.
    int handheld, desktop;
  } cases[] = {
      {"emphasis italic", "<p>a <emphasis>Word</emphasis></p>", u'W', italic, 0, 1},
      {"emphasis in the text colour", "<p>a <emphasis>Word</emphasis></p>", u'W', colour, 5, 0},
      {"strong bold either way", "<p>a <strong>Word</strong></p>", u'W', [](const Paragraph& p, size_t at) {
         return (p.attrs.Data()[at] & attr::kBold) ? 1 : 0;
       }, 1, 1},
      {"subscript smaller", "<p>H<sub>2</sub>O</p>", u'2', size, 0, -3},
      {"superscript smaller", "<p>x<sup>2</sup></p>", u'2', size, 0, -3},
      {"note call smaller", "<p>x<a l:href=\"#n\" type=\"note\">7</a></p>", u'7', size, 0, -3},
      {"note call not underlined", "<p>x<a l:href=\"#n\" type=\"note\">7</a></p>", u'7', underline, 1, 0},
      {"epigraph right", "<epigraph><p>Epi</p><text-author>Auth</text-author></epigraph>", u'E', right, 0, 1},
      {"epigraph italic", "<epigraph><p>Epi</p><text-author>Auth</text-author></epigraph>", u'E', italic, 0, 1},
      {"text author right", "<epigraph><p>Epi</p><text-author>Auth</text-author></epigraph>", u'A', right, 0, 1},
      {"text author italic", "<epigraph><p>Epi</p><text-author>Auth</text-author></epigraph>", u'A', italic, 0, 1},
      {"verse ragged", "<poem><stanza><v>Verse</v></stanza></poem>", u'V',
       [](const Paragraph& p, size_t) { return para::IsRagged(p.flags) ? 1 : 0; }, 0, 1},
      {"stanza indented", "<poem><stanza><v>Verse</v></stanza></poem>", u'V', left, 0, 5},
      {"verse flush in a cite", "<cite><poem><stanza><v>Verse</v></stanza></poem></cite>", u'V', left, 5, 10},
      {"verse has no first-line indent", "<p>Para</p><poem><stanza><v>Verse</v></stanza></poem>", u'V', first, 0, 0},
      {"paragraph first-line indent", "<p>Para</p>", u'P', first, 3, 3},
      {"citation indented", "<cite><p>Cited</p></cite>", u'C', left, 5, 5},
  };
  for (StylePreset preset : {StylePreset::kHandheld, StylePreset::kDesktop}) {
    // Has to come before the books are opened: they take their styles from this shared table, and
    // nothing else tells them the preset.
    TheStyleTable().LoadPreset(preset);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + ToUtf8(StylePresetName(preset)));
      auto book = testing::OpenFictionBook(testing::FictionBook(c.body));
      ASSERT_TRUE(book->document);
      bool found = false;
      for (int32_t i = 0; i < book->document->ParagraphCount(0) && !found; ++i) {
        const Paragraph p = book->document->GetParagraph(0, i);
        const std::u16string text(p.text.Data(), p.length);
        const size_t at = text.find(c.marked);
        if (at == std::u16string::npos) continue;
        found = true;
        EXPECT_EQ(c.measure(p, at), preset == StylePreset::kDesktop ? c.desktop : c.handheld);
      }
      // Without this, a case whose marked character never reached a paragraph would pass with
      // nothing measured.
      EXPECT_TRUE(found);
    }
  }
  // Puts the built-in table back, so that later users of the shared table do not inherit the
  // desktop preset.
  TheStyleTable().Load();
}

// The presets hold the same styles in the same order (the desktop one adds some at its end),
// so the user's values find their style under either; the names read either way round.
TEST(ElementStyles, PresetsAgreeInTheirStyles) {
  StyleTable handheld, desktop;
  handheld.LoadPreset(StylePreset::kHandheld);
  desktop.LoadPreset(StylePreset::kDesktop);
  EXPECT_EQ(handheld.Preset(), StylePreset::kHandheld);
  EXPECT_EQ(desktop.Preset(), StylePreset::kDesktop);
  ASSERT_GE(desktop.Count(), handheld.Count());
  // Runs to the smaller count, which keeps the index valid in both tables. Names and flags must
  // agree row by row, while sizes, colours and indents may differ.
  for (int32_t i = 0; i < handheld.Count(); ++i) {
    EXPECT_EQ(desktop.At(i).name, handheld.At(i).name);
    EXPECT_EQ(desktop.At(i).flags, handheld.At(i).flags) << ToUtf8(handheld.At(i).name);
  }
  StyleTable plain;
  plain.Load();
  EXPECT_EQ(plain.Count(), handheld.Count()) << "the handheld preset is the program's own table";
  for (const auto& [name, preset] : std::initializer_list<std::pair<std::u16string, StylePreset>>{
           {u"Desktop", StylePreset::kDesktop}, {u"desktop", StylePreset::kDesktop},
           {u"Handheld", StylePreset::kHandheld}, {u"", StylePreset::kHandheld},
           {u"Desktops", StylePreset::kHandheld}}) {
    // Letter case does not matter but the whole name must match: "desktop" is found, while
    // "Desktops" falls back to the handheld preset.
    EXPECT_EQ(StylePresetNamed(name), preset) << ToUtf8(name);
  }
}

// An override is kept only where it differs from the preset, and reads on top of either.
TEST(ElementStyles, OverridesApplyOnTopOfEitherPreset) {
  // Sets the size to 2 and bold to 1; every 127 leaves the preset's value in force.
  const std::map<std::u16string, std::u16string> stored = {{u"Strong", u"2,1,127,127,127,127,127,127,127"}};
  for (StylePreset preset : {StylePreset::kHandheld, StylePreset::kDesktop}) {
    StyleTable table;
    table.LoadPreset(preset, [&](const std::u16string& name) {
      auto found = stored.find(name);
      return found == stored.end() ? std::u16string() : found->second;
    });
    EXPECT_EQ(table.Find(u"strong").sizeDelta, 2);
    // Emphasis has no stored value, so it still shows the difference between the presets.
    EXPECT_EQ(table.Find(u"emphasis").italic, preset == StylePreset::kDesktop ? 1 : kInherit);
    // Base looks past the override: the size is kInherit here although Find gave 2 above.
    EXPECT_EQ(table.Base(u"Strong").sizeDelta, kInherit) << "the preset's own value";
    for (const auto& [name, value] : table.Overrides()) {
      EXPECT_EQ(value, name == u"Strong" ? stored.at(u"Strong") : u"") << ToUtf8(name);
    }
  }
}

}  // namespace
}  // namespace korvo
