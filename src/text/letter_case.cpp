#include "text/letter_case.h"

#include <unicode/uchar.h>

#include <memory>

namespace korvo {

namespace {

// One lower-case unit for each of the 65536, made once: a search over a whole book maps
// every character it reads, and a table read is far cheaper than asking ICU each time.
const char16_t* LowerTable() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(0x10000);
    for (UChar32 c = 0; c < 0x10000; ++c) {
      const UChar32 lower = (c >= 0xD800 && c <= 0xDFFF) ? c : u_tolower(c);
      t[c] = static_cast<char16_t>(lower < 0x10000 ? lower : c);
    }
    return t;
  }();
  return table.get();
}

}  // namespace

void LowerCaseUnits(char16_t* text, size_t n) {
  const char16_t* table = LowerTable();
  for (size_t i = 0; i < n; ++i) text[i] = table[text[i]];
}

char16_t LowerCaseUnit(char16_t c) { return LowerTable()[c]; }

const char16_t* LowerCaseTable() { return LowerTable(); }

bool IsLetter(char16_t c) { return u_isalpha(c) != 0; }

}  // namespace korvo
