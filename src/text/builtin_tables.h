#pragma once
// The tables of the five code pages the program decodes itself, in detection order:
// windows-1251, KOI8-R, CP866, ISO 8859-5, windows-1252. The order is the tie-break
// of detection, so the more common encoding wins a tie.
#include "text/code_page.h"

namespace korvo {

constexpr int kBuiltinTableCount = 5;
extern const BuiltinTable kBuiltinTables[kBuiltinTableCount];

// The table's conversion: one UTF-16 unit per byte.
uint32_t TableDecodedLength(const CodePage& page, const uint8_t* bytes, uint32_t n);
void TableDecode(const CodePage& page, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

}  // namespace korvo
