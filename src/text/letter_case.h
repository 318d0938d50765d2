#pragma once
// Letter case and letter class of single UTF-16 units, as a search and a tapped word need
// them: lower-casing keeps the length of the text, so an offset found in the lower-cased
// text is the same offset in the original.
#include <cstddef>

namespace korvo {

// Every unit replaced by its simple lower-case mapping; surrogates and characters whose
// lower case lies outside the Basic Multilingual Plane stay as they are.
void LowerCaseUnits(char16_t* text, size_t n);
char16_t LowerCaseUnit(char16_t c);
// The same mapping as a table of 65536 units, for loops that map many.
const char16_t* LowerCaseTable();
// A letter of any script (the alphabetic class).
bool IsLetter(char16_t c);

}  // namespace korvo
