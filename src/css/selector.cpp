/*
 * Turns the tokens of a selector list into Selector values and tests them against elements.
 * Reading goes left to right, then each selector is stored reversed, with the element's own
 * compound first, because matching starts at the element and climbs through Parent(). Syntax
 * errors fail the whole list, while valid parts that cannot be matched only clear `matchable` and
 * still count for specificity. Matching alternates between MatchFrom, which tests one compound,
 * and MatchBeyond, which chooses the ancestors to try for the next one.
 */
#include "css/selector.h"

namespace korvo::css {

namespace {

// Matching goes from compound to compound by recursion; a longer selector than this is read
// but matches nothing.
constexpr size_t kMaxCompounds = 64;
// The largest count that fits the ten bits each part of the specificity has; without the cap, 1024
// type names would carry over and count as one class.
constexpr uint32_t kMaxCount = 1023;

bool IsDelim(const Token& token, char c) {
  return token.type == TokenType::kDelim && token.text.size() == 1 && token.text[0] == c;
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes ASCII letters only; other bytes, such as those of UTF-8 sequences, stay as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A cursor over borrowed tokens, which must outlive the reader. Each Read method starts at `at_`
// and leaves it just past what it took; after a false return the position means nothing, and the
// reader is given up.
class SelectorReader {
 public:
  SelectorReader(const Token* tokens, size_t count) : tokens_(tokens), count_(count) {}

  // Collects into a local list so that a failure in a later selector leaves `out` untouched. "h1,
  // h2," fails: after the last comma ReadComplex finds no compound. No tokens at all fail in the
  // same way.
  bool ReadList(std::vector<Selector>* out) {
    std::vector<Selector> list;
    for (;;) {
      Selector selector;
      if (!ReadComplex(&selector)) return false;
      list.push_back(std::move(selector));
      // ReadComplex succeeds only at the end or on a comma, so the token stepped over here is a
      // comma.
      if (at_ >= count_) break;
      ++at_;  // the comma
    }
    for (Selector& selector : list) out->push_back(std::move(selector));
    return true;
  }

 private:
  const Token* Current() const { return at_ < count_ ? &tokens_[at_] : nullptr; }
  bool SkipSpace() {
    bool skipped = false;
    while (Current() && Current()->type == TokenType::kWhitespace) ++at_, skipped = true;
    return skipped;
  }

  // Up to the next comma at the top level, or the end.
  bool ReadComplex(Selector* selector) {
    std::vector<Compound> written;  // left to right
    uint32_t ids = 0, classes = 0, types = 0;
    SkipSpace();
    for (;;) {
      Compound compound;
      if (!ReadCompound(&compound, &ids, &classes, &types)) return false;
      written.push_back(std::move(compound));
      // Whitespace is a combinator only if another compound follows directly: it is one in "a b",
      // padding in "a > b" and nothing in "a ,". So it is remembered until the next token is
      // known.
      const bool spaced = SkipSpace();
      const Token* token = Current();
      if (!token || token->type == TokenType::kComma) break;
      Combinator combinator = Combinator::kDescendant;
      if (IsDelim(*token, '>')) {
        combinator = Combinator::kChild;
        ++at_;
      } else if (IsDelim(*token, '+') || IsDelim(*token, '~')) {
        combinator = Combinator::kUnmatched;
        ++at_;
      } else if (IsDelim(*token, '|') && at_ + 1 < count_ && IsDelim(tokens_[at_ + 1], '|')) {
        combinator = Combinator::kUnmatched;  // the column combinator
        at_ += 2;
      } else if (!spaced) {
        // Two compounds that touch without a combinator, as in ".note*", are a syntax error.
        return false;
      }
      if (combinator != Combinator::kDescendant) SkipSpace();
      written.back().next = combinator;
    }
    // Stored from the element itself outwards: each compound says how the one before it in
    // the text stands to it.
    selector->compounds.reserve(written.size());
    // For "ul > li p" the text order holds ul (kChild), li (kDescendant), p. Stored, it becomes p
    // (kDescendant), li (kChild), ul, each taking `next` from its left neighbour. Going from the
    // right reads that neighbour's value before it is overwritten. The last compound's `next` is
    // not used in matching.
    for (size_t i = written.size(); i-- > 0;) {
      Compound& compound = written[i];
      compound.next = i > 0 ? written[i - 1].next : Combinator::kDescendant;
      selector->compounds.push_back(std::move(compound));
    }
    for (const Compound& compound : selector->compounds) {
      if (compound.unmatchable || compound.next == Combinator::kUnmatched) selector->matchable = false;
    }
    if (selector->compounds.size() > kMaxCompounds) selector->matchable = false;
    auto cap = [](uint32_t n) { return n > kMaxCount ? kMaxCount : n; };
    // "#main p.note" gives 1 << 20 | 1 << 10 | 1 = 1049601.
    selector->specificity = cap(ids) << 20 | cap(classes) << 10 | cap(types);
    return true;
  }

  // A name of a type selector, or "*"; with a namespace prefix ("ns|p", "*|p", "|p"), which
  // does not change what it matches here.
  bool ReadType(Compound* compound, uint32_t* types) {
    const Token* token = Current();
    auto isName = [](const Token* t) { return t && (t->type == TokenType::kIdent || IsDelim(*t, '*')); };
    // Having no type name is no error: the compound may begin with a class, id or pseudo-class.
    // ReadCompound notices when nothing at all was taken.
    if (!token) return true;
    const Token* name = nullptr;
    if (isName(token)) {
      name = token;
      ++at_;
      // A second "|" makes it the column combinator, which is left for ReadComplex to take.
      if (Current() && IsDelim(*Current(), '|') && !(at_ + 1 < count_ && IsDelim(tokens_[at_ + 1], '|'))) {
        ++at_;
        if (!isName(Current())) return false;
        name = Current();
        ++at_;
      }
    } else if (IsDelim(*token, '|') && at_ + 1 < count_ && isName(&tokens_[at_ + 1])) {
      name = &tokens_[at_ + 1];
      at_ += 2;
    }
    // "*" leaves the tag empty, which matches any element, and adds nothing to the specificity.
    if (name && name->type == TokenType::kIdent) {
      compound->tag = Lower(name->text);
      ++*types;
    }
    return true;
  }

  // Skips a bracketed part up to its closing token; false when the selector ends first.
  bool SkipBlock(TokenType close) {
    // The caller has already taken the opening token, so the depth starts at one. In ":not([a])"
    // the "[" raises it to 2, "]" lowers it to 1 and ")" ends the block. A function token brings
    // its own parenthesis and so counts as an opening.
    size_t depth = 1;
    for (; at_ < count_; ++at_) {
      const TokenType type = tokens_[at_].type;
      if (type == TokenType::kFunction || type == TokenType::kOpenParen || type == TokenType::kOpenSquare ||
          type == TokenType::kOpenCurly) {
        ++depth;
      } else if (type == TokenType::kCloseParen || type == TokenType::kCloseSquare ||
                 type == TokenType::kCloseCurly) {
        if (--depth == 0) {
          const bool closed = type == close;
          ++at_;
          return closed;
        }
      }
    }
    return false;
  }

  bool ReadAttribute() {
    ++at_;  // "["
    SkipSpace();
    const Token* token = Current();
    if (!token) return false;
    if (IsDelim(*token, '*') || IsDelim(*token, '|')) {
      // A namespace prefix before the name.
    } else if (token->type != TokenType::kIdent) {
      return false;
    }
    // The rest of the attribute test is skipped unread, since the compound becomes unmatchable in
    // any case.
    return SkipBlock(TokenType::kCloseSquare);
  }

  // Counts a pseudo-element as a type and any other pseudo as a class: "p::before" adds 1 and
  // "a:hover" adds 1 << 10 to the name's own 1. Only ":root" can match; "::root" is taken for an
  // unknown pseudo-element.
  bool ReadPseudo(Compound* compound, uint32_t* classes, uint32_t* types) {
    ++at_;  // ":"
    bool element = false;
    if (Current() && Current()->type == TokenType::kColon) {
      element = true;
      ++at_;
    }
    const Token* token = Current();
    if (!token) return false;
    if (token->type == TokenType::kIdent) {
      ++at_;
      // The pseudo-elements of CSS 2 may be written with one colon.
      const std::string_view name = token->text;
      if (!element && (EqualsIgnoringCase(name, "first-line") || EqualsIgnoringCase(name, "first-letter") ||
                       EqualsIgnoringCase(name, "before") || EqualsIgnoringCase(name, "after"))) {
        element = true;
      }
      if (!element && EqualsIgnoringCase(name, "root")) {
        compound->root = true;
      } else {
        compound->unmatchable = true;
      }
    } else if (token->type == TokenType::kFunction) {
      ++at_;
      if (!SkipBlock(TokenType::kCloseParen)) return false;
      compound->unmatchable = true;
    } else {
      return false;
    }
    ++*(element ? types : classes);
    return true;
  }

  // The type name can only come first; ids, classes, attributes and pseudos follow in any order
  // until a token that is none of them. That token is left for ReadComplex to judge.
  bool ReadCompound(Compound* compound, uint32_t* ids, uint32_t* classes, uint32_t* types) {
    const size_t start = at_;
    if (!ReadType(compound, types)) return false;
    while (const Token* token = Current()) {
      if (token->type == TokenType::kHash) {
        // A hash that is not a valid identifier, such as "#1a", is a colour at best and makes the
        // selector invalid.
        if (!token->idHash) return false;
        if (compound->id.empty()) {
          compound->id.assign(token->text);
        } else if (compound->id != token->text) {
          // "#a#b" is valid but can match nothing, while "#a#a" matches like "#a" and counts two
          // ids.
          compound->unmatchable = true;  // an element has one id
        }
        ++*ids;
        ++at_;
      } else if (IsDelim(*token, '.')) {
        ++at_;
        if (!Current() || Current()->type != TokenType::kIdent) return false;
        compound->classes.emplace_back(Current()->text);
        ++*classes;
        ++at_;
      } else if (token->type == TokenType::kOpenSquare) {
        if (!ReadAttribute()) return false;
        compound->unmatchable = true;
        ++*classes;
      } else if (token->type == TokenType::kColon) {
        if (!ReadPseudo(compound, classes, types)) return false;
      } else {
        break;
      }
    }
    return at_ > start;
  }

  const Token* tokens_;
  size_t count_;
  size_t at_ = 0;
};

// kFailedHere lets the nearest descendant search go on to the next ancestor out; kFailedEverywhere
// stops that search too.
enum class Outcome { kMatched, kFailedHere, kFailedEverywhere };

Outcome MatchFrom(const Selector& selector, size_t index, const StyledElement& element);

// The compounds after `index`, for an element that matches compound `index`.
Outcome MatchBeyond(const Selector& selector, size_t index, const StyledElement& element) {
  if (index + 1 == selector.compounds.size()) return Outcome::kMatched;
  const StyledElement* parent = element.Parent();
  if (selector.compounds[index].next == Combinator::kChild) {
    // A parent that does not fit gives kFailedHere. For "a > b c" on a > b > x > b > c, the inner
    // b fails because its parent is x, and the search moves out to the other b, whose parent is a.
    return parent ? MatchFrom(selector, index + 1, *parent) : Outcome::kFailedEverywhere;
  }
  for (const StyledElement* ancestor = parent; ancestor; ancestor = ancestor->Parent()) {
    const Outcome outcome = MatchFrom(selector, index + 1, *ancestor);
    if (outcome != Outcome::kFailedHere) return outcome;
  }
  return Outcome::kFailedEverywhere;
}

// From compound `index` on, at `element`. A descendant combinator tries each ancestor in turn;
// once a later compound found no ancestor at all, no ancestor further out can do better, so the
// search ends there instead of trying every way of placing the compounds.
Outcome MatchFrom(const Selector& selector, size_t index, const StyledElement& element) {
  if (!MatchCompound(selector.compounds[index], element)) return Outcome::kFailedHere;
  return MatchBeyond(selector, index, element);
}

}  // namespace

// Compares whole words and respects case, so "note" is not found in "footnote" or "Note". An empty
// name is never found.
bool HasClass(std::string_view classNames, std::string_view name) {
  size_t at = 0;
  const size_t size = classNames.size();
  while (at < size) {
    while (at < size && IsAsciiSpace(classNames[at])) ++at;
    const size_t start = at;
    while (at < size && !IsAsciiSpace(classNames[at])) ++at;
    if (at > start && classNames.substr(start, at - start) == name) return true;
  }
  return false;
}

bool ReadSelectorList(const Token* tokens, size_t count, std::vector<Selector>* out) {
  return SelectorReader(tokens, count).ReadList(out);
}

// Element names compare in any case, ids and classes exactly. An element without a parent counts
// as the root.
bool MatchCompound(const Compound& compound, const StyledElement& element) {
  if (compound.unmatchable) return false;
  if (!compound.tag.empty() && !EqualsIgnoringCase(element.LocalName(), compound.tag)) return false;
  if (!compound.id.empty() && element.Id() != compound.id) return false;
  if (compound.root && element.Parent()) return false;
  for (const std::string& name : compound.classes) {
    if (!HasClass(element.ClassNames(), name)) return false;
  }
  return true;
}

bool MatchSelector(const Selector& selector, const StyledElement& element) {
  // The flag must be tested first: MatchBeyond treats any combinator but kChild as a descendant
  // one, and the flag also keeps the recursion within kMaxCompounds.
  return selector.matchable && !selector.compounds.empty() &&
         MatchFrom(selector, 0, element) == Outcome::kMatched;
}

bool MatchAncestors(const Selector& selector, const StyledElement& element) {
  return selector.matchable && !selector.compounds.empty() &&
         MatchBeyond(selector, 0, element) == Outcome::kMatched;
}

}  // namespace korvo::css
