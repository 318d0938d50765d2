/*
 * Cuts a style sheet into tokens, one for each call of Next, which skips comments and picks a
 * Consume method by the first characters. Peek and the Starts methods only look ahead from at_,
 * the shared cursor, while the Consume methods move it past what they take, so each check has to
 * come before the matching consume. Text is a view of the input where possible; once an escape or
 * a NUL changes it, Gathered builds a copy and Keep stores that in unescaped_. Malformed input
 * does not stop the reading but ends in bad-string, bad-url or delimiter tokens.
 */
#include "css/css_tokenizer.h"

#include <cmath>

namespace korvo::css {

namespace {

constexpr int kEndOfText = -1;
// Numbers beyond this say nothing a page can show; keeping them finite keeps every later
// conversion to an integer defined.
constexpr double kLargestNumber = 1e9;
const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsNewline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
bool IsWhitespace(int c) { return c == ' ' || c == '\t' || IsNewline(c); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only for characters that pass IsHexDigit. Setting bit 0x20 folds capitals: 'B' is 0x42, becomes
// 0x62 and gives 11.
int HexValue(int c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// A NUL stands for U+FFFD, which is not ASCII, so it starts a name too.
bool IsIdentStart(int c) {
  // Bytes from 0x80 up are parts of UTF-8 characters beyond ASCII, so those pass through names
  // byte by byte. kEndOfText is -1 and fails each of these tests.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 || c == 0;
}
bool IsIdentChar(int c) { return IsIdentStart(c) || IsDigit(c) || c == '-'; }
bool IsNonPrintable(int c) { return (c >= 0 && c <= 8) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }

// Expects a valid code point; ConsumeEscape sorts out surrogates and values above 0x10FFFF first.
// U+20AC takes the three-byte branch and gives 0xE2, 0x82, 0xAC.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text gathered from the input, copied only once an escape or a NUL makes it differ from it.
class Gathered {
 public:
  Gathered(std::string_view text, size_t start) : text_(text), start_(start) {}
  // Everything from the start up to `at` is taken as it stands, then the owned copy goes on.
  std::string* Own(size_t at) {
    // Only the first call copies, so it must come while at is still the place of the character
    // that differs, before the cursor steps over it.
    if (!owned_) {
      copy_.assign(text_.substr(start_, at - start_));
      owned_ = true;
    }
    return &copy_;
  }
  void Take(char c) {
    if (owned_) copy_ += c;
  }
  bool owned() const { return owned_; }
  std::string& copy() { return copy_; }
  // Right only while nothing is owned; after that the input no longer matches the text.
  std::string_view View(size_t end) const { return text_.substr(start_, end - start_); }

 private:
  std::string_view text_;
  size_t start_;
  bool owned_ = false;
  std::string copy_;
};

}  // namespace

// The second argument must already be in lower case, as only the first is folded, and only its
// ASCII letters.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The cast keeps bytes from 0x80 up positive, so none can be mistaken for kEndOfText, and a NUL in
// the text stays distinct from the end.
int CssTokenizer::Peek(size_t ahead) const {
  return at_ + ahead < text_.size() ? static_cast<uint8_t>(text_[at_ + ahead]) : kEndOfText;
}

// A backslash at the very end counts as an escape too, since kEndOfText is no newline;
// ConsumeEscape then yields U+FFFD.
bool CssTokenizer::StartsEscape(size_t ahead) const { return Peek(ahead) == '\\' && !IsNewline(Peek(ahead + 1)); }

bool CssTokenizer::StartsIdent(size_t ahead) const {
  const int c = Peek(ahead);
  // A leading '-' needs more after it: -x and --x start a name, -1 and a lone - do not.
  if (c == '-') {
    const int next = Peek(ahead + 1);
    return (next != kEndOfText && IsIdentStart(next)) || next == '-' || StartsEscape(ahead + 1);
  }
  if (c == '\\') return StartsEscape(ahead);
  return c != kEndOfText && IsIdentStart(c);
}

// An optional sign, then a digit or a point with a digit after it: +.5 qualifies, +. and +x do
// not.
bool CssTokenizer::StartsNumber(size_t ahead) const {
  int c = Peek(ahead);
  if (c == '+' || c == '-') c = Peek(++ahead);
  if (IsDigit(c)) return true;
  return c == '.' && IsDigit(Peek(ahead + 1));
}

// unescaped_ has to leave its strings in place as it grows, because views returned earlier still
// point at them.
std::string_view CssTokenizer::Keep(std::string&& text) {
  unescaped_.push_back(std::move(text));
  return unescaped_.back();
}

// Called with the cursor just past the backslash. Callers deal with a newline there beforehand.
void CssTokenizer::ConsumeEscape(std::string* out) {
  const int c = Peek();
  if (c == kEndOfText) {
    *out += kReplacement;
    return;
  }
  if (IsHexDigit(c)) {
    uint32_t value = 0;
    // At most six digits are read, so the value stays below 0x1000000 and cannot overflow.
    for (int digits = 0; digits < 6 && IsHexDigit(Peek()); ++digits) value = value * 16 + HexValue(Peek()), ++at_;
    // One white space after the digits belongs to the escape, with CR LF counting as one: \26 B
    // gives & and B with no space between.
    if (Peek() == '\r' && Peek(1) == '\n') {
      at_ += 2;
    } else if (IsWhitespace(Peek())) {
      ++at_;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      *out += kReplacement;
    } else {
      AppendUtf8(value, out);
    }
    return;
  }
  ++at_;
  if (c == 0) {
    *out += kReplacement;
  } else {
    *out += static_cast<char>(c);
    // The rest of a character of several bytes goes with its first byte.
    if (c >= 0xC0) {
      for (int k = 0; k < 3 && Peek() >= 0x80 && Peek() < 0xC0; ++k) *out += static_cast<char>(Peek()), ++at_;
    }
  }
}

std::string_view CssTokenizer::ConsumeName() {
  Gathered name(text_, at_);
  for (;;) {
    const int c = Peek();
    if (c != kEndOfText && IsIdentChar(c)) {
      if (c == 0) {
        *name.Own(at_) += kReplacement;
      } else {
        name.Take(static_cast<char>(c));
      }
      ++at_;
    } else if (StartsEscape()) {
      // Own comes before the step over the backslash, so the copy ends just in front of it: a\62 c
      // gives a, then b, then c.
      std::string* out = name.Own(at_);
      ++at_;
      ConsumeEscape(out);
    } else {
      break;
    }
  }
  return name.owned() ? Keep(std::move(name.copy())) : name.View(at_);
}

Token CssTokenizer::ConsumeNumeric() {
  Token token;
  // Holds until a fraction or an exponent turns up, so 1.0 and 1e3 do not count as integers.
  token.integer = true;
  double sign = 1;
  if (Peek() == '+' || Peek() == '-') sign = Peek() == '-' ? -1 : 1, ++at_;
  double value = 0;
  while (IsDigit(Peek())) value = value * 10 + (Peek() - '0'), ++at_;
  // For 12.5e1 the digits make 125 with scale -1, and the exponent brings the scale to 0, so 125
  // comes out without a call of pow.
  int scale = 0;  // the power of ten the digits are off by
  // A point with no digit after it is left for the next token.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    token.integer = false;
    ++at_;
    while (IsDigit(Peek())) {
      if (scale > -30) value = value * 10 + (Peek() - '0'), --scale;  // digits past these change nothing
      ++at_;
    }
  }
  // The digit test keeps units that begin with e apart: 1e3 is 1000, but 1em leaves the e to the
  // unit.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    token.integer = false;
    ++at_;
    int exponentSign = 1;
    if (Peek() == '+' || Peek() == '-') exponentSign = Peek() == '-' ? -1 : 1, ++at_;
    int exponent = 0;
    while (IsDigit(Peek())) {
      // Capped so that a long run of digits cannot overflow the int; the rest are still stepped
      // over.
      if (exponent < 100000) exponent = exponent * 10 + (Peek() - '0');
      ++at_;
    }
    scale += exponentSign * exponent;
  }
  // Zero is left out because 0 times an infinite power would be NaN. At 400 either way the power
  // is already infinite or 0 in a double.
  if (value != 0 && scale != 0) value *= std::pow(10.0, scale < -400 ? -400 : scale > 400 ? 400 : scale);
  // The negated test also catches NaN, which an infinite value times a power of 0 gives.
  if (!(value <= kLargestNumber)) value = kLargestNumber;  // infinite too
  token.number = sign * value;
  // A unit may begin with '-', so 1-x is a single dimension with the unit -x.
  if (StartsIdent()) {
    token.type = TokenType::kDimension;
    token.text = ConsumeName();
  } else if (Peek() == '%') {
    ++at_;
    token.type = TokenType::kPercentage;
  } else {
    token.type = TokenType::kNumber;
  }
  return token;
}

Token CssTokenizer::ConsumeIdentLike() {
  Token token;
  token.text = ConsumeName();
  if (EqualsIgnoringCase(token.text, "url") && Peek() == '(') {
    ++at_;
    while (IsWhitespace(Peek()) && IsWhitespace(Peek(1))) ++at_;
    // The loop above leaves one white space unread, so this looks past it. Before a quote that
    // space stays for the next call, and the string follows as a token of its own.
    const int next = IsWhitespace(Peek()) ? Peek(1) : Peek();
    if (next == '"' || next == '\'') {
      token.type = TokenType::kFunction;
      return token;
    }
    return ConsumeUrl();
  }
  token.type = Peek() == '(' ? TokenType::kFunction : TokenType::kIdent;
  // The parenthesis goes with the function token: rgb( has the text rgb, and no kOpenParen
  // follows.
  if (token.type == TokenType::kFunction) ++at_;
  return token;
}

Token CssTokenizer::ConsumeString(char quote) {
  Token token;
  token.type = TokenType::kString;
  Gathered value(text_, at_);
  for (;;) {
    const int c = Peek();
    // Input that ends before the closing quote still gives a kString with what was read.
    if (c == kEndOfText) break;
    if (c == quote) {
      token.text = value.owned() ? Keep(std::move(value.copy())) : value.View(at_);
      ++at_;
      return token;
    }
    if (IsNewline(c)) {
      // The newline stays unread and comes out as white space on the next call.
      token.type = TokenType::kBadString;
      return token;
    }
    if (c == '\\') {
      const int next = Peek(1);
      if (next == kEndOfText) {
        // The copy is taken before the backslash, which drops it; the loop then meets the end.
        value.Own(at_);
        ++at_;
      } else if (IsNewline(next)) {
        value.Own(at_);  // a line continued: neither character is part of the string
        // CR LF is one line break, so three characters go, backslash included, and otherwise two.
        at_ += next == '\r' && Peek(2) == '\n' ? 3 : 2;
      } else {
        std::string* out = value.Own(at_);
        ++at_;
        ConsumeEscape(out);
      }
      continue;
    }
    if (c == 0) {
      *value.Own(at_) += kReplacement;
    } else {
      value.Take(static_cast<char>(c));
    }
    ++at_;
  }
  token.text = value.owned() ? Keep(std::move(value.copy())) : value.View(at_);
  return token;
}

void CssTokenizer::ConsumeBadUrlRemnants() {
  for (;;) {
    const int c = Peek();
    if (c == kEndOfText) return;
    if (c == ')') {
      ++at_;
      return;
    }
    // An escaped ) must not end the skipping, so escapes are read whole and thrown away.
    if (StartsEscape()) {
      std::string ignored;
      ++at_;
      ConsumeEscape(&ignored);
    } else {
      ++at_;
    }
  }
}

Token CssTokenizer::ConsumeUrl() {
  auto badUrl = [this] {
    // Skipping to the closing parenthesis keeps the rest of a broken url from turning up as
    // separate tokens.
    ConsumeBadUrlRemnants();
    Token bad;
    bad.type = TokenType::kBadUrl;
    return bad;
  };
  Token token;
  token.type = TokenType::kUrl;
  while (IsWhitespace(Peek())) ++at_;
  Gathered value(text_, at_);
  // Where the view stops, kept apart from at_ so that trailing white space and the ) stay out:
  // url( a.png ) gives a.png.
  size_t end = at_;
  auto finish = [&] {
    token.text = value.owned() ? Keep(std::move(value.copy())) : value.View(end);
    return token;
  };
  for (;;) {
    const int c = Peek();
    if (c == kEndOfText) return finish();
    if (c == ')') {
      end = at_++;
      return finish();
    }
    if (IsWhitespace(c)) {
      end = at_;
      while (IsWhitespace(Peek())) ++at_;
      if (Peek() == ')' || Peek() == kEndOfText) {
        if (Peek() == ')') ++at_;
        return finish();
      }
      // Inside the url, white space may only stand before the ) or the end, so url(a b) is bad.
      return badUrl();
    }
    // NUL is exempt from the non-printable test because it becomes U+FFFD below.
    if (c == '"' || c == '\'' || c == '(' || (c != 0 && IsNonPrintable(c))) {
      return badUrl();
    }
    if (c == '\\') {
      // Fails only for a backslash before a newline.
      if (!StartsEscape()) {
        return badUrl();
      }
      std::string* out = value.Own(at_);
      ++at_;
      ConsumeEscape(out);
    } else if (c == 0) {
      *value.Own(at_) += kReplacement;
      ++at_;
    } else {
      value.Take(static_cast<char>(c));
      ++at_;
    }
    end = at_;
  }
}

Token CssTokenizer::Next() {
  for (;;) {
    const int c = Peek();
    // The cursor stays put, so further calls return the same default token.
    if (c == kEndOfText) return Token{};
    if (c == '/' && Peek(1) == '*') {
      const size_t close = text_.find("*/", at_ + 2);
      at_ = close == std::string_view::npos ? text_.size() : close + 2;
      continue;
    }
    Token token;
    auto single = [&](TokenType type) {
      ++at_;
      token.type = type;
      return token;
    };
    auto delim = [&] {
      token.type = TokenType::kDelim;
      // One byte is a whole character here, since bytes from 0x80 up have already gone to names.
      token.text = text_.substr(at_++, 1);
      return token;
    };
    if (IsWhitespace(c)) {
      while (IsWhitespace(Peek())) ++at_;
      token.type = TokenType::kWhitespace;
      return token;
    }
    if (IsDigit(c)) return ConsumeNumeric();
    if (IsIdentStart(c)) return ConsumeIdentLike();
    switch (c) {
      case '"':
      case '\'':
        ++at_;
        return ConsumeString(static_cast<char>(c));
      case '#':
        if ((Peek(1) != kEndOfText && IsIdentChar(Peek(1))) || StartsEscape(1)) {
          ++at_;
          token.type = TokenType::kHash;
          // Asked before ConsumeName moves the cursor: it is true for #a1 and false for #1a.
          token.idHash = StartsIdent();
          token.text = ConsumeName();
          return token;
        }
        return delim();
      case '(': return single(TokenType::kOpenParen);
      case ')': return single(TokenType::kCloseParen);
      case '[': return single(TokenType::kOpenSquare);
      case ']': return single(TokenType::kCloseSquare);
      case '{': return single(TokenType::kOpenCurly);
      case '}': return single(TokenType::kCloseCurly);
      case ',': return single(TokenType::kComma);
      case ':': return single(TokenType::kColon);
      case ';': return single(TokenType::kSemicolon);
      case '+':
      case '.':
        return StartsNumber() ? ConsumeNumeric() : delim();
      case '-':
        if (StartsNumber()) return ConsumeNumeric();
        // Tested before StartsIdent, which would take the -- of --> as the start of a name.
        if (Peek(1) == '-' && Peek(2) == '>') {
          at_ += 3;
          token.type = TokenType::kCdc;
          return token;
        }
        return StartsIdent() ? ConsumeIdentLike() : delim();
      case '<':
        if (Peek(1) == '!' && Peek(2) == '-' && Peek(3) == '-') {
          at_ += 4;
          token.type = TokenType::kCdo;
          return token;
        }
        return delim();
      case '@':
        if (StartsIdent(1)) {
          ++at_;
          token.type = TokenType::kAtKeyword;
          token.text = ConsumeName();
          return token;
        }
        return delim();
      case '\\':
        // An escape can begin a name, while a backslash before a newline is a delimiter.
        return StartsEscape() ? ConsumeIdentLike() : delim();
      default:
        return delim();
    }
  }
}

}  // namespace korvo::css
