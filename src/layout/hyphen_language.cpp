/*
 * Settles the hyphenation language by trying the book's own tag, then weighing the script counted
 * in its text against the default. Tags are reduced to a lower-case primary part for comparison
 * only; the one chosen is returned whole.
 */
#include "layout/hyphen_language.h"

#include <unicode/uchar.h>

#include <cctype>

namespace korvo {

namespace {

// Expects a lower-case primary part; any unlisted language except "el" counts as Latin.
Script ScriptOfLanguage(const std::string& language) {
  static const char* const kCyrillic[] = {"ru", "uk", "be", "bg", "sr", "mk", "mn", "kk", "ky", "tg"};
  if (language.empty()) return Script::kNone;
  for (const char* c : kCyrillic) {
    if (language == c) return Script::kCyrillic;
  }
  return language == "el" ? Script::kGreek : Script::kLatin;
}

}  // namespace

Script ScriptOf(const char16_t* text, size_t n) {
  size_t latin = 0, cyrillic = 0, greek = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= 0x0400 && c <= 0x052F) {
      ++cyrillic;
    } else if (c >= 0x0370 && c <= 0x03FF) {
      ++greek;
    } else if (c < 0x0250 && u_isalpha(c)) {
      ++latin;
    }
  }
  if (latin + cyrillic + greek == 0) return Script::kNone;
  // Ties favour Cyrillic, then Latin: 5 Greek and 5 Latin letters give kLatin.
  if (cyrillic >= latin && cyrillic >= greek) return Script::kCyrillic;
  return greek > latin ? Script::kGreek : Script::kLatin;
}

std::string PrimaryLanguage(const std::string& tag) {
  std::string primary;
  for (char c : tag) {
    if (c == '-' || c == '_') break;
    primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return primary;
}

std::string HyphenLanguage(const std::string& book, Script script, const std::string& fallback) {
  if (!PrimaryLanguage(book).empty()) return book;
  // With Cyrillic text a default of "uk" stays, where "en-GB" gives way to "ru".
  if (script == Script::kNone || ScriptOfLanguage(PrimaryLanguage(fallback)) == script) return fallback;
  switch (script) {
    case Script::kCyrillic: return "ru";
    case Script::kGreek: return "el";
    // Only kLatin gets here, since kNone has already returned.
    default: return "en";
  }
}

}  // namespace korvo
