#pragma once
// A style sheet read into its rules, after the parsing rules of CSS Syntax Level 3: qualified
// rules with their declarations, "@media" blocks whose rules count only when the media are the
// screen's, "@import" noted for the caller. Every other at-rule (@font-face, @page, @supports,
// @keyframes...) is passed over whole. Nothing read is ever an error: what cannot be read is
// dropped the way the standard says, and the rest of the sheet stands.
//
// Text. A sheet is read as UTF-8. SheetText turns a sheet's bytes into that: a byte-order mark
// says UTF-8 or UTF-16, and so do the zero bytes of UTF-16 text without one; anything else is
// taken as UTF-8, which is what an EPUB's sheets must be. "@charset" is read and passed over: a
// sheet in another encoding still reads, because all it decides for the page is made of ASCII
// (names of properties and keywords); only names of classes and ids written outside ASCII would
// then not match the book's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "css/declaration.h"
#include "css/selector.h"

namespace korvo::css {

// Whose sheet it is, for the cascade: the reader's defaults lose to the book, the book to
// what the user set, and "!important" turns the order round, as in CSS.
enum class Origin : uint8_t { kReader, kUser, kBook };

struct StyleRule {
  std::vector<Selector> selectors;
  uint32_t firstDeclaration = 0;
  uint32_t declarationCount = 0;
};

class StyleSheet {
 public:
  explicit StyleSheet(std::string_view text, Origin origin = Origin::kBook);

  Origin origin() const { return origin_; }
  // The rules that can ever apply, in the sheet's order; their declarations in Declarations().
  const std::vector<StyleRule>& Rules() const { return rules_; }
  const std::vector<Declaration>& Declarations() const { return declarations_; }
  // The addresses of "@import" rules whose media are the screen's, in order, as written. The
  // caller resolves them against the sheet's own address and adds the sheets they name to the
  // cascade just before this one.
  const std::vector<std::string>& Imports() const { return imports_; }

 private:
  friend class SheetParser;

  Origin origin_;
  std::vector<StyleRule> rules_;
  std::vector<Declaration> declarations_;
  std::vector<std::string> imports_;
};

// The declarations of a "style" attribute, in order.
std::vector<Declaration> ReadStyleAttribute(std::string_view text);

// A sheet's bytes as the UTF-8 text StyleSheet reads.
std::string SheetText(std::string_view bytes);

// True when a media query list ("screen", "print, braille", "not print", "all and (color)") takes
// in the reader's screen: its type is all or screen, or not one of those under "not". Media
// features are not weighed: a page's size changes as the reader is turned and set up. An empty
// list is every medium. For "@media", "@import" and the "media" attribute of a link or a style.
bool MediaApplies(std::string_view queries);

}  // namespace korvo::css
