/*
 * Checks which style an element ends up with when sheets, style attributes, inheritance and
 * defaults all have a say. The table tests give a sheet, a path of elements and the expected
 * words; Check styles the path from its root down and compares the description of its last
 * element. The later tests keep one cascade over many elements, where an earlier result could leak
 * into a later one, or set the cascade against direct selector matching on random input. Lengths
 * come out in whole units, 25 to the inch, and font sizes in thousandths of the starting size.
 */
#include "css/style_cascade.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/css_fixture.h"

namespace korvo::css {
namespace {

using testing::CascadeOf;
using testing::CssNode;
using testing::CssPath;
using testing::Describe;
using testing::StyleAt;

// One row of a table. The style is what Describe prints, in its fixed order and not the sheet's;
// an empty one means nothing differs from a style nobody set.
struct Case {
  const char* name;
  const char* sheet;
  const char* path;
  const char* style;
};

// A new cascade for each row keeps one row's sheet and remembered styles out of the next, and
// EXPECT lets the rows after a failure run.
void Check(const Case* cases, size_t count, bool defaults) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Describe(StyleAt(*CascadeOf(c.sheet, defaults), c.path)), c.style) << c.name;
  }
}

// No defaults are loaded here, so a p has no margins and is not a block, and a selector that fails
// leaves an empty description. For "div > p span" on div>p>section>p>span the nearer p has a
// section as parent, so matching must go on to the outer p, whose parent is the div. In the :root
// row the p's size=2000 is inherited from html.
TEST(StyleCascadeTest, SelectorsMatchWhatTheySay) {
  const Case kCases[] = {
      {"a type, in any case", "P { font-weight: bold }", "html>body>p", "weight=700"},
      {"an element named in capitals", "p { font-weight: bold }", "html>body>P", "weight=700"},
      {"a class", ".note { font-style: italic }", "body>p.first.note", "italic"},
      {"a class is one name of the attribute", ".note { font-style: italic }", "body>p.notes", ""},
      {"classes keep their case", ".Note { font-style: italic }", "body>p.note", ""},
      {"an id", "#x { text-align: right }", "body>p#x", "right"},
      {"a compound", "p.note#x { text-align: right } div.note { font-style: italic }", "body>p#x.note", "right"},
      {"every class of a compound", "p.a.b { font-style: italic }", "body>p.a", ""},
      {"the universal selector", "* { font-style: italic }", "body>span", "italic"},
      {"a namespace prefix", "svg|image, *|p { font-style: italic }", "body>p", "italic"},
      {"a descendant", "div p { font-style: italic }", "div>section>p", "italic"},
      {"not a descendant", "div p { font-style: italic }", "section>p", ""},
      {"a child", "div > p { font-style: italic }", "div>p", "italic"},
      {"a child is not a grandchild", "div > p { font-style: italic }", "div>section>p", ""},
      {"a child of a descendant, further out", "div > p span { font-style: italic }", "div>p>section>p>span",
       "italic"},
      {"a child of a descendant, nowhere", "div > p span { font-style: italic }", "section>p>div>q>span", ""},
      {"a grouped selector", "h1, .x { font-style: italic }", "body>div.x", "italic"},
      {":root", ":root { font-size: 2em } html:root p { font-style: italic }", "html>body>p", "size=2000 italic"},
      {"attributes are not seen", "p[lang] { font-weight: bold } [class~=x] { font-style: italic }", "body>p.x", ""},
      {"pseudo-classes are not seen", "p:first-child, p:not(.a), a:hover { font-weight: bold }", "body>p", ""},
      {"pseudo-elements are not the element", "p::before, p:first-letter { font-weight: bold }", "body>p", ""},
      {"siblings are not seen", "h1 + p, h1 ~ p { font-weight: bold }", "body>p", ""},
      {"an unmatchable selector leaves its group", "p:hover, p.x { font-style: italic }", "body>p.x", "italic"},
  };
  Check(kCases, std::size(kCases), false);
}

// Importance is settled first, then the style attribute against the sheets, then specificity, then
// order. In the last row the rule applies through both "#x p" and "p"; it counts with the id, and
// so beats "div p", though that has two types and comes later.
TEST(StyleCascadeTest, TheWinnerBySpecificityOrderAndImportance) {
  const Case kCases[] = {
      {"an id over a class, whatever the order", "#x { text-align: right } .c { text-align: center }", "body>p#x.c",
       "right"},
      {"a class over a type", ".c { font-weight: bold } p { font-weight: normal }", "body>p.c", "weight=700"},
      {"a compound over its part", "p.note { font-size: 2em } .note { font-size: 1em }", "body>p.note", "size=2000"},
      {"two types over one", "div p { font-style: italic } p { font-style: normal }", "div>p", "italic"},
      {"the later of equals", "p { text-align: left } p { text-align: right }", "body>p", "right"},
      {"the later in a block", "p { text-align: left; text-align: center }", "body>p", "center"},
      {"the style attribute over an id", "#x { font-weight: bold }", "body>p#x{font-weight: 300}", "weight=300"},
      {"important over the style attribute", "p { font-weight: bold !important } #x { font-weight: 300 }",
       "body>p#x{font-weight: 200}", "weight=700"},
      {"important in the style attribute over all", "p { font-weight: bold !important }",
       "body>p{font-weight: 200 !important}", "weight=200"},
      {"of importants, specificity", "#x { font-weight: 600 !important } p { font-weight: 800 !important }",
       "body>p#x", "weight=600"},
      {"the highest of a group's selectors", "#x p, p { font-style: italic } div p { font-style: normal }",
       "div#x>p", "italic"},
  };
  Check(kCases, std::size(kCases), false);
}

// Most relative values are settled where they are declared and go down as results. With 1em at
// 16px, 150% on the div is 24px; on a p of 2em, or 32px, that is 0.75 and line=750, and 20px is
// 625, while the bare factor 1.5 stays 1500. From a weight of 300, bolder steps to 400 and then to
// 700.
TEST(StyleCascadeTest, InheritedPropertiesPassDownAndTheOthersDoNot) {
  const Case kCases[] = {
      {"inherited ones", "body { font-style: italic; text-align: center; font-family: serif; line-height: 1.5 }",
       "body>div>p", "italic serif center line=1500"},
      {"margins stay", "body { margin-left: 1in; display: block; page-break-before: always }", "body>div>p", ""},
      {"inherit asks for them", "div { margin-left: 1in } p { margin-left: inherit }", "div>p", "left=25"},
      {"initial and unset", "body { font-style: italic; text-indent: 1in } p { font-style: initial; text-indent: unset }",
       "body>p", "indent=25"},
      {"an indent is inherited as a length", "div { font-size: 2em; text-indent: 1em } p { font-size: 1em }",
       "div>p", "size=2000 indent=8"},
      {"a line height as a length stays one", "div { line-height: 20px } p { font-size: 2em }", "div>p",
       "size=2000 line=625"},
      {"a line height as a factor stays one", "div { line-height: 1.5 } p { font-size: 2em }", "div>p",
       "size=2000 line=1500"},
      {"a percentage line height is a length", "div { line-height: 150% } p { font-size: 2em }", "div>p",
       "size=2000 line=750"},
      {"an underline is not taken off inside", "span { text-decoration: underline } em { text-decoration: none }",
       "p>span>em", "underline"},
      {"decorations add up", "span { text-decoration: underline } em { text-decoration: line-through }",
       "p>span>em", "underline line-through"},
      {"a list's marker reaches its items", "ul { list-style: square inside }", "ul>li", "list=square"},
      {"bolder from the parent", "div { font-weight: 300 } p { font-weight: bolder } b { font-weight: bolder }",
       "div>p>b", "weight=700"},
  };
  Check(kCases, std::size(kCases), false);
}

// An inch, 96px, is 25 units, so 1em at the starting size is 16 / 96 * 25 = 4.17, printed as 4,
// and 2em is 8.33, printed as 8. Font sizes are in thousandths of 16px: 24px gives 1500, and 9pt
// is 12px and gives 750. In the first row 50% * 2 * 1.2 gives 1200; in the rem row 2 * 62.5% gives
// 1250, past the body's 3em.
TEST(StyleCascadeTest, ValuesBecomeTheReadersUnits) {
  // A declaration that cannot be read is dropped whole: "bold 12px" without a family sets neither
  // the weight nor the size.
  const Case kCases[] = {
      {"font sizes relative", "body { font-size: 50% } p { font-size: 2em } b { font-size: larger }", "body>p>b",
       "size=1200"},
      {"font sizes absolute", "p { font-size: 24px } b { font-size: 9pt } i { font-size: x-large }", "p", "size=1500"},
      {"points", "p { font-size: 9pt }", "p", "size=750"},
      {"keywords", "p { font-size: x-large }", "p", "size=1500"},
      {"rem from the root", "html { font-size: 62.5% } body { font-size: 3em } p { font-size: 2rem }",
       "html>body>p", "size=1250"},
      {"lengths in the element's own size", "p { font-size: 2em; text-indent: 1em }", "p", "size=2000 indent=8"},
      {"margins", "p { margin: 1in 2in; padding-left: 96px }", "p", "top=25 right=50 bottom=25 left=50 padding=25"},
      {"margins of three and auto", "p { margin: 1cm auto 10mm }", "p", "top=10 bottom=10"},
      {"percentages of a page 100 units wide", "p { margin-left: 5%; text-indent: -3% }", "p", "indent=-3 left=5"},
      {"a hanging indent", "p { margin-left: 2em; text-indent: -2em }", "p", "indent=-8 left=8"},
      {"a unitless length is not one", "p { margin-left: 2; text-indent: 0 }", "p", ""},
      {"the font shorthand", "p { font: italic small-caps bold 12pt/1.5 Georgia, serif }", "p",
       "weight=700 italic small-caps serif line=1500"},
      {"the font shorthand resets", "p { font-weight: bold; line-height: 2; font: 10px sans-serif }", "p",
       "size=625 sans-serif"},
      {"a font without a family is not one", "p { font: bold 12px }", "p", ""},
      {"an oblique font at an angle", "p { font: oblique 10deg 600 12px monospace }", "p",
       "size=750 weight=600 italic monospace"},
      {"families by class", "p { font-family: \"Courier New\", serif }", "p", "monospace"},
      {"the first family that can be classed", "p { font-family: Bookerly, 'Charis SIL', sans-serif }", "p",
       "serif"},
      {"a family nobody knows", "div { font-family: serif } p { font-family: MyFace }", "div>p", ""},
      {"alignments", "p { text-align: justify } b { text-align: end }", "p>b", "right"},
      {"white space kept", "p { white-space: pre-wrap } b { white-space: pre-line }", "p>b", "pre-line"},
      {"hyphens off", "p { -webkit-hyphens: none; adobe-hyphenate: auto } b { adobe-hyphenate: none }", "p>b",
       "no-hyphens"},
      {"hyphens in their own spelling", "p { hyphens: none }", "p", "no-hyphens"},
      {"breaks before", "h2 { page-break-before: always } h3 { break-before: page }", "h3", "break"},
      {"no break before", "h2 { break-before: avoid }", "h2", ""},
      {"list markers", "ol { list-style-type: lower-roman } li { list-style: none }", "ol>li", "list=none"},
      {"a counter style nobody draws", "ol { list-style-type: hiragana }", "ol", "list=decimal"},
      {"display", "span { display: block } b { display: inline-block } i { display: list-item }", "span", "block"},
      {"display of two words", "div { display: inline flow-root }", "div", ""},
      {"display none", "span.hide { display: none }", "p>span.hide", "none"},
      {"small caps", "p { font-variant: small-caps }", "p", "small-caps"},
      {"vertical alignment by length", "span { vertical-align: 0.5em } b { vertical-align: -2px }", "span",
       "super"},
  };
  Check(kCases, std::size(kCases), false);
}

// The book replaces the defaults property by property: .x turns the p inline but leaves its
// margins of 4. vertical-align is not inherited in CSS, yet an inline child of a superscript still
// reports super, while a block inside it does not; the size=833 is inherited by both. Strong in a
// heading of 700 steps up to 900.
TEST(StyleCascadeTest, TheReadersDefaultsUnderTheBook) {
  const Case kCases[] = {
      {"a superscript", "", "body>p>sup", "size=833 super"},
      {"a link in a superscript rides with it", "", "body>p>sup>a", "size=833 super"},
      {"a subscript", "", "body>p>sub", "size=833 sub"},
      {"a block inside a superscript does not", "", "body>p>sup>div", "size=833 block"},
      {"the book sets a superscript down", "sup { vertical-align: baseline; font-size: 1em }", "body>p>sup", ""},
      {"a heading", "", "body>h1", "size=2000 weight=700 block top=6 bottom=6"},
      {"the book's heading", "h1 { font-size: 1.2em; font-weight: normal; margin: 0 }", "body>h1", "size=1200 block"},
      {"the book's class over the defaults", ".x { display: inline }", "body>p.x", "top=4 bottom=4"},
      {"emphasis", "", "body>p>em", "italic"},
      {"strong inside a bold heading", "", "body>h2>strong", "size=1500 weight=900"},
      {"code", "", "body>pre>code", "monospace pre"},
      {"hidden parts", "", "html>head>style", "none"},
      {"a list", "", "body>ul>li", "list-item"},
      {"a nested list", "", "body>ul>li>ul>li", "list=circle list-item"},
      {"a numbered list", "", "body>ol>li", "list=decimal list-item"},
      {"a quotation", "", "body>blockquote", "block top=4 right=10 bottom=4 left=10"},
      {"a struck word", "", "body>p>del", "line-through"},
  };
  Check(kCases, std::size(kCases), true);
}

// For plain declarations the book beats the user and the user the reader; with !important the
// order turns round. Both come before specificity, which is why the reader's #x loses its right
// alignment to the user's plain p.
TEST(StyleCascadeTest, OriginsOrderTheCascade) {
  StyleCascade cascade;
  cascade.Add(std::make_shared<const StyleSheet>(
      "p { font-weight: 100; font-style: italic !important } #x { text-align: right }", Origin::kReader));
  cascade.Add(std::make_shared<const StyleSheet>("p { text-align: center !important; font-variant: small-caps }",
                                                 Origin::kUser));
  cascade.Add(std::make_shared<const StyleSheet>(
      "p { font-weight: 200; font-style: normal !important; text-align: left !important; font-variant: normal }",
      Origin::kBook));
  // The book's weight over the reader's, the reader's important slant over the book's, the user's
  // important alignment over the book's important one, the book's variant over the user's.
  EXPECT_EQ(Describe(StyleAt(cascade, "body>p#x")), "weight=200 italic center");
}

TEST(StyleCascadeTest, AStyleIsReusedOnlyWhereEverythingThatDecidesItIsAlike) {
  StyleCascade cascade;
  cascade.Add(std::make_shared<const StyleSheet>(
      "p { text-indent: 1em } .big { font-size: 2em } .a { font-weight: bold } .b { font-style: italic }"));
  // The same element under parents of other sizes, and with other style attributes, after it has
  // been seen once.
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p")), "indent=4");
  // The p is the same, but its parent's 2em reaches it, so 1em is 32px, or 8.33 units.
  EXPECT_EQ(Describe(StyleAt(cascade, "div.big>p")), "size=2000 indent=8");
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p{text-indent: 0}")), "");
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p{text-indent: 2em}")), "indent=8");
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p.a")), "weight=700 indent=4");
  // Neither the order of the class names nor a repeated one changes which rules match.
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p.b.a")), "weight=700 italic indent=4");
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p.a.b.a")), "weight=700 italic indent=4");
  // The first path again, after the variations: none of them may have replaced its style.
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p")), "indent=4");
  // A root and a child of a parent alike: the root's rem is its own.
  EXPECT_EQ(Describe(StyleAt(cascade, "p")), "indent=4");
  // A sheet added later counts at once.
  cascade.Add(std::make_shared<const StyleSheet>("p { text-indent: 3em }"));
  // The later of two equal rules wins, so the remembered indent=4 must not come back: 3em is 48px,
  // half an inch, and 12.5 rounds up to 13.
  EXPECT_EQ(Describe(StyleAt(cascade, "div>p")), "indent=13");
}

TEST(StyleCascadeTest, ARememberedStyleIsTheOneComputedAfresh) {
  // Many elements of a few kinds, through one cascade, and each again through a cascade of its
  // own that has seen nothing before.
  const char kSheet[] =
      "body { font-size: 90% } p { text-indent: 1.5em; margin: 0 } .note { font-size: smaller } "
      "div.box > p { margin-left: 2em } #c3 span, .x em { font-weight: bold } span.x { text-decoration: underline }"
      "em { font-size: 1.2em; line-height: 18px } .y { line-height: 1.3 } div div { text-align: center }";
  const char* const kNames[] = {"div", "p", "span", "em", "section"};
  const char* const kClasses[] = {"", "note", "box", "x", "y", "x y"};
  // A fixed seed, so a failing path comes up again on the next run.
  std::mt19937 random(7);
  // Kept across the rounds, so that later paths can meet styles remembered from earlier ones.
  StyleCascade shared;
  shared.Add(std::make_shared<const StyleSheet>(kSheet));
  for (int round = 0; round < 400; ++round) {
    std::string path = "html>body";
    for (int depth = 0, levels = 1 + static_cast<int>(random() % 6); depth < levels; ++depth) {
      path += std::string(">") + kNames[random() % 5];
      if (random() % 4 == 0) path += "#c" + std::to_string(random() % 4);
      std::string classes = kClasses[random() % 6];
      // Paths write classes with dots, so "x y" becomes ".x.y".
      for (char& c : classes) c = c == ' ' ? '.' : c;
      if (!classes.empty()) path += "." + classes;
      if (random() % 8 == 0) path += "{font-size: " + std::to_string(random() % 3 + 1) + "em}";
    }
    const auto fresh = CascadeOf(kSheet);
    // Compares whole styles, not descriptions, and stops at the first difference with the path
    // that shows it.
    ASSERT_EQ(StyleAt(shared, path), StyleAt(*fresh, path)) << path;
  }
}

TEST(StyleCascadeTest, TheRulesFiledForAnElementAreThoseThatMatchIt) {
  // Random selectors against random elements: the cascade, which looks only at the rules filed
  // under the element's keys and passes over those whose ancestors its filter rules out, finds
  // exactly what matching every selector by itself finds.
  std::mt19937 random(11);
  auto pick = [&random](std::initializer_list<const char*> words) { return *(words.begin() + random() % words.size()); };
  // A compound for an element has to name a real type; one for a selector may be "*" or have no
  // type. Mixed capitals check that types match in any case while the classes x and X stay apart.
  auto compound = [&](bool element) {
    std::string text = element ? pick({"p", "div", "span", "DIV", "Span"}) : pick({"p", "div", "span", "*", ""});
    if (random() % 4 == 0) text += std::string("#") + pick({"a", "b"});
    for (int n = static_cast<int>(random() % 3); n > 0; --n) text += std::string(".") + pick({"x", "y", "z", "X"});
    // With no type, id or class the text is empty, which is no selector.
    if (text.empty()) text = "*";
    return text;
  };
  size_t matches = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string selector = compound(false);
    // Grows leftwards by up to three compounds, so the first one drawn stays the one that must
    // match the element itself.
    for (int n = static_cast<int>(random() % 4); n > 0; --n) selector = compound(false) + pick({" ", " > "}) + selector;
    std::string path = compound(true);
    for (int n = static_cast<int>(random() % 6); n > 0; --n) path += ">" + compound(true);
    const auto nodes = CssPath(path);
    const StyleSheet sheet(selector + " { margin-left: 1in }");
    // Asserted because the next line indexes the rule.
    ASSERT_EQ(sheet.Rules().size(), 1u) << selector;
    const bool matched = MatchSelector(sheet.Rules()[0].selectors[0], *nodes.back());
    matches += matched;
    // margin-left is not inherited and no defaults are loaded, so it is nonzero, 25 for an inch,
    // only when the rule matched the last element itself and not just an ancestor.
    EXPECT_EQ(StyleAt(*CascadeOf(selector + " { margin-left: 1in }"), path).marginLeft != 0, matched)
        << selector << " at " << path;
  }
  EXPECT_GT(matches, 150u);  // enough of both kinds to mean something
}

// Twelve steps to one body size: (1500 - 1000) * 12 / 1000 is 6, and 833 gives -2.004, so -2. A
// size of 100 would be about -11 and 5000 would be 48, but steps are held to -6 and 31. A body
// size of zero gives step 0, as there is nothing to divide by.
TEST(StyleCascadeTest, SizeSteps) {
  const struct {
    int32_t size, body, step;
  } kCases[] = {{1000, 1000, 0}, {2000, 1000, 12}, {1500, 1000, 6}, {833, 1000, -2},
                {1200, 1200, 0}, {2400, 1200, 12}, {500, 1000, -6},  {100, 1000, -6},
                {5000, 1000, 31}, {1000, 0, 0}};
  for (const auto& c : kCases) EXPECT_EQ(SizeStep(c.size, c.body), c.step) << c.size << " in " << c.body;
}

}  // namespace
}  // namespace korvo::css
