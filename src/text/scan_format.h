#pragma once
// A small field reader over UTF-16 text, driven by a printf-like format: how the built-in
// element table and the "Styles" values are read.
#include <cstdint>

namespace korvo {

// Status of ScanFormat.
enum ScanStatus : int {
  kScanDone = 0,         // the format was worked through, or the text ended
  kScanMismatch = 1,     // a literal character of the format did not match
  kScanNoNumber = 2,     // a number was missing
  kScanBadFormat = -1,   // the format itself is malformed
};

// Works through `format` against the text. A space in the format skips white space; other
// characters must match; "%" starts a conversion: optional "+" signs, up to eight integer
// parameters separated by ",", then a letter:
//   S  a word (up to white space) into a std::u16string*
//   c  one character into a char16_t*
//   d  an integer into an int32_t*: clamped to parameters 1..2; "*" reads as parameter 3
//   T  text up to the stop character (the format character after the letter) into a std::u16string*
//   s, t  as S and T, into a char16_t* buffer of parameter-1 units (terminator included)
// `position` receives the characters consumed, `count` the fields stored; both may be null.
int ScanFormat(const char16_t* text, uint32_t length, const char* format, uint32_t* position, int* count, ...);

}  // namespace korvo
