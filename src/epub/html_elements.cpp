/*
 * Judges chapter markup by tag names and attribute values, and writes the markers of list items.
 * The functions keep no state and depend only on their arguments. NoteMarkingOf tests its
 * attributes as white-space separated word lists through HasAny, while ListMarker hands the number
 * to Decimal, Alphabetic or Roman and adds the full stop itself. Numbers an alphabet or Roman
 * numerals cannot express fall back to decimal digits.
 */
#include "epub/html_elements.h"

#include <initializer_list>

namespace korvo {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Whether the white-space separated list holds one of the words, ignoring ASCII case.
bool HasAny(const char* list, std::initializer_list<std::string_view> words) {
  if (!list) return false;
  for (const char* s = list; *s;) {
    while (IsSpace(*s)) ++s;
    const char* start = s;
    while (*s && !IsSpace(*s)) ++s;
    const std::string_view token(start, static_cast<size_t>(s - start));
    // White space at the end of the list leaves an empty token here; the loop test then sees the
    // terminator and stops.
    if (token.empty()) continue;
    for (std::string_view word : words)
      if (SameWord(token, word)) return true;
  }
  return false;
}

std::u16string Decimal(int32_t n) {
  std::u16string digits;
  // The sign is dropped in unsigned arithmetic, because negating the smallest int32_t would
  // overflow: -2147483648 becomes 2147483648.
  uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (n < 0) digits.insert(digits.begin(), u'-');
  return digits;
}

// a, b ... z, aa, ab ...: the counting of alphabetic lists.
std::u16string Alphabetic(int32_t n, char16_t first, int32_t letters) {
  if (n < 1) return Decimal(n);
  std::u16string out;
  // There is no zero digit, hence the v - 1 in both places. With 26 letters, 28 gives (27 % 26) =
  // 1, "b", then v = 27 / 26 = 1 gives "a" in front: "ab".
  for (int64_t v = n; v > 0; v = (v - 1) / letters)
    out.insert(out.begin(), static_cast<char16_t>(first + (v - 1) % letters));
  return out;
}

std::u16string Roman(int32_t n, bool upper) {
  if (n < 1 || n > 3999) return Decimal(n);
  static const struct {
    int32_t value;
    const char* lower;
  } kNumerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                   {40, "xl"},  {10, "x"},   {9, "ix"},   {5, "v"},    {4, "iv"},  {1, "i"}};
  std::u16string out;
  // The table runs from large to small and holds the subtractive pairs as entries of their own, so
  // taking the largest value that fits is enough: 1994 is m, cm, xc, iv.
  for (const auto& numeral : kNumerals) {
    for (; n >= numeral.value; n -= numeral.value) {
      for (const char* c = numeral.lower; *c; ++c)
        out += static_cast<char16_t>(upper ? *c - 'a' + 'A' : *c);
    }
  }
  return out;
}

}  // namespace

int32_t HeadingLevel(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

bool UnshownElement(std::string_view name) {
  return name == "head" || name == "title" || name == "script" || name == "style" || name == "template" ||
         name == "noscript";
}

NoteMarking NoteMarkingOf(std::string_view name, const char* type, const char* role, const char* classes) {
  // The order of the tests decides: "epub:type" and "role" come before the classes, and the
  // reference words before the body words.
  if (HasAny(type, {"noteref"}) || HasAny(role, {"doc-noteref"})) return NoteMarking::kReference;
  if (HasAny(type, {"footnote", "endnote", "rearnote", "note"}) ||
      HasAny(role, {"doc-footnote", "doc-endnote", "doc-rearnote"})) {
    // A link marked as a note is taken for the way to it, not for its body.
    return name == "a" ? NoteMarking::kReference : NoteMarking::kBody;
  }
  if (HasAny(classes, {"noteref", "footnote-ref", "footnoteref", "fnref", "note-ref", "endnote-ref"}))
    return NoteMarking::kReference;
  if (HasAny(classes, {"footnote", "endnote", "note", "footnote-text", "endnote-text"})) {
    if (name == "a") return NoteMarking::kReference;
    // A span or a superscript so named is the number in the text, not the note.
    if (name != "span" && name != "sup" && name != "sub") return NoteMarking::kBody;
  }
  return NoteMarking::kNone;
}

std::u16string ListMarker(css::ListStyle style, int32_t number) {
  switch (style) {
    case css::ListStyle::kDisc: return u"\u2022";
    case css::ListStyle::kCircle: return u"\u25E6";
    case css::ListStyle::kSquare: return u"\u25AA";
    case css::ListStyle::kNone: return {};
    case css::ListStyle::kDecimal: return Decimal(number) + u".";
    case css::ListStyle::kDecimalLeadingZero:
      // Only a single digit is padded: 7 gives "07.", 12 gives "12." and -3 gives "-3.".
      return (number >= 0 && number < 10 ? u"0" : u"") + Decimal(number) + u".";
    case css::ListStyle::kLowerAlpha: return Alphabetic(number, u'a', 26) + u".";
    case css::ListStyle::kUpperAlpha: return Alphabetic(number, u'A', 26) + u".";
    case css::ListStyle::kLowerRoman: return Roman(number, false) + u".";
    case css::ListStyle::kUpperRoman: return Roman(number, true) + u".";
    case css::ListStyle::kLowerGreek: {
      // α ... ω, passing over the final sigma.
      std::u16string letters = Alphabetic(number, u'\u03B1', 24);
      // The 18th letter falls on U+03C2, the final sigma, so it and those after it move up by one;
      // the 24th, U+03C8, becomes U+03C9. Numbers below 1 are decimal digits and stay as they are.
      if (number >= 1)
        for (char16_t& c : letters) c = static_cast<char16_t>(c >= u'\u03C2' ? c + 1 : c);
      return letters + u".";
    }
  }
  return {};
}

}  // namespace korvo
