#pragma once
// The tokens of a style sheet, as CSS Syntax Level 3 cuts them, over UTF-8 text. Bytes of 128
// and above are taken as they stand (as letters of names, or inside strings and comments), so
// text that is not quite UTF-8 still cuts where it should; an escape writes its character as
// UTF-8. No input stops the tokenizer: what the standard calls a parse error becomes the token
// it says (a bad string, a bad url, a delimiter), and the end of the text closes whatever is open.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace korvo::css {

enum class TokenType : uint8_t {
  kEnd,
  kIdent,
  kFunction,    // the name before "(", the "(" consumed
  kAtKeyword,   // the name after "@"
  kHash,        // the name after "#"; `idHash` when it would be a valid identifier
  kString,
  kBadString,
  kUrl,         // the address of an unquoted url(...)
  kBadUrl,
  kDelim,       // one character, in `text`
  kNumber,
  kPercentage,
  kDimension,   // the unit in `text`
  kWhitespace,
  kCdo,         // "<!--"
  kCdc,         // "-->"
  kColon,
  kSemicolon,
  kComma,
  kOpenSquare,
  kCloseSquare,
  kOpenParen,
  kCloseParen,
  kOpenCurly,
  kCloseCurly,
};

struct Token {
  TokenType type = TokenType::kEnd;
  bool idHash = false;
  bool integer = false;  // a number written without a fraction or exponent
  // The name, the string's contents, the url, the unit or the delimiter, escapes resolved. It
  // points into the text or into the tokenizer, and stays valid as long as the tokenizer does.
  std::string_view text;
  double number = 0;
};

class CssTokenizer {
 public:
  explicit CssTokenizer(std::string_view text) : text_(text) {}
  CssTokenizer(const CssTokenizer&) = delete;
  CssTokenizer& operator=(const CssTokenizer&) = delete;

  // The next token; kEnd at the end of the text and after it. Comments are skipped.
  Token Next();

 private:
  int Peek(size_t ahead = 0) const;
  bool StartsEscape(size_t ahead = 0) const;
  bool StartsIdent(size_t ahead = 0) const;
  bool StartsNumber(size_t ahead = 0) const;
  // Consumes the escape after a backslash (already consumed) and appends its UTF-8.
  void ConsumeEscape(std::string* out);
  std::string_view ConsumeName();
  Token ConsumeNumeric();
  Token ConsumeIdentLike();
  Token ConsumeString(char quote);
  Token ConsumeUrl();
  void ConsumeBadUrlRemnants();
  std::string_view Keep(std::string&& text);

  std::string_view text_;
  size_t at_ = 0;
  std::deque<std::string> unescaped_;  // the names and strings that held escapes
};

// True when the ident-like text equals the lower-case ASCII `lower`, ignoring ASCII case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower);

}  // namespace korvo::css
