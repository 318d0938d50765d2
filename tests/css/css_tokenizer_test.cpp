/*
 * Checks how CSS text is cut into tokens by writing each token as a short word and comparing the
 * joined words with the expected line. Every case in the table starts a new tokenizer and pulls
 * tokens from it until the end token. The table covers names, numbers, strings, addresses and
 * comments, with broken or unclosed input among them. The later tests take on NUL bytes and a long
 * run of mixed bytes, where the tokenizer has to reach its end and stay there.
 */
#include "css/css_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvo::css {
namespace {

// The tokens of `text`, one word each: "ident:a _ num:1 dim:2px str:x".
std::string Tokens(const std::string& text) {
  CssTokenizer tokenizer(text);
  std::string out;
  // The bound keeps a tokenizer that never reaches its end from hanging the run; the words are cut
  // short after 1000 tokens.
  for (int guard = 0; guard < 1000; ++guard) {
    const Token t = tokenizer.Next();
    if (t.type == TokenType::kEnd) break;
    std::string word;
    char number[32];
    // Formatted for every token, used by the numeric ones. %g keeps six significant digits, so a
    // value of 1000000000 reads 1e+09.
    std::snprintf(number, sizeof number, "%g", t.number);
    const std::string text(t.text);
    switch (t.type) {
      case TokenType::kIdent: word = "ident:" + text; break;
      case TokenType::kFunction: word = "fn:" + text; break;
      case TokenType::kAtKeyword: word = "at:" + text; break;
      case TokenType::kHash: word = (t.idHash ? "id:" : "hash:") + text; break;
      case TokenType::kString: word = "str:" + text; break;
      case TokenType::kBadString: word = "bad-string"; break;
      case TokenType::kUrl: word = "url:" + text; break;
      case TokenType::kBadUrl: word = "bad-url"; break;
      case TokenType::kDelim: word = "delim:" + text; break;
      case TokenType::kNumber: word = (t.integer ? "int:" : "num:") + std::string(number); break;
      case TokenType::kPercentage: word = "pct:" + std::string(number); break;
      // A dimension keeps its unit in the text: "1e" has no exponent digits, so it is the integer
      // 1 with the unit e.
      case TokenType::kDimension: word = (t.integer ? "int:" : "num:") + std::string(number) + text; break;
      case TokenType::kWhitespace: word = "_"; break;
      case TokenType::kCdo: word = "<!--"; break;
      case TokenType::kCdc: word = "-->"; break;
      case TokenType::kColon: word = ":"; break;
      case TokenType::kSemicolon: word = ";"; break;
      case TokenType::kComma: word = ","; break;
      case TokenType::kOpenSquare: word = "["; break;
      case TokenType::kCloseSquare: word = "]"; break;
      case TokenType::kOpenParen: word = "("; break;
      case TokenType::kCloseParen: word = ")"; break;
      case TokenType::kOpenCurly: word = "{"; break;
      case TokenType::kCloseCurly: word = "}"; break;
      case TokenType::kEnd: break;
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

TEST(CssTokenizerTest, CutsTheTokensOfTheStandard) {
  const struct {
    const char* input;
    const char* tokens;
  } kCases[] = {
      // Names, and what may start one.
      {"p.note", "ident:p delim:. ident:note"},
      {"-webkit-hyphens --custom -", "ident:-webkit-hyphens _ ident:--custom _ delim:-"},
      {"_x é\xC3\xA9", "ident:_x _ ident:é\xC3\xA9"},
      {"\\66oo \\31 23", "ident:foo _ ident:123"},
      {"a\\ b", "ident:a b"},
      {"-\\31", "ident:-1"},
      {"\\\n", "delim:\\ _"},
      // Escapes out of the range of characters, and a NUL, stand for U+FFFD.
      {"\\110000  \\0  \\D800  \\", "ident:\xEF\xBF\xBD _ ident:\xEF\xBF\xBD _ ident:\xEF\xBF\xBD _ ident:\xEF\xBF\xBD"},
      {"\\E9t\\E9", "ident:ét\xC3\xA9"},
      // Numbers.
      {"12 +.5 -3.2e+2 1e3 1e", "int:12 _ num:0.5 _ num:-320 _ num:1000 _ int:1e"},
      {"10px 5% 1.5em -0 .5.5", "int:10px _ pct:5 _ num:1.5em _ int:-0 _ num:0.5 num:0.5"},
      {"1e999 -1e999", "num:1e+09 _ num:-1e+09"},
      {"3--x", "int:3--x"},
      {"+ - .", "delim:+ _ delim:- _ delim:."},
      // Hashes: an id when the rest would be a name.
      {"#main #123 #-x # ", "id:main _ hash:123 _ id:-x _ delim:# _"},
      // Strings: escapes, a line continued, a line ending it badly, the end of the text.
      {"\"a\\\"b\" 'c\\\nd'", "str:a\"b _ str:cd"},
      {"\"one\ntwo\"", "bad-string _ ident:two str:"},
      {"'open to the end", "str:open to the end"},
      {"\"\\", "str:"},
      // Addresses.
      {"url(a.png) URL( b.png ) url(\"c.png\")", "url:a.png _ url:b.png _ fn:url str:c.png )"},
      {"url(a b) x", "bad-url _ ident:x"},
      {"url(a\"b) x url(a(b) y url(\\\n) z", "bad-url _ ident:x _ bad-url _ ident:y _ bad-url _ ident:z"},
      {"url(a\\)b)", "url:a)b"},
      {"url(open", "url:open"},
      {"rgb(1,2)", "fn:rgb int:1 , int:2 )"},
      // Comments, and what is left of one never closed.
      {"a/**/b /* x */c", "ident:a ident:b _ ident:c"},
      {"a /* never closed", "ident:a _"},
      // At-keywords, markup comments and the rest.
      {"@media @-x @ @1", "at:media _ at:-x _ delim:@ _ delim:@ int:1"},
      {"<!-- --> -> <", "<!-- _ --> _ delim:- delim:> _ delim:<"},
      {"a:b;c,d[e](f){g}", "ident:a : ident:b ; ident:c , ident:d [ ident:e ] ( ident:f ) { ident:g }"},
      {" \t\r\n\f", "_"},
  };
  // EXPECT lets the remaining cases run after a failure. As an example, in "\31 23" the escape is
  // hexadecimal 31, the digit 1, and the space only ends it, so the name is 123.
  for (const auto& c : kCases) EXPECT_EQ(Tokens(c.input), c.tokens) << c.input;
}

TEST(CssTokenizerTest, ANulIsTheReplacementCharacter) {
  // The length is given because a plain C string would end at the NUL. The expected literal is
  // split because b is a hex digit and would be read as part of the escape before it.
  EXPECT_EQ(Tokens(std::string("a\0b", 3)), "ident:a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Tokens(std::string("'x\0'", 4)), "str:x\xEF\xBF\xBD");
}

TEST(CssTokenizerTest, EveryTokenTakesSomethingAndTheEndStays) {
  // Whatever the bytes, the tokens come to an end, each taking at least one byte.
  std::string bytes;
  // The same bytes on each run: i = 1 gives 131, i = 2 gives 262 and so 6, and i / 7 shifts the
  // pattern as it goes.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
  // Ends on a backslash, an escape with nothing after it.
  bytes += "\\";
  CssTokenizer tokenizer(bytes);
  size_t count = 0;
  while (tokenizer.Next().type != TokenType::kEnd) ASSERT_LE(++count, bytes.size());
  EXPECT_EQ(tokenizer.Next().type, TokenType::kEnd);
  EXPECT_EQ(tokenizer.Next().type, TokenType::kEnd);
}

}  // namespace
}  // namespace korvo::css
