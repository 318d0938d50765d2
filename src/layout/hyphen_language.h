#pragma once
// Which language a book is hyphenated in: the one the book (or its code page) names, else the
// one its letters are written in, else the reader's default.
#include <cstdint>
#include <string>

namespace korvo {

enum class Script { kNone, kLatin, kCyrillic, kGreek };

// The script most of the letters of a text are in.
Script ScriptOf(const char16_t* text, size_t n);

// `book` is what the book says ("" when nothing); `script` is what its text is written in;
// `fallback` is the reader's default language. The default wins over the script when it is
// written in that script.
std::string HyphenLanguage(const std::string& book, Script script, const std::string& fallback);

// "en-GB" → "en".
std::string PrimaryLanguage(const std::string& tag);

}  // namespace korvo
