/*
 * Turns CSS text into rules, declarations and import addresses in a single forward pass.
 * SheetParser pulls tokens one at a time: ReadRules looks at the first token of each construct and
 * hands it to the qualified-rule or at-rule reader, and ReadDeclarations does the same inside a
 * block. Each reader must consume its construct up to its end, or push back a "}" that belongs to
 * the enclosing block, since the next reader starts wherever the last one stopped. Rules hold
 * index ranges into the sheet's one declaration vector. Style attributes and media lists go
 * through the same declaration reader and query check.
 */
#include "css/style_sheet.h"

#include <utility>

#include "css/css_tokenizer.h"
#include "platform/utf.h"

namespace korvo::css {

namespace {

// "@media" inside "@media" nests by recursion; deeper blocks than this are passed over.
constexpr int kMaxRuleNesting = 16;

// A function token counts as an opener because it stands for the name together with its "(".
bool Opens(TokenType type) {
  return type == TokenType::kFunction || type == TokenType::kOpenParen || type == TokenType::kOpenSquare ||
         type == TokenType::kOpenCurly;
}

// The default covers both a plain "(" and a function, which end alike in ")". Call it only for a
// type Opens accepts.
TokenType CloserOf(TokenType type) {
  switch (type) {
    case TokenType::kOpenSquare: return TokenType::kCloseSquare;
    case TokenType::kOpenCurly: return TokenType::kCloseCurly;
    default: return TokenType::kCloseParen;
  }
}

// Looks backwards from *end for "!" and "important", with white space allowed around both. On
// success *end moves to the "!", which leaves the value without the mark; otherwise *end is
// untouched. In the tokens of ": red !important", the colon being 0, *end goes from 6 to 4.
bool IsImportant(const std::vector<Token>& value, size_t* end) {
  size_t i = *end;
  while (i > 0 && value[i - 1].type == TokenType::kWhitespace) --i;
  if (i == 0 || value[i - 1].type != TokenType::kIdent || !EqualsIgnoringCase(value[i - 1].text, "important")) {
    return false;
  }
  --i;
  while (i > 0 && value[i - 1].type == TokenType::kWhitespace) --i;
  if (i == 0 || value[i - 1].type != TokenType::kDelim || value[i - 1].text != "!") return false;
  *end = i - 1;
  return true;
}

// True as soon as one query of the comma-separated list takes in the screen. Commas and words
// count only at depth 0, so those inside brackets neither split the list nor pass for a medium.
// "print, screen" gives two queries and the second decides.
bool QueriesApply(const std::vector<Token>& tokens) {
  // Each query of the list by itself, a function or a bracket standing for all it holds.
  std::vector<std::vector<const Token*>> queries(1);
  size_t depth = 0;
  for (const Token& token : tokens) {
    const bool closes = token.type == TokenType::kCloseParen || token.type == TokenType::kCloseSquare ||
                        token.type == TokenType::kCloseCurly;
    if (depth == 0) {
      if (token.type == TokenType::kComma) {
        queries.emplace_back();
      } else if (token.type != TokenType::kWhitespace && !closes) {
        queries.back().push_back(&token);
      }
    }
    if (Opens(token.type)) {
      ++depth;
    } else if (closes && depth > 0) {
      --depth;
    }
  }
  // No query at all means every medium. A list with a comma but nothing around it has two empty
  // queries and ends as false.
  if (queries.size() == 1 && queries[0].empty()) return true;
  for (const std::vector<const Token*>& query : queries) {
    size_t i = 0;
    bool negated = false;
    if (i < query.size() && query[i]->type == TokenType::kIdent) {
      if (EqualsIgnoringCase(query[i]->text, "not")) {
        negated = true;
        ++i;
      } else if (EqualsIgnoringCase(query[i]->text, "only")) {
        ++i;
      }
    }
    if (i >= query.size()) continue;  // an empty or cut query is "not all"
    bool screen;
    if (query[i]->type == TokenType::kIdent) {
      screen = EqualsIgnoringCase(query[i]->text, "all") || EqualsIgnoringCase(query[i]->text, "screen");
    } else if (query[i]->type == TokenType::kOpenParen && !negated) {
      screen = true;  // features alone: every medium
    } else {
      continue;
    }
    // "not print" has screen false and negated true, so it applies; "not screen" has both true and
    // does not.
    if (screen != negated) return true;
  }
  return false;
}

}  // namespace

// Reads the tokens as they come, keeping only the prelude or value at hand. Blocks nest through
// a count of what is open rather than by recursion, so no nesting of brackets runs out of stack.
class SheetParser {
 public:
  // The class stands outside the unnamed namespace because StyleSheet names it as a friend, and it
  // writes straight into the sheet's private vectors. The sheet must outlive the parser.
  SheetParser(std::string_view text, StyleSheet* sheet) : tokenizer_(text), sheet_(sheet) {}

  void ReadSheet() { ReadRules(0); }

  void ReadDeclarationList(std::vector<Declaration>* out) { ReadDeclarations(false, out); }

 private:
  // The readers rely on kEnd coming again at each call once the text has run out: an inner reader
  // swallows it and returns, and its caller asks again to learn that it must stop too.
  Token Next() {
    if (reconsume_) {
      reconsume_ = false;
      return current_;
    }
    current_ = tokenizer_.Next();
    return current_;
  }
  // Holds back one token only, the last one read. Calling it after a ReadComponent that read
  // further would give back the block's last token, not its first.
  void Reconsume() { reconsume_ = true; }

  // Appends `first` and, when it opens a block or a function, everything up to its end.
  void ReadComponent(const Token& first, std::vector<Token>* out) {
    out->push_back(first);
    if (!Opens(first.type)) return;
    std::vector<TokenType> open{CloserOf(first.type)};
    // A closer that does not match the innermost opener is kept as an ordinary token and closes
    // nothing: in "( ] )" the block ends at ")".
    while (!open.empty()) {
      const Token token = Next();
      if (token.type == TokenType::kEnd) return;
      out->push_back(token);
      if (Opens(token.type)) {
        open.push_back(CloserOf(token.type));
      } else if (token.type == open.back()) {
        open.pop_back();
      }
    }
  }

  // Passes over the rest of a block whose "{" has been read.
  void SkipBlock() {
    std::vector<TokenType> open{TokenType::kCloseCurly};
    while (!open.empty()) {
      const Token token = Next();
      if (token.type == TokenType::kEnd) return;
      if (Opens(token.type)) {
        open.push_back(CloserOf(token.type));
      } else if (token.type == open.back()) {
        open.pop_back();
      }
    }
  }

  // A list of rules: the sheet at depth 0, the inside of an "@media" block deeper.
  void ReadRules(int depth) {
    for (;;) {
      const Token token = Next();
      switch (token.type) {
        case TokenType::kEnd:
          return;
        case TokenType::kWhitespace:
          break;
        case TokenType::kCdo:
        case TokenType::kCdc:
          // The HTML comment marks are ignored only between the rules of the sheet itself; inside
          // "@media" they start a rule's prelude.
          if (depth > 0) {
            Reconsume();
            ReadQualifiedRule(depth);
          }
          break;
        case TokenType::kAtKeyword:
          ReadAtRule(token, depth);
          break;
        case TokenType::kCloseCurly:
          // Inside "@media" this ends the block and is consumed here. At depth 0 nothing is open,
          // so a stray "}" becomes part of the next rule's prelude.
          if (depth > 0) return;
          Reconsume();
          ReadQualifiedRule(depth);
          break;
        default:
          Reconsume();
          ReadQualifiedRule(depth);
          break;
      }
    }
  }

  void ReadQualifiedRule(int depth) {
    std::vector<Token> prelude;
    for (;;) {
      const Token token = Next();
      if (token.type == TokenType::kEnd) return;  // a rule without its block is dropped
      if (token.type == TokenType::kOpenCurly) break;
      if (token.type == TokenType::kCloseCurly && depth > 0) {
        Reconsume();  // the end of the enclosing block
        return;
      }
      ReadComponent(token, &prelude);
    }
    // Set before the selectors are judged, so even a rule that is dropped below stops later
    // imports from counting.
    seenRule_ = true;
    StyleRule rule;
    const bool valid = ReadSelectorList(prelude.data(), prelude.size(), &rule.selectors);
    std::vector<Declaration>& declarations = sheet_->declarations_;
    const size_t firstDeclaration = declarations.size();
    // Read even when the selectors are invalid, because the block has to be consumed for the next
    // rule to start in the right place.
    ReadDeclarations(true, &declarations);
    bool matchable = false;
    for (const Selector& selector : rule.selectors) matchable |= selector.matchable;
    // Cutting the vector back to its former size takes out just this rule's declarations. The
    // ranges of the rules already kept lie before that point and stay good.
    if (!valid || !matchable || declarations.size() == firstDeclaration) {
      declarations.resize(firstDeclaration);
      return;
    }
    rule.firstDeclaration = static_cast<uint32_t>(firstDeclaration);
    rule.declarationCount = static_cast<uint32_t>(declarations.size() - firstDeclaration);
    sheet_->rules_.push_back(std::move(rule));
  }

  // The prelude ends at ";", at "{", at the end of the text, or at the "}" of an enclosing
  // "@media", which is pushed back so that ReadRules can close that block.
  void ReadAtRule(const Token& keyword, int depth) {
    std::vector<Token> prelude;
    bool block = false;
    for (;;) {
      const Token token = Next();
      if (token.type == TokenType::kEnd || token.type == TokenType::kSemicolon) break;
      if (token.type == TokenType::kOpenCurly) {
        block = true;
        break;
      }
      if (token.type == TokenType::kCloseCurly && depth > 0) {
        Reconsume();
        break;
      }
      ReadComponent(token, &prelude);
    }
    const std::string_view name = keyword.text;
    // An import ended by the end of the text still counts. One followed by a block falls through
    // and is passed over like an unknown at-rule.
    if (EqualsIgnoringCase(name, "import") && !block) {
      if (!seenRule_) ReadImport(prelude);
      return;
    }
    if (EqualsIgnoringCase(name, "charset") || EqualsIgnoringCase(name, "namespace")) {
      if (block) SkipBlock();
      return;
    }
    seenRule_ = true;
    if (!block) return;
    // Media that do not apply and nesting past the limit are both skipped as whole blocks. Depths
    // 0 to 15 may open another level, so sixteen nested "@media" are read.
    if (EqualsIgnoringCase(name, "media") && depth < kMaxRuleNesting && QueriesApply(prelude)) {
      ReadRules(depth + 1);
    } else {
      SkipBlock();
    }
  }

  // The address comes as a string, as a url token, or as a url function around a string, which has
  // to be stepped through up to its ")". Any other start drops the import.
  void ReadImport(const std::vector<Token>& prelude) {
    size_t i = 0;
    while (i < prelude.size() && prelude[i].type == TokenType::kWhitespace) ++i;
    if (i >= prelude.size()) return;
    std::string_view address;
    const Token& first = prelude[i++];
    if (first.type == TokenType::kString || first.type == TokenType::kUrl) {
      address = first.text;
    } else if (first.type == TokenType::kFunction && EqualsIgnoringCase(first.text, "url")) {
      while (i < prelude.size() && prelude[i].type == TokenType::kWhitespace) ++i;
      if (i >= prelude.size() || prelude[i].type != TokenType::kString) return;
      address = prelude[i++].text;
      while (i < prelude.size() && prelude[i].type == TokenType::kWhitespace) ++i;
      if (i >= prelude.size() || prelude[i].type != TokenType::kCloseParen) return;
      ++i;
    } else {
      return;
    }
    // What follows the address is its media list; when there is none, the import applies.
    const std::vector<Token> media(prelude.begin() + static_cast<std::ptrdiff_t>(i), prelude.end());
    if (QueriesApply(media)) sheet_->imports_.emplace_back(address);
  }

  // Declarations up to the "}" of their block (`inBlock`) or the end of the text.
  void ReadDeclarations(bool inBlock, std::vector<Declaration>* out) {
    std::vector<Token> value;
    for (;;) {
      const Token token = Next();
      switch (token.type) {
        case TokenType::kEnd:
          return;
        case TokenType::kWhitespace:
        case TokenType::kSemicolon:
          break;
        case TokenType::kCloseCurly:
          if (inBlock) return;
          // A style attribute has no block to close, so a stray "}" spoils only what runs up to
          // the next ";".
          SkipDeclaration();
          break;
        case TokenType::kAtKeyword:
          // At-rules inside a block (the margin boxes of @page) say nothing of the page here.
          ReadAtRuleInBlock(inBlock);
          break;
        case TokenType::kIdent: {
          const Token name = token;
          value.clear();
          ReadValue(inBlock, &value);
          size_t i = 0;
          while (i < value.size() && value[i].type == TokenType::kWhitespace) ++i;
          // The value was read together with its colon, so a name without one is already consumed
          // to its ";" and can simply be dropped.
          if (i >= value.size() || value[i].type != TokenType::kColon) break;
          ++i;
          size_t end = value.size();
          const bool important = IsImportant(value, &end);
          // For "color:!important" both i and end are 1, so nothing is left and no declaration is
          // made.
          if (end > i) ReadDeclaration(name.text, value.data() + i, end - i, important, out);
          break;
        }
        default:
          // The token is pushed back because it may open a bracket that has to be skipped whole.
          // In "*zoom: 1; color: red" the "*" drops the first declaration and the second is read.
          Reconsume();
          SkipDeclaration(inBlock);
          break;
      }
    }
  }

  // The tokens up to the ";" that ends a declaration, the "}" of the block, or the end.
  void ReadValue(bool inBlock, std::vector<Token>* value) {
    for (;;) {
      const Token token = Next();
      if (token.type == TokenType::kEnd || token.type == TokenType::kSemicolon) return;
      // Pushed back for ReadDeclarations to see, since the last declaration of a block needs no
      // ";".
      if (token.type == TokenType::kCloseCurly && inBlock) {
        Reconsume();
        return;
      }
      ReadComponent(token, value);
    }
  }

  void SkipDeclaration(bool inBlock = false) {
    std::vector<Token> ignored;
    ReadValue(inBlock, &ignored);
  }

  void ReadAtRuleInBlock(bool inBlock) {
    for (;;) {
      const Token token = Next();
      if (token.type == TokenType::kEnd || token.type == TokenType::kSemicolon) return;
      if (token.type == TokenType::kOpenCurly) {
        SkipBlock();
        return;
      }
      if (token.type == TokenType::kCloseCurly && inBlock) {
        Reconsume();
        return;
      }
      std::vector<Token> ignored;
      ReadComponent(token, &ignored);
    }
  }

  CssTokenizer tokenizer_;
  StyleSheet* sheet_;
  Token current_;
  bool reconsume_ = false;
  bool seenRule_ = false;  // "@import" counts only before every other rule
};

StyleSheet::StyleSheet(std::string_view text, Origin origin) : origin_(origin) {
  SheetParser(text, this).ReadSheet();
}

// The parser needs a sheet to point at, but the declaration path writes only to the vector it is
// given, so the empty sheet stays empty.
std::vector<Declaration> ReadStyleAttribute(std::string_view text) {
  StyleSheet unused("");
  std::vector<Declaration> declarations;
  SheetParser(text, &unused).ReadDeclarationList(&declarations);
  return declarations;
}

std::string SheetText(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const size_t size = bytes.size();
  if (size >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return std::string(bytes.substr(3));
  bool little = false, wide = false;
  size_t start = 0;
  if (size >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    wide = true;
    little = byte(0) == 0xFF;
    // Without a mark, exactly one zero among the first two bytes tells UTF-16 and its order: 61 00
    // is little-endian "a", 00 61 is big-endian.
    start = 2;
  } else if (size >= 2 && (byte(0) == 0) != (byte(1) == 0)) {
    wide = true;
    little = byte(1) == 0;
  }
  if (!wide) return std::string(bytes);
  std::u16string units;
  units.reserve((size - start) / 2);
  // An odd byte left at the end makes no unit and is dropped.
  for (size_t i = start; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1));
  }
  return ToUtf8(units);
}

bool MediaApplies(std::string_view queries) {
  CssTokenizer tokenizer(queries);
  std::vector<Token> tokens;
  for (Token token = tokenizer.Next(); token.type != TokenType::kEnd; token = tokenizer.Next()) {
    tokens.push_back(token);
  }
  return QueriesApply(tokens);
}

}  // namespace korvo::css
