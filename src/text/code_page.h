#pragma once
// The code pages the reader offers: the run-time list (indexed; -1 means "detect"),
// conversion of their bytes to UTF-16, detection of an unlabelled text's encoding and
// look-up by name. The list is built once, before any book opens, and never changes.
#include <cstdint>
#include <string>

#include "platform/shared_array.h"
#include "text/text_collation.h"

namespace korvo {

// One of the five code pages the program decodes with a table of its own.
struct BuiltinTable {
  uint32_t id;
  uint8_t letterClass[256];  // Russian letter number 1..32 (Yo counted as Ye), 0 for other bytes
  char16_t unicode[256];
};

struct CodePage {
  const char16_t* displayName;
  const char16_t* name;     // may be null
  const char16_t* altName;  // may be null
  uint32_t id;
  // Both agree exactly: decode writes what decodedLength counts (at most outCapacity units).
  uint32_t (*decodedLength)(const CodePage& page, const uint8_t* bytes, uint32_t n);
  void (*decode)(const CodePage& page, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);
  const BuiltinTable* builtinTable;  // null unless this is one of the five
  void* converter;                   // the platform converter behind the entry, if any
};

int CodePageCount();
const CodePage* CodePageAt(int index);  // null out of range
const char16_t* CodePageName(int index);  // display name; null out of range
int FindCodePage(uint32_t id);             // binary search on id; -1 if absent
int FindCodePageByName(const std::u16string& text);  // display name, name or alternate name, any case
const BuiltinTable* GetBuiltinTable(int index);
// The 256 characters of a single-byte code page (for an XML parser's unknown-encoding map);
// false for a code page that is not single-byte.
bool SingleByteTable(int codePageIndex, char16_t table[256]);
uint32_t DecodedLength(int index, const uint8_t* bytes, uint32_t n);  // 0 out of range
void Decode(int index, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);
SharedArray<char16_t> DecodeToText(int index, const uint8_t* bytes, uint32_t n);
int DetectCodePage(const uint8_t* bytes, uint32_t n);
int DefaultCodePage();  // the index of windows-1251, -1 if absent

}  // namespace korvo
