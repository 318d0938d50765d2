/*
 * Turns one style declaration, a property name and the tokens of its value, into typed longhand
 * declarations appended to a list. ReadDeclaration looks the name up in kKnown, cuts the value
 * down to its top-level tokens, tries the keywords that any property takes, and then switches on
 * the entry's Reader to the function for that kind of value. These functions return false for a
 * value they do not take, and the list is then left as it was. Many keywords are folded on the way
 * into the few cases the result can tell apart, so a number in Value::keyword has a meaning only
 * together with its property.
 */
#include "css/declaration.h"

#include <initializer_list>
#include <iterator>
#include <string>

namespace korvo::css {

namespace {

using Tokens = std::vector<Token>;

// One row of a keyword table. Several names may share a value, which is how synonyms are folded
// together. The names must be written in lower case, because EqualsIgnoringCase expects that of
// its second argument.
struct Named {
  const char* name;
  uint8_t value;
};

// The keyword `token` is, among `names`; false for another token or another word.
bool FindKeyword(const Token& token, std::initializer_list<Named> names, uint8_t* value) {
  // Most callers pass the address of an uninitialised byte, and it is written only on a match, so
  // the result may be read only after a true return.
  if (token.type != TokenType::kIdent) return false;
  for (const Named& named : names) {
    if (EqualsIgnoringCase(token.text, named.name)) {
      *value = named.value;
      return true;
    }
  }
  return false;
}

// The type check keeps a quoted "normal" from passing for the keyword normal.
bool IsWord(const Token& token, const char* lower) {
  return token.type == TokenType::kIdent && EqualsIgnoringCase(token.text, lower);
}

// Sets the keyword alone; the kind, the unit and the number keep the defaults of Value.
Value Keyword(uint8_t keyword) {
  Value value;
  value.keyword = keyword;
  return value;
}

// The unit has a meaning for lengths only. Percentages and plain numbers are made without one and
// carry the default kPx, so a reader of the value must look at the kind first.
Value Number(ValueKind kind, double number, Unit unit = Unit::kPx) {
  Value value;
  value.kind = kind;
  value.unit = unit;
  value.number = static_cast<float>(number);
  return value;
}

// The four viewport units fold into one, so whether a length was given by width or by height is
// lost here. A unit outside the table, such as "deg", gives false and leaves `unit` unset.
bool ReadUnit(std::string_view text, Unit* unit) {
  static const struct {
    const char* name;
    Unit unit;
  } kUnits[] = {{"px", Unit::kPx},   {"pt", Unit::kPt},     {"pc", Unit::kPc},       {"in", Unit::kIn},
                {"cm", Unit::kCm},   {"mm", Unit::kMm},     {"q", Unit::kQ},         {"em", Unit::kEm},
                {"rem", Unit::kRem}, {"ex", Unit::kEx},     {"ch", Unit::kCh},       {"vw", Unit::kViewport},
                {"vh", Unit::kViewport}, {"vmin", Unit::kViewport}, {"vmax", Unit::kViewport}};
  for (const auto& known : kUnits) {
    if (EqualsIgnoringCase(text, known.name)) {
      *unit = known.unit;
      return true;
    }
  }
  return false;
}

// A length, or a percentage when `percent` allows it; a bare 0 is a length too.
bool ReadLength(const Token& token, bool percent, Value* value) {
  Unit unit;
  // The order of this test matters: `unit` has a value only once ReadUnit has returned true.
  if (token.type == TokenType::kDimension && ReadUnit(token.text, &unit)) {
    *value = Number(ValueKind::kLength, token.number, unit);
    return true;
  }
  if (token.type == TokenType::kPercentage && percent) {
    *value = Number(ValueKind::kPercentage, token.number);
    return true;
  }
  // A number without a unit is a length only when it is zero: "0" becomes 0px, while "12" falls
  // through to false.
  if (token.type == TokenType::kNumber && token.number == 0) {
    *value = Number(ValueKind::kLength, 0);
    return true;
  }
  return false;
}

// The value as the tokens of its top level: a function or a bracketed block stands as its
// opening token alone, whatever it holds.
Tokens TopLevel(const Token* tokens, size_t count) {
  // For "rgb(1, 2) solid" the result is two tokens, the function rgb and the word solid. The
  // tokens are copies, but their text still points where the originals do, so the tokenizer must
  // outlive them.
  Tokens top;
  size_t depth = 0;
  for (size_t i = 0; i < count; ++i) {
    const TokenType type = tokens[i].type;
    const bool opens = type == TokenType::kFunction || type == TokenType::kOpenParen ||
                       type == TokenType::kOpenSquare || type == TokenType::kOpenCurly;
    const bool closes = type == TokenType::kCloseParen || type == TokenType::kCloseSquare ||
                        type == TokenType::kCloseCurly;
    // This comes before the depth changes, so an opening token is still seen at the depth outside
    // it and is kept. Whitespace is dropped, which lets the readers count tokens as the words of
    // the value.
    if (depth == 0 && type != TokenType::kWhitespace && !closes) top.push_back(tokens[i]);
    if (opens) {
      // Depth is one count for all kinds of bracket, functions included, since a function token
      // has already consumed its "(".
      ++depth;
    } else if (closes && depth > 0) {
      // The test for a depth above zero matters because the count is unsigned: a closing token
      // with nothing open would wrap it round, and every later token would be dropped.
      --depth;
    }
  }
  return top;
}

bool ReadFontSize(const Token& token, Value* value) {
  // Pixel sizes around a medium of 16. The neighbours of medium lie a step of 1.2 away: large is
  // 16 * 1.2 = 19.2 and small is 16 / 1.2, about 13.33.
  static const struct {
    const char* name;
    double px;
  } kSizes[] = {{"xx-small", 9.6}, {"x-small", 12},     {"small", 16.0 / 1.2}, {"medium", 16},
                {"large", 19.2},   {"x-large", 24},     {"xx-large", 32},      {"xxx-large", 48}};
  if (token.type == TokenType::kIdent) {
    for (const auto& size : kSizes) {
      if (EqualsIgnoringCase(token.text, size.name)) {
        *value = Number(ValueKind::kLength, size.px);
        return true;
      }
    }
    // The relative words become percentages with the same step of 1.2: larger is 120%, smaller is
    // 100 / 1.2, about 83.33%, and the two factors cancel each other out.
    if (IsWord(token, "larger")) {
      *value = Number(ValueKind::kPercentage, 120);
      return true;
    }
    if (IsWord(token, "smaller")) {
      *value = Number(ValueKind::kPercentage, 100 / 1.2);
      return true;
    }
    // A word can't be a length, so an identifier that is no size word ends here.
    return false;
  }
  // `value` is written before the sign is tested, so after a false return it may hold the negative
  // size and must not be used.
  return ReadLength(token, true, value) && value->number >= 0;
}

bool ReadFontWeight(const Token& token, Value* value) {
  uint8_t rule;
  // These two stay keywords because they depend on the weight of the parent, which isn't known
  // here. The other weights become numbers.
  if (FindKeyword(token, {{"bolder", keyword::kBolder}, {"lighter", keyword::kLighter}}, &rule)) {
    *value = Keyword(rule);
    return true;
  }
  double weight = 0;
  if (IsWord(token, "normal")) {
    weight = 400;
  } else if (IsWord(token, "bold")) {
    // Both ends of the range count and fractions are taken as they stand, so 1, 350.5 and 1000
    // pass while 0 and 1001 are refused.
    weight = 700;
  } else if (token.type == TokenType::kNumber && token.number >= 1 && token.number <= 1000) {
    weight = token.number;
  } else {
    return false;
  }
  *value = Number(ValueKind::kNumber, weight);
  return true;
}

bool ReadFontStyle(const Token& token, Value* value) {
  uint8_t italic;
  // Oblique is folded into italic: the value is 1 for either and 0 for upright text.
  if (!FindKeyword(token, {{"normal", 0}, {"italic", 1}, {"oblique", 1}}, &italic)) return false;
  *value = Keyword(italic);
  return true;
}

bool ReadLineHeight(const Token& token, Value* value) {
  if (IsWord(token, "normal")) {
    *value = Keyword(keyword::kNormal);
    return true;
  }
  // This must come before ReadLength, which would turn a bare 0 into a length. A plain number
  // stays a kNumber, so that "1.5" can be told from the percentage "150%".
  if (token.type == TokenType::kNumber && token.number >= 0) {
    *value = Number(ValueKind::kNumber, token.number);
    return true;
  }
  return ReadLength(token, true, value) && value->number >= 0;
}

// Looks for the words anywhere inside the text and minds the case, so the caller lowers the text
// first.
bool Contains(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// The class of one family name, by the generic names and the faces most books name.
bool ClassOfFamily(const std::string& name, bool generic, FontFamily* family) {
  // Only ASCII letters are lowered; the bytes of other UTF-8 characters pass unchanged.
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Only a single unquoted word can be a generic name. Cursive and fantasy count as classed
  // although they give kDefault, so they end the search in ReadFontFamily, while an unknown face
  // lets it go on.
  if (generic) {
    static const struct {
      const char* name;
      FontFamily family;
    } kGeneric[] = {{"serif", FontFamily::kSerif},         {"sans-serif", FontFamily::kSansSerif},
                    {"monospace", FontFamily::kMonospace}, {"system-ui", FontFamily::kSansSerif},
                    {"ui-serif", FontFamily::kSerif},      {"ui-sans-serif", FontFamily::kSansSerif},
                    {"ui-monospace", FontFamily::kMonospace}, {"cursive", FontFamily::kDefault},
                    {"fantasy", FontFamily::kDefault}};
    for (const auto& known : kGeneric) {
      if (lower == known.name) {
        *family = known.family;
        return true;
      }
    }
  }
  // The order of the three tests decides names that match more than one. "DejaVu Sans Mono" must
  // be monospace before "sans" is seen, and "MS Sans Serif" must be sans-serif before "serif" is.
  if (Contains(lower, {"mono", "courier", "consolas", "menlo", "code", "typewriter", "fixed"})) {
    *family = FontFamily::kMonospace;
  } else if (Contains(lower, {"sans", "arial", "helvetica", "verdana", "tahoma", "calibri", "segoe", "trebuchet",
                              "futura", "gill", "roboto", "frutiger", "myriad", "lucida grande"})) {
    *family = FontFamily::kSansSerif;
  } else if (Contains(lower, {"serif", "times", "georgia", "garamond", "palatino", "antiqua", "baskerville",
                              "bodoni", "caslon", "cambria", "charis", "minion", "century", "bookman",
                              "libertin"})) {
    *family = FontFamily::kSerif;
  } else {
    return false;
  }
  return true;
}

// A list of family names: strings, or words that make a name together; the first name that
// can be classed decides.
bool ReadFontFamily(const Token* tokens, size_t count, Value* value) {
  // This stands when no name can be classed; a well-formed list of unknown faces is still read
  // with success, as kDefault.
  FontFamily family = FontFamily::kDefault;
  bool classed = false;
  std::string name;
  size_t words = 0;
  bool quoted = false;
  // Closes the name gathered so far. It fails when there is none, so a comma at the start, at the
  // end or after another comma refuses the whole list. Once a name has been classed the later ones
  // are checked for form only: in "Foo, Georgia, monospace" Foo gives nothing, Georgia gives
  // serif, and monospace no longer counts.
  auto endName = [&] {
    if (words == 0 && !quoted) return false;
    if (!classed) classed = ClassOfFamily(name, words == 1 && !quoted, &family);
    name.clear();
    words = 0;
    quoted = false;
    return true;
  };
  for (size_t i = 0; i < count; ++i) {
    const Token& token = tokens[i];
    if (token.type == TokenType::kComma) {
      if (!endName()) return false;
    } else if (token.type == TokenType::kString && words == 0 && !quoted) {
      name.assign(token.text);
      quoted = true;
    } else if (token.type == TokenType::kIdent && !quoted) {
      // The spaces between words were dropped by TopLevel, so one is put back: Times, New and
      // Roman become "Times New Roman", however they were spaced in the sheet.
      if (words++ > 0) name += ' ';
      name.append(token.text);
    } else {
      return false;
    }
  }
  // No comma follows the last name, so it is closed here. An empty list fails at this point too.
  if (!endName()) return false;
  *value = Keyword(static_cast<uint8_t>(family));
  return true;
}

bool ReadTextAlign(const Token& token, Value* value) {
  // Treated as plain inheritance, so only the kind is set and no alignment is chosen.
  if (IsWord(token, "match-parent")) {
    value->kind = ValueKind::kInherit;
    return true;
  }
  uint8_t align;
  // The alignments are cast once here because several spellings share each of them. Note that
  // "end" is read as right whatever the direction of the text, while "start" keeps a value of its
  // own.
  const auto left = static_cast<uint8_t>(TextAlign::kLeft);
  const auto right = static_cast<uint8_t>(TextAlign::kRight);
  const auto center = static_cast<uint8_t>(TextAlign::kCenter);
  const auto justify = static_cast<uint8_t>(TextAlign::kJustify);
  const auto start = static_cast<uint8_t>(TextAlign::kStart);
  if (!FindKeyword(token,
                   {{"left", left}, {"right", right}, {"center", center}, {"justify", justify},
                    {"start", start}, {"end", right}, {"justify-all", justify}, {"auto", start},
                    {"-webkit-center", center}, {"-moz-center", center}, {"-webkit-left", left},
                    {"-webkit-right", right}, {"-webkit-auto", start}},
                   &align)) {
    return false;
  }
  *value = Keyword(align);
  return true;
}

bool ReadWhiteSpace(const Token& token, Value* value) {
  uint8_t space;
  // What is kept is how spaces and line breaks are treated, not whether long lines wrap: nowrap is
  // therefore the same as normal, and pre-wrap the same as pre.
  const auto normal = static_cast<uint8_t>(WhiteSpace::kNormal);
  const auto pre = static_cast<uint8_t>(WhiteSpace::kPre);
  const auto preLine = static_cast<uint8_t>(WhiteSpace::kPreLine);
  if (!FindKeyword(token,
                   {{"normal", normal}, {"nowrap", normal}, {"pre", pre}, {"pre-wrap", pre},
                    {"break-spaces", pre}, {"pre-line", preLine}, {"collapse", normal}, {"preserve", pre},
                    {"preserve-breaks", preLine}},
                   &space)) {
    return false;
  }
  *value = Keyword(space);
  return true;
}

// Gives a style for whatever token it gets and has no way to fail, so callers check first that the
// token is a word or a string. A string used as a marker becomes a disc.
ListStyle ListStyleOf(const Token& token) {
  if (token.type == TokenType::kString) return ListStyle::kDisc;
  static const struct {
    const char* name;
    ListStyle style;
  } kStyles[] = {{"disc", ListStyle::kDisc},
                 {"circle", ListStyle::kCircle},
                 {"square", ListStyle::kSquare},
                 {"decimal", ListStyle::kDecimal},
                 {"decimal-leading-zero", ListStyle::kDecimalLeadingZero},
                 {"lower-alpha", ListStyle::kLowerAlpha},
                 {"lower-latin", ListStyle::kLowerAlpha},
                 {"upper-alpha", ListStyle::kUpperAlpha},
                 {"upper-latin", ListStyle::kUpperAlpha},
                 {"lower-roman", ListStyle::kLowerRoman},
                 {"upper-roman", ListStyle::kUpperRoman},
                 {"lower-greek", ListStyle::kLowerGreek},
                 {"none", ListStyle::kNone}};
  for (const auto& known : kStyles) {
    if (EqualsIgnoringCase(token.text, known.name)) return known.style;
  }
  // A word not in the table may name a counter style defined by the sheet or one not listed here,
  // and it is numbered in decimal.
  return ListStyle::kDecimal;
}

bool ReadListStyleType(const Token& token, Value* value) {
  // The only check there is: any word at all is accepted from here on, because ListStyleOf falls
  // back to decimal.
  if (token.type != TokenType::kIdent && token.type != TokenType::kString) return false;
  *value = Keyword(static_cast<uint8_t>(ListStyleOf(token)));
  return true;
}

bool ReadHyphens(const Token& token, bool adobe, Value* value) {
  uint8_t on;
  // The two properties have different vocabularies, and a word of one is refused in the other:
  // "manual" fails for adobe-hyphenate and "explicit" fails for hyphens. Both fold to 1 for
  // hyphens allowed and 0 for none.
  const bool known = adobe ? FindKeyword(token, {{"none", 0}, {"auto", 1}, {"explicit", 1}}, &on)
                           : FindKeyword(token, {{"none", 0}, {"manual", 1}, {"auto", 1}}, &on);
  if (!known) return false;
  *value = Keyword(on);
  return true;
}

bool ReadDisplay(const Token* tokens, size_t count, Value* value) {
  // Three words are the most a display value can have, as in "block flow list-item".
  if (count == 0 || count > 3) return false;
  // Returns true so that the multi-word form can store its result and report success in one
  // statement.
  auto display = [&](Display d) {
    *value = Keyword(static_cast<uint8_t>(d));
    return true;
  };
  if (count == 1) {
    uint8_t single;
    // The many layouts are folded by how the box stands among its neighbours: inline-block,
    // inline-flex and ruby become inline, while flex, grid and the table parts without a case of
    // their own become blocks.
    if (!FindKeyword(tokens[0],
                     {{"none", static_cast<uint8_t>(Display::kNone)},
                      {"inline", static_cast<uint8_t>(Display::kInline)},
                      {"block", static_cast<uint8_t>(Display::kBlock)},
                      {"list-item", static_cast<uint8_t>(Display::kListItem)},
                      {"table", static_cast<uint8_t>(Display::kTable)},
                      {"table-row", static_cast<uint8_t>(Display::kTableRow)},
                      {"table-cell", static_cast<uint8_t>(Display::kTableCell)},
                      {"inline-block", static_cast<uint8_t>(Display::kInline)},
                      {"inline-table", static_cast<uint8_t>(Display::kInline)},
                      {"inline-flex", static_cast<uint8_t>(Display::kInline)},
                      {"inline-grid", static_cast<uint8_t>(Display::kInline)},
                      {"-webkit-inline-box", static_cast<uint8_t>(Display::kInline)},
                      {"contents", static_cast<uint8_t>(Display::kInline)},
                      {"ruby", static_cast<uint8_t>(Display::kInline)},
                      {"ruby-base", static_cast<uint8_t>(Display::kInline)},
                      {"ruby-text", static_cast<uint8_t>(Display::kInline)},
                      {"ruby-base-container", static_cast<uint8_t>(Display::kInline)},
                      {"ruby-text-container", static_cast<uint8_t>(Display::kInline)},
                      {"flex", static_cast<uint8_t>(Display::kBlock)},
                      {"grid", static_cast<uint8_t>(Display::kBlock)},
                      {"flow-root", static_cast<uint8_t>(Display::kBlock)},
                      {"run-in", static_cast<uint8_t>(Display::kBlock)},
                      {"-webkit-box", static_cast<uint8_t>(Display::kBlock)},
                      {"table-caption", static_cast<uint8_t>(Display::kBlock)},
                      {"table-row-group", static_cast<uint8_t>(Display::kBlock)},
                      {"table-header-group", static_cast<uint8_t>(Display::kBlock)},
                      {"table-footer-group", static_cast<uint8_t>(Display::kBlock)},
                      {"table-column", static_cast<uint8_t>(Display::kBlock)},
                      {"table-column-group", static_cast<uint8_t>(Display::kBlock)}},
                     &single)) {
      return false;
    }
    *value = Keyword(single);
    return true;
  }
  // The two-word form: an outer kind, an inner one, and list-item.
  bool listItem = false, inlineOuter = false, table = false;
  // The words may come in any order. Those with the value 0 are accepted but decide nothing, since
  // block is what remains when no flag is set.
  for (size_t i = 0; i < count; ++i) {
    uint8_t word;
    if (!FindKeyword(tokens[i],
                     {{"block", 0}, {"inline", 1}, {"run-in", 0}, {"flow", 0}, {"flow-root", 0}, {"table", 2},
                      {"flex", 0}, {"grid", 0}, {"ruby", 1}, {"list-item", 3}},
                     &word)) {
      return false;
    }
    listItem |= word == 3;
    inlineOuter |= word == 1;
    table |= word == 2;
  }
  // The order of these tests settles combinations: "inline list-item" is a list item, "inline
  // table" is inline, and "block table" is a table.
  if (listItem) return display(Display::kListItem);
  if (inlineOuter) return display(Display::kInline);
  return display(table ? Display::kTable : Display::kBlock);
}

// The result is 1 when a new page must begin and 0 otherwise. Which side the page falls on is not
// kept, so left and right equal always. Breaks of columns and regions are valid words but give 0,
// and the legacy form refuses them.
bool ReadBreak(const Token& token, bool legacy, Value* value) {
  uint8_t page;
  const bool known =
      legacy ? FindKeyword(token, {{"always", 1}, {"left", 1}, {"right", 1}, {"auto", 0}, {"avoid", 0}}, &page)
             : FindKeyword(token,
                           {{"page", 1}, {"left", 1}, {"right", 1}, {"recto", 1}, {"verso", 1}, {"always", 1},
                            {"all", 1}, {"auto", 0}, {"avoid", 0}, {"avoid-page", 0}, {"column", 0},
                            {"avoid-column", 0}, {"region", 0}, {"avoid-region", 0}},
                           &page);
  if (!known) return false;
  *value = Keyword(page);
  return true;
}

// The line keywords of text-decoration; with `others`, the shorthand, whose style, colour and
// thickness may stand among them.
bool ReadDecoration(const Token* tokens, size_t count, bool others, Value* value) {
  // Bits are gathered here, so "underline line-through" yields both. Overline and blink are known
  // words that add no bit, which keeps them from being refused in the strict form.
  uint8_t lines = 0;
  bool none = false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t line;
    if (FindKeyword(tokens[i],
                    {{"underline", decoration::kUnderline}, {"line-through", decoration::kLineThrough},
                     {"overline", 0}, {"blink", 0}},
                    &line)) {
      lines |= line;
    } else if (IsWord(tokens[i], "none")) {
      none = true;
    } else if (!others) {
      return false;
    }
  }
  // "none" contradicts a line that is drawn, so "none underline" is refused in either form.
  if (none && lines != 0) return false;
  *value = Keyword(lines);
  return true;
}

bool ReadVerticalAlign(const Token& token, Value* value) {
  uint8_t align;
  // Alignments against the line box, such as top and middle, are accepted and read as the
  // baseline.
  const auto baseline = static_cast<uint8_t>(VerticalAlign::kBaseline);
  if (FindKeyword(token,
                  {{"baseline", baseline}, {"sub", static_cast<uint8_t>(VerticalAlign::kSub)},
                   {"super", static_cast<uint8_t>(VerticalAlign::kSuper)}, {"top", baseline},
                   {"text-top", baseline}, {"middle", baseline}, {"bottom", baseline}, {"text-bottom", baseline}},
                  &align)) {
    *value = Keyword(align);
    return true;
  }
  // A raised or lowered baseline reads as a superscript or a subscript.
  Value shift;
  // Read into a local because only the sign survives: 3px becomes kSuper, -20% becomes kSub and 0
  // the baseline. The size of the shift is lost.
  if (!ReadLength(token, true, &shift)) return false;
  *value = Keyword(static_cast<uint8_t>(shift.number > 0   ? VerticalAlign::kSuper
                                        : shift.number < 0 ? VerticalAlign::kSub
                                                           : VerticalAlign::kBaseline));
  return true;
}

// Unlike padding, a margin may be negative or auto. The signature must stay the same as
// ReadPadding's, since ReadBox takes either through a function pointer.
bool ReadMargin(const Token& token, Value* value) {
  if (IsWord(token, "auto")) {
    *value = Keyword(keyword::kAuto);
    return true;
  }
  return ReadLength(token, true, value);
}

bool ReadPadding(const Token& token, Value* value) { return ReadLength(token, true, value) && value->number >= 0; }

// The one to four values of margin or padding, as top, right, bottom, left.
bool ReadBox(const Tokens& tokens, bool (*read)(const Token&, Value*), Value sides[4]) {
  if (tokens.empty() || tokens.size() > 4) return false;
  // The values are gathered here first, so `sides` is written only once every token has been read.
  Value values[4];
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!read(tokens[i], &values[i])) return false;
  }
  // The row is the number of values less one, the column is the side, and the entry is the value
  // to use. For "1em 2em 3em" the row is {0, 1, 2, 1}: top 1em, right 2em, bottom 3em, and left
  // repeats the 2em of the right.
  static const int kSide[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  for (int side = 0; side < 4; ++side) sides[side] = values[kSide[tokens.size() - 1][side]];
  return true;
}

bool IsSystemFont(const Token& token) {
  uint8_t ignored;
  return FindKeyword(token,
                     {{"caption", 0}, {"icon", 0}, {"menu", 0}, {"message-box", 0}, {"small-caption", 0},
                      {"status-bar", 0}},
                     &ignored);
}

// font: [style || variant || weight || stretch]? size [/ line-height]? family; what it leaves
// out it resets.
bool ReadFont(const Tokens& tokens, bool important, std::vector<Declaration>* out) {
  // A system font such as "caption" names no size or family that could be stored, so the
  // declaration is refused.
  if (tokens.size() == 1 && IsSystemFont(tokens[0])) return false;
  // These start at the initial values, which is what does the resetting: "12px serif" still puts
  // out an upright style, no small caps, a weight of 400 and a normal line height.
  Value style = Keyword(0), variant = Keyword(0), weight = Number(ValueKind::kNumber, 400);
  Value size, lineHeight = Keyword(keyword::kNormal), family;
  size_t i = 0;
  bool sized = false;
  // Reads the words before the size, in any order, until a token reads as a size. `before` counts
  // words and `i` counts tokens; the two part when an angle after "oblique" is skipped. In "italic
  // bold 12px/1.5 Georgia" the loop stops with `i` at 2, the 12px.
  for (size_t before = 0; i < tokens.size(); ++i, ++before) {
    const Token& token = tokens[i];
    if (ReadFontSize(token, &size)) {
      sized = true;
      break;
    }
    uint8_t ignored;
    // Tested after the size, so four words and then a size pass, while a fifth word is refused.
    if (before == 4) return false;
    // "normal" may stand for any of the four parts and changes nothing. It must be caught before
    // ReadFontStyle, which would take it as an upright style and undo the italic in "italic normal
    // 12px serif".
    if (IsWord(token, "normal")) continue;
    if (ReadFontStyle(token, &style)) {
      // "oblique" may be followed by its angle.
      if (IsWord(token, "oblique") && i + 1 < tokens.size() && tokens[i + 1].type == TokenType::kDimension) ++i;
      continue;
    }
    if (IsWord(token, "small-caps")) {
      variant = Keyword(1);
      continue;
    }
    // A weight such as 400 gets this far because a number without a unit is not a size.
    if (ReadFontWeight(token, &weight)) continue;
    // The widths are recognised so that they don't spoil the shorthand, but there is no longhand
    // to keep them in.
    if (FindKeyword(token,
                    {{"ultra-condensed", 0}, {"extra-condensed", 0}, {"condensed", 0}, {"semi-condensed", 0},
                     {"semi-expanded", 0}, {"expanded", 0}, {"extra-expanded", 0}, {"ultra-expanded", 0}},
                    &ignored)) {
      continue;
    }
    return false;
  }
  if (!sized) return false;
  ++i;
  if (i < tokens.size() && tokens[i].type == TokenType::kDelim && tokens[i].text == "/") {
    // Steps from the slash to the line height; a slash with nothing after it is refused.
    if (++i >= tokens.size() || !ReadLineHeight(tokens[i], &lineHeight)) return false;
    ++i;
  }
  // All that is left must be the family list, and it may not be empty.
  if (i >= tokens.size() || !ReadFontFamily(tokens.data() + i, tokens.size() - i, &family)) return false;
  const Declaration longhands[] = {{Property::kFontStyle, important, style},
                                   {Property::kFontVariant, important, variant},
                                   {Property::kFontWeight, important, weight},
                                   {Property::kFontSize, important, size},
                                   {Property::kLineHeight, important, lineHeight},
                                   {Property::kFontFamily, important, family}};
  // Nothing is put out until the whole value has been read, so a bad family at the end leaves no
  // half-set font behind.
  out->insert(out->end(), std::begin(longhands), std::end(longhands));
  return true;
}

bool ReadListStyle(const Tokens& tokens, bool important, std::vector<Declaration>* out) {
  // Three is the limit because there are three parts: position, image and marker.
  if (tokens.empty() || tokens.size() > 3) return false;
  bool typed = false, imaged = false;
  size_t nones = 0;
  // The marker goes back to disc when the shorthand doesn't name one, as in "list-style: inside".
  ListStyle type = ListStyle::kDisc;
  for (const Token& token : tokens) {
    if (IsWord(token, "inside") || IsWord(token, "outside")) continue;
    // Only counted for now, since what "none" refers to depends on the tokens still to come. It
    // must be caught before the marker branch, which would take it as the type.
    if (IsWord(token, "none")) {
      ++nones;
    } else if (token.type == TokenType::kUrl || token.type == TokenType::kFunction) {
      if (imaged) return false;
      imaged = true;
    } else if ((token.type == TokenType::kIdent || token.type == TokenType::kString) && !typed) {
      type = ListStyleOf(token);
      typed = true;
    } else {
      return false;
    }
  }
  // "none" is the image's when no image is given, and the marker's when no marker is.
  if (nones > (imaged ? 1u : 2u) || (typed && nones > (imaged ? 0u : 1u))) return false;
  // "none" alone and "none url(a.png)" both end with no marker. In "none square" the word belongs
  // to the image and the marker stays square. "none square url(a.png)" was refused above, as
  // nothing is left for the word to mean.
  if (!typed && nones > 0) type = ListStyle::kNone;
  out->push_back({Property::kListStyleType, important, Keyword(static_cast<uint8_t>(type))});
  return true;
}

bool GlobalKeyword(const Tokens& tokens, Value* value) {
  // These words have their general meaning only when they are the whole value.
  if (tokens.size() != 1 || tokens[0].type != TokenType::kIdent) return false;
  const std::string_view word = tokens[0].text;
  if (EqualsIgnoringCase(word, "inherit")) {
    value->kind = ValueKind::kInherit;
  } else if (EqualsIgnoringCase(word, "initial")) {
    // The two revert words are folded into unset. Only the kind is written in each branch.
    value->kind = ValueKind::kInitial;
  } else if (EqualsIgnoringCase(word, "unset") || EqualsIgnoringCase(word, "revert") ||
             EqualsIgnoringCase(word, "revert-layer")) {
    value->kind = ValueKind::kUnset;
  } else {
    return false;
  }
  return true;
}

// Names the way a value is read, apart from the property it sets, because several names may set
// one property with different words: break-before and page-break-before are an example.
enum class Reader : uint8_t {
  kFontSize, kFontWeight, kFontStyle, kFontVariant, kFontVariantCaps, kFontFamily, kFont, kTextAlign,
  kTextIndent, kLineHeight, kWhiteSpace, kListStyleType, kListStyle, kHyphens, kAdobeHyphenate, kDisplay,
  kBreakBefore, kPageBreakBefore, kMargin, kMarginSide, kPadding, kPaddingLeft, kTextDecoration,
  kTextDecorationLine, kVerticalAlign,
};

struct Known {
  const char* name;
  Reader reader;
  Property property;  // the longhand, or the first of a shorthand's
};

// Searched from the top, and names not listed are refused by ReadDeclaration. A new property needs
// a row here with its name in lower case, and a new Reader also needs a case in the switch there.
// Of padding only the left side has rows, so "padding-top" is unknown.
const Known kKnown[] = {
    {"font-size", Reader::kFontSize, Property::kFontSize},
    {"font-weight", Reader::kFontWeight, Property::kFontWeight},
    {"font-style", Reader::kFontStyle, Property::kFontStyle},
    {"font-variant", Reader::kFontVariant, Property::kFontVariant},
    {"font-variant-caps", Reader::kFontVariantCaps, Property::kFontVariant},
    {"font-family", Reader::kFontFamily, Property::kFontFamily},
    {"font", Reader::kFont, Property::kFontSize},
    {"text-align", Reader::kTextAlign, Property::kTextAlign},
    {"text-indent", Reader::kTextIndent, Property::kTextIndent},
    {"line-height", Reader::kLineHeight, Property::kLineHeight},
    {"white-space", Reader::kWhiteSpace, Property::kWhiteSpace},
    {"list-style-type", Reader::kListStyleType, Property::kListStyleType},
    {"list-style", Reader::kListStyle, Property::kListStyleType},
    {"hyphens", Reader::kHyphens, Property::kHyphens},
    {"-webkit-hyphens", Reader::kHyphens, Property::kHyphens},
    {"-moz-hyphens", Reader::kHyphens, Property::kHyphens},
    {"-ms-hyphens", Reader::kHyphens, Property::kHyphens},
    {"-epub-hyphens", Reader::kHyphens, Property::kHyphens},
    {"adobe-hyphenate", Reader::kAdobeHyphenate, Property::kHyphens},
    {"display", Reader::kDisplay, Property::kDisplay},
    {"break-before", Reader::kBreakBefore, Property::kBreakBefore},
    {"page-break-before", Reader::kPageBreakBefore, Property::kBreakBefore},
    {"margin", Reader::kMargin, Property::kMarginTop},
    {"margin-top", Reader::kMarginSide, Property::kMarginTop},
    {"margin-right", Reader::kMarginSide, Property::kMarginRight},
    {"margin-bottom", Reader::kMarginSide, Property::kMarginBottom},
    {"margin-left", Reader::kMarginSide, Property::kMarginLeft},
    {"padding", Reader::kPadding, Property::kPaddingLeft},
    {"padding-left", Reader::kPaddingLeft, Property::kPaddingLeft},
    {"text-decoration", Reader::kTextDecoration, Property::kTextDecoration},
    {"text-decoration-line", Reader::kTextDecorationLine, Property::kTextDecoration},
    {"vertical-align", Reader::kVerticalAlign, Property::kVerticalAlign},
};

// The longhands a shorthand sets, for "inherit" and its kind given to the whole of it.
std::vector<Property> LonghandsOf(const Known& known) {
  // Padding and list-style need no case of their own, because each sets just the one longhand
  // named in its row. The font list must match what ReadFont puts out.
  switch (known.reader) {
    case Reader::kFont:
      return {Property::kFontStyle, Property::kFontVariant, Property::kFontWeight, Property::kFontSize,
              Property::kLineHeight, Property::kFontFamily};
    case Reader::kMargin:
      return {Property::kMarginTop, Property::kMarginRight, Property::kMarginBottom, Property::kMarginLeft};
    default:
      return {known.property};
  }
}

}  // namespace

// Rests on the order of the Property enum: the inherited properties must all be declared before
// kDisplay and the others from it onwards, so a new property has to go on the proper side.
bool IsInherited(Property property) { return property < Property::kDisplay; }

// A true return means at least one declaration was appended. An unknown name, an empty value and a
// malformed value all give the same false.
bool ReadDeclaration(std::string_view name, const Token* tokens, size_t count, bool important,
                     std::vector<Declaration>* out) {
  const Known* known = nullptr;
  for (const Known& candidate : kKnown) {
    if (EqualsIgnoringCase(name, candidate.name)) {
      known = &candidate;
      break;
    }
  }
  if (!known) return false;
  const Tokens top = TopLevel(tokens, count);
  Value value;
  // This must come before the readers, some of which would take these words for their own:
  // ReadListStyleType would read "inherit" as decimal, and ReadFontFamily would read it as the
  // name of a face.
  if (GlobalKeyword(top, &value)) {
    for (Property property : LonghandsOf(*known)) out->push_back({property, important, value});
    return true;
  }
  // Guards the reference to the first token below; a value of nothing but whitespace ends here.
  if (top.empty()) return false;
  const Token& first = top[0];
  const bool single = top.size() == 1;
  bool read = false;
  switch (known->reader) {
    case Reader::kFontSize: read = single && ReadFontSize(first, &value); break;
    case Reader::kFontWeight: read = single && ReadFontWeight(first, &value); break;
    case Reader::kFontStyle:
      // "oblique" may be followed by its angle.
      read = (single || (top.size() == 2 && IsWord(first, "oblique") && top[1].type == TokenType::kDimension)) &&
             ReadFontStyle(first, &value);
      break;
    case Reader::kFontVariant: {
      bool caps = false;
      for (const Token& token : top) {
        // Words and functions are accepted without checking their names, since only small capitals
        // are kept: "common-ligatures small-caps" gives 1. Any other kind of token refuses the
        // value.
        if (token.type != TokenType::kIdent && token.type != TokenType::kFunction) return false;
        caps |= IsWord(token, "small-caps") || IsWord(token, "all-small-caps");
      }
      value = Keyword(caps ? 1 : 0);
      read = true;
      break;
    }
    case Reader::kFontVariantCaps: {
      uint8_t caps = 0;
      // The other capitals are valid words but have no form here, so they read as 0, the same as
      // normal.
      read = single && FindKeyword(first,
                                   {{"normal", 0}, {"small-caps", 1}, {"all-small-caps", 1}, {"petite-caps", 0},
                                    {"all-petite-caps", 0}, {"unicase", 0}, {"titling-caps", 0}},
                                   &caps);
      value = Keyword(caps);
      break;
    }
    case Reader::kFontFamily: read = ReadFontFamily(top.data(), top.size(), &value); break;
    // ReadFont appends its own six longhands, so this returns directly and skips the single append
    // at the end.
    case Reader::kFont: return ReadFont(top, important, out);
    case Reader::kTextAlign: read = single && ReadTextAlign(first, &value); break;
    case Reader::kTextIndent: {
      // "hanging" and "each-line" change where the indent goes, not how large it is.
      size_t lengths = 0;
      for (const Token& token : top) {
        if (IsWord(token, "hanging") || IsWord(token, "each-line")) continue;
        if (lengths++ > 0 || !ReadLength(token, true, &value)) return false;
      }
      // Exactly one length is needed: "hanging 2em" passes, while "hanging" alone has none and is
      // refused.
      read = lengths == 1;
      break;
    }
    case Reader::kLineHeight: read = single && ReadLineHeight(first, &value); break;
    case Reader::kWhiteSpace: read = single && ReadWhiteSpace(first, &value); break;
    case Reader::kListStyleType: read = single && ReadListStyleType(first, &value); break;
    case Reader::kListStyle: return ReadListStyle(top, important, out);
    case Reader::kHyphens: read = single && ReadHyphens(first, false, &value); break;
    case Reader::kAdobeHyphenate: read = single && ReadHyphens(first, true, &value); break;
    case Reader::kDisplay: read = ReadDisplay(top.data(), top.size(), &value); break;
    case Reader::kBreakBefore: read = single && ReadBreak(first, false, &value); break;
    case Reader::kPageBreakBefore: read = single && ReadBreak(first, true, &value); break;
    case Reader::kMargin:
    case Reader::kPadding: {
      Value sides[4];
      const bool margin = known->reader == Reader::kMargin;
      // Padding is read in full, so a bad value on any side refuses it, although only the left
      // side is kept.
      if (!ReadBox(top, margin ? ReadMargin : ReadPadding, sides)) return false;
      if (margin) {
        out->push_back({Property::kMarginTop, important, sides[0]});
        out->push_back({Property::kMarginRight, important, sides[1]});
        out->push_back({Property::kMarginBottom, important, sides[2]});
        out->push_back({Property::kMarginLeft, important, sides[3]});
      } else {
        // With "padding: 1em 2em" the left side is the second value, 2em.
        out->push_back({Property::kPaddingLeft, important, sides[3]});
      }
      return true;
    }
    case Reader::kMarginSide: read = single && ReadMargin(first, &value); break;
    case Reader::kPaddingLeft: read = single && ReadPadding(first, &value); break;
    case Reader::kTextDecoration: read = ReadDecoration(top.data(), top.size(), true, &value); break;
    case Reader::kTextDecorationLine: read = ReadDecoration(top.data(), top.size(), false, &value); break;
    case Reader::kVerticalAlign: read = single && ReadVerticalAlign(first, &value); break;
  }
  // A reader that failed may have written part of `value`, which is dropped here.
  if (!read) return false;
  out->push_back({known->property, important, value});
  return true;
}

}  // namespace korvo::css
