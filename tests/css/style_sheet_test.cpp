/*
 * Feeds sheets, media lists, raw bytes and style attributes to the CSS reader and checks what
 * survives, mostly from malformed input. The sheet cases go the whole way, from text through
 * CascadeOf and StyleAt to a short description of a paragraph's style, so they see only what
 * reaches an element. The other tests call the reader's functions directly. No state passes from
 * one test to another.
 */
#include "css/style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/css_fixture.h"

namespace korvo::css {
namespace {

using testing::CascadeOf;
using testing::Describe;
using testing::StyleAt;

// Reserves the whole length first, so 100000 copies of "p " fill one buffer of 200000 bytes. Zero
// times gives an empty string.
std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// What the rules that survived say of a "p" in a body.
std::string Effect(const std::string& sheet) { return Describe(StyleAt(*CascadeOf(sheet), "html>body>p")); }

// Bold and italic mostly sit in different rules, so the expected text tells which rule lived; an
// empty text means neither applied. In the nested rule case the bad declaration runs from "span"
// through its braces to the next semicolon and takes font-style with it. One unclosed @media still
// gives italic, so at 10000 levels it is the depth that loses the rule, while 15 levels must still
// work.
TEST(StyleSheetTest, BadPartsAreDroppedAndTheRestStands) {
  const struct {
    const char* name;
    std::string sheet;
    const char* effect;
  } kCases[] = {
      {"a string cut by its line", "p { font-family: \"open\n; font-weight: bold } p { font-style: italic }",
       "weight=700 italic"},
      {"a comment never closed", "p { font-weight: bold } /* p { font-style: italic }", "weight=700"},
      {"a block never closed", "p { font-weight: bold; font-style: italic", "weight=700 italic"},
      {"a bracket never closed swallows the rest", "p[ { font-weight: bold } p { font-style: italic }", ""},
      {"a stray brace spoils only its rule", "} p { font-weight: bold } p { font-style: italic }", "italic"},
      {"declarations that are not", "p { ;;; : x; font-weight bold; 12px; {a:b}; font-style: italic }", "italic"},
      {"a nested rule takes the declaration after it",
       "p { font-weight: bold; span { x: y } font-style: italic; text-align: center }", "weight=700 center"},
      {"an invalid value drops its declaration only", "p { font-weight: heavy; font-style: italic }", "italic"},
      {"an invalid selector drops the whole group", "p, p..x { font-weight: bold } p { font-style: italic }",
       "italic"},
      {"important, spaced and in capitals", "p { font-weight: bold ! IMPORTANT } p { font-weight: normal }",
       "weight=700"},
      {"names and keywords in any case", "P { FONT-WEIGHT: BOLD; Text-Align: Center }", "weight=700 center"},
      {"at-rules passed over", "@font-face { font-family: x; src: url(a) } @page { margin: 0 } "
                               "@supports (display: grid) { p { font-weight: bold } } p { font-style: italic }",
       "italic"},
      {"statements passed over", "@charset \"utf-8\"; @namespace epub \"http://www.idpf.org/2007/ops\"; "
                                 "p { font-style: italic }",
       "italic"},
      {"media of the screen kept, others dropped",
       "@media print { p { font-weight: bold } } @media screen, print { p { font-style: italic } } "
       "@media amzn-kf8 { p { text-align: right } } @media not print { p { white-space: pre } }",
       "italic pre"},
      {"media inside media", "@media screen { @media print { p { font-weight: bold } } p { font-style: italic } }",
       "italic"},
      {"media never closed", "@media screen { p { font-style: italic }", "italic"},
      {"a rule's end inside media ends the rule", "@media screen { p { font-style: italic } q }", "italic"},
      {"markup comments around the sheet", "<!-- p { font-style: italic } -->", "italic"},
      {"a rule without its block", "p { font-style: italic } p", "italic"},
      {"every selector of a rule unmatchable", "p:hover, p::first-line { font-weight: bold }", ""},
      {"brackets nested beyond counting", Repeated("(", 100000) + " p { font-weight: bold }", ""},
      {"blocks nested beyond counting", "p { font-style: italic }" + Repeated("{", 100000), "italic"},
      {"media nested beyond counting", Repeated("@media screen {", 10000) + "p { font-style: italic }", ""},
      {"media nested deep but closed",
       Repeated("@media screen {", 15) + "p { font-style: italic }" + Repeated("}", 15), "italic"},
      {"garbage before a rule", "@#$%^&*!~`|=+-_0123 ?<>,.;: \x01\x7F\xFF\xC3 !important {} p { font-style: italic }",
       "italic"},
      {"a selector of very many compounds", Repeated("p ", 100000) + "{ font-weight: bold } p { font-style: italic }",
       "italic"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Effect(c.sheet), c.effect) << c.name;
}

// Of seven imports three are kept. Those for print, with garbage after the name or with a number
// for a name are dropped, and late.css comes after a rule. @charset is no rule and does not end
// the imports.
TEST(StyleSheetTest, ImportsAreNotedForTheCallerBeforeAnyRule) {
  const StyleSheet sheet(
      "@charset \"utf-8\"; @import url(a.css); @import 'b.css' screen; @import url( \"c d.css\" ) all;"
      "@import \"print.css\" print; @import url(x) garbage; @import 12; p { font-weight: bold } @import 'late.css';");
  EXPECT_EQ(sheet.Imports(), (std::vector<std::string>{"a.css", "b.css", "c d.css"}));
  // Asserted, because the next check indexes the first rule.
  ASSERT_EQ(sheet.Rules().size(), 1u);
  EXPECT_EQ(sheet.Rules()[0].declarationCount, 1u);
}

// A list applies as soon as one of its queries does, as in "print, screen". Conditions in
// parentheses do not count against a query, and "not" turns the answer for the medium round. An
// empty list sets no limit, but a lone comma parts two empty queries and neither applies.
TEST(StyleSheetTest, MediaOfTheScreen) {
  const struct {
    const char* queries;
    bool applies;
  } kCases[] = {
      {"", true},
      {"screen", true},
      {"SCREEN", true},
      {"all", true},
      {"print", false},
      {"print, screen", true},
      {"only screen and (min-width: 100px)", true},
      {"(orientation: portrait)", true},
      {"not print", true},
      {"not screen", false},
      {"not all and (monochrome)", false},
      {"amzn-kf8", false},
      {"not amzn-mobi", true},
      {"speech, braille", false},
      {"screen and", true},
      {",", false},
      {"{", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(MediaApplies(c.queries), c.applies) << c.queries;
}

TEST(StyleSheetTest, TheBytesOfASheetBecomeItsText) {
  const struct {
    // Rows with zero bytes give their length, since a string built from a bare literal would end
    // at the first zero.
    std::string bytes;
    std::string text;
  } kCases[] = {
      {"p{}", "p{}"},
      {"\xEF\xBB\xBFp{}", "p{}"},
      {std::string("\xFF\xFEp\0{\0}\0", 8), "p{}"},
      {std::string("\xFE\xFF\0p\0{\0}", 8), "p{}"},
      {std::string("p\0\xE9\0", 4), "p\xC3\xA9"},  // UTF-16 without its mark
      {std::string("\0p\0{", 4), "p{"},
      {"\xE9t\xE9", "\xE9t\xE9"},  // not UTF-8: passed on as it is
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(SheetText(c.bytes), c.text) << c.text;
}

// A style attribute has no braces around it, so the stray one must not end the list: it spoils
// "color: red" up to the semicolon, and margin is still read. The last font-style has no value and
// is dropped.
TEST(StyleSheetTest, StyleAttributesAreDeclarationLists) {
  const std::vector<Declaration> declarations =
      ReadStyleAttribute("font-weight: bold; } color: red; margin: 1em 2em !important; font-style");
  ASSERT_EQ(declarations.size(), 5u);  // the weight, then the margin's four sides
  EXPECT_EQ(declarations[0].property, Property::kFontWeight);
  EXPECT_FALSE(declarations[0].important);
  // Of two margin values the second is for right and left, so the left side, last of the four,
  // gets 2em and the shorthand's !important.
  EXPECT_EQ(declarations[4].property, Property::kMarginLeft);
  EXPECT_TRUE(declarations[4].important);
  EXPECT_EQ(declarations[4].value.unit, Unit::kEm);
  EXPECT_FLOAT_EQ(declarations[4].value.number, 2);
}

}  // namespace
}  // namespace korvo::css
