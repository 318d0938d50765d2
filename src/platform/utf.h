#pragma once
// Conversions at the edges of the program: text inside is UTF-16, file names and output are UTF-8.
#include <string>

namespace korvo {

std::string ToUtf8(const std::u16string& text);
// Writes the UTF-8 of `length` units at `out`, which has room for kUtf8PerUnit bytes a unit;
// returns the end of what was written. For output written in large pieces.
constexpr size_t kUtf8PerUnit = 3;
char* EncodeUtf8(const char16_t* text, size_t length, char* out);
std::string ToUtf8(const char16_t* text, size_t length);
std::u16string FromUtf8(const std::string& text);
// One code point onto UTF-16 text, as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t c);

// "%d"-style formatting into UTF-16; the format and the arguments are UTF-8 / narrow.
std::u16string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace korvo
