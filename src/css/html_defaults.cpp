/*
 * Parses a CSS text constant into a StyleSheet on the first call of HtmlDefaults and gives every
 * caller a shared pointer to that one read-only object. Its origin, kReader, ranks lowest among
 * normal declarations in the cascade, so a book's "p { margin-top: 0 }" wins over the rule here
 * whatever the specificity of either.
 */
#include "css/html_defaults.h"

namespace korvo::css {

namespace {

// Everything between the parentheses is style sheet text. Nested lists rely on specificity: for a
// "ul" two lists deep, "ul ul" counts two types and beats the plain "ul" margins, and at three
// deep "ul ul ul" beats "circle" with "square". Margins in em follow the element's own font size,
// so h1 gets 2 * 0.67 = 1.34 times its parent's.
const char kHtmlDefaults[] = R"(
html, body, address, article, aside, blockquote, center, details, dialog, dir, div, dl, dd, dt,
fieldset, figcaption, figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend,
listing, main, menu, nav, ol, p, plaintext, pre, search, section, summary, ul, xmp,
caption, thead, tbody, tfoot { display: block }
head, title, meta, link, style, script, noscript, template, base, area, datalist, param, rp
{ display: none }
li { display: list-item }
table { display: table }
tr { display: table-row }
td, th { display: table-cell }
ruby { display: ruby }
rt { display: ruby-text }

p, blockquote, figure, dl, ol, ul, menu, dir, pre, listing, xmp, plaintext
{ margin-top: 1em; margin-bottom: 1em }
blockquote, figure { margin-left: 40px; margin-right: 40px }
dd { margin-left: 40px }
ol, ul, menu, dir { padding-left: 40px }
ol { list-style-type: decimal }
ul ul, ol ul, menu ul, ul menu { list-style-type: circle }
ul ul ul, ol ul ul, ul ol ul, ol ol ul { list-style-type: square }
ol ol, ul ol, ol ul, ul ul { margin-top: 0; margin-bottom: 0 }
hr { margin-top: 0.5em; margin-bottom: 0.5em }

h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em }
h4 { margin-top: 1.33em; margin-bottom: 1.33em }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em }
h1, h2, h3, h4, h5, h6, th { font-weight: bold }
b, strong { font-weight: bolder }
i, cite, em, var, dfn, address { font-style: italic }
code, kbd, samp, tt, pre, listing, xmp, plaintext { font-family: monospace }
pre, listing, xmp, plaintext { white-space: pre }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
small { font-size: smaller }
big { font-size: larger }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
center, th, caption { text-align: center }
)";

}  // namespace

std::shared_ptr<const StyleSheet> HtmlDefaults() {
  // A function-local static is initialised once even when threads race to the first call.
  static const std::shared_ptr<const StyleSheet> sheet =
      std::make_shared<const StyleSheet>(kHtmlDefaults, Origin::kReader);
  return sheet;
}

}  // namespace korvo::css
