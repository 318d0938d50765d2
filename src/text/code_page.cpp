/*
 * Keeps the list of code pages usable on this machine and decodes bytes through them. The list is
 * built once from a fixed catalogue: each page gets a pair of functions, one that counts the
 * decoded units and one that writes them, backed by a built-in table, the UTF-8 decoder or an ICU
 * converter. Callers find a page by id or name, get an index, and pass that index to the decoding
 * calls; -1 or any other index outside the list yields empty results. Single-byte tables for ICU
 * pages are worked out on demand and cached under a lock.
 */
#include "text/code_page.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "text/builtin_tables.h"
#include "text/icu_converter.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

// The names are what FindCodePageByName compares with; either of the last two may be null, and a
// null name matches nothing.
struct CatalogueRow {
  uint32_t id;
  const char16_t* displayName;
  const char16_t* name;
  const char16_t* altName;
  const char* converterName;  // ICU's name for it; null where the program decodes it itself
};

// Every code page the program knows, sorted by id. Only those ICU can open (and the ones
// decoded by the program itself) reach the run-time list.
const CatalogueRow kCatalogue[] = {
    {37, u"IBM EBCDIC - U.S./Canada", u"IBM037", u"cp037", "ibm-37"},
    {437, u"OEM - United States", u"IBM437", u"cp437", "windows-437"},
    {500, u"IBM EBCDIC - International", u"IBM500", u"cp500", "ibm-500"},
    {737, u"OEM - Greek 437G", nullptr, nullptr, "windows-737"},
    {775, u"OEM - Baltic", u"IBM775", u"cp775", "windows-775"},
    {850, u"OEM - Multilingual Latin I", u"IBM850", u"cp850", "windows-850"},
    {852, u"OEM - Latin II", u"IBM852", u"cp852", "windows-852"},
    {855, u"OEM - Cyrillic", u"IBM855", u"cp855", "windows-855"},
    {857, u"OEM - Turkish", u"IBM857", u"cp857", "windows-857"},
    {860, u"OEM - Portuguese", u"IBM860", u"cp860", "ibm-860"},
    {861, u"OEM - Icelandic", u"IBM861", u"cp861", "windows-861"},
    {863, u"OEM - Canadian French", u"IBM863", u"cp863", "ibm-863"},
    {865, u"OEM - Nordic", u"IBM865", u"cp865", "ibm-865"},
    {866, u"OEM - Russian", u"IBM866", u"cp866", nullptr},
    {869, u"OEM - Modern Greek", u"IBM869", u"cp869", "windows-869"},
    {874, u"ANSI/OEM - Thai", nullptr, nullptr, "windows-874"},
    {875, u"IBM EBCDIC - Modern Greek", nullptr, nullptr, "ibm-875"},
    {932, u"ANSI/OEM - Japanese Shift-JIS", u"Shift_JIS", nullptr, "windows-932"},
    {936, u"ANSI/OEM - Simplified Chinese GBK", nullptr, nullptr, "windows-936"},
    {949, u"ANSI/OEM - Korean", nullptr, nullptr, "windows-949"},
    {950, u"ANSI/OEM - Traditional Chinese Big5", u"Big5", nullptr, "windows-950"},
    {1026, u"IBM EBCDIC - Turkish (Latin-5)", u"cp1026", nullptr, "ibm-1026"},
    {1250, u"ANSI - Central Europe", u"windows-1250", nullptr, "windows-1250"},
    {1251, u"ANSI - Cyrillic", u"windows-1251", nullptr, nullptr},
    {1252, u"ANSI - Latin I", u"windows-1252", u"ISO-8859-1", nullptr},
    {1253, u"ANSI - Greek", u"windows-1253", nullptr, "windows-1253"},
    {1254, u"ANSI - Turkish", u"windows-1254", nullptr, "windows-1254"},
    {1255, u"ANSI - Hebrew", u"windows-1255", nullptr, "windows-1255"},
    {1256, u"ANSI - Arabic", u"windows-1256", nullptr, "windows-1256"},
    {1257, u"ANSI - Baltic", u"windows-1257", nullptr, "windows-1257"},
    {1258, u"ANSI/OEM - Viet Nam", u"windows-1258", nullptr, "windows-1258"},
    {10000, u"MAC - Roman", nullptr, nullptr, "windows-10000"},
    {10006, u"MAC - Greek I", nullptr, nullptr, "windows-10006"},
    {10007, u"MAC - Cyrillic", nullptr, nullptr, "windows-10007"},
    {10010, u"MAC - Romania", nullptr, nullptr, "windows-10010"},
    {10017, u"MAC - Ukraine", nullptr, nullptr, "x-MacUkraine"},
    {10029, u"MAC - Latin II", nullptr, nullptr, "windows-10029"},
    {10079, u"MAC - Icelandic", nullptr, nullptr, "windows-10079"},
    {10081, u"MAC - Turkish", nullptr, nullptr, "windows-10081"},
    {10082, u"MAC - Croatia", nullptr, nullptr, "windows-10082"},
    {20127, u"US-ASCII", nullptr, nullptr, "US-ASCII"},
    {20261, u"T.61", nullptr, nullptr, "windows-20261"},
    {20866, u"Russian - KOI8", u"koi8-r", nullptr, nullptr},
    {21866, u"Ukrainian - KOI8-U", u"koi8-u", nullptr, "KOI8-U"},
    {28591, u"ISO 8859-1 Latin I", u"ISO-8859-1", nullptr, "ISO-8859-1"},
    {28592, u"ISO 8859-2 Central Europe", u"ISO-8859-2", nullptr, "ISO-8859-2"},
    {28594, u"ISO 8859-4 Baltic", u"ISO-8859-4", nullptr, "ISO-8859-4"},
    {28595, u"ISO 8859-5 Cyrillic", u"ISO-8859-5", nullptr, nullptr},
    {28597, u"ISO 8859-7 Greek", u"ISO-8859-7", nullptr, "ISO-8859-7"},
    {28599, u"ISO 8859-9 Latin 5", u"ISO-8859-9", nullptr, "ISO-8859-9"},
    {28605, u"ISO 8859-15 Latin 9", u"ISO-8859-15", nullptr, "ISO-8859-15"},
    {65000, u"UTF-7", nullptr, nullptr, "UTF-7"},
    {65001, u"UTF-8", nullptr, nullptr, nullptr},
};

// This row has neither a table nor a converter name, so BuildList has to recognise it by id.
constexpr uint32_t kUtf8 = 65001;

const BuiltinTable* BuiltinTableFor(uint32_t id) {
  for (const BuiltinTable& table : kBuiltinTables)
    if (table.id == id) return &table;
  return nullptr;
}

// Converters are held by pointer so that growth of the vector, or moving the list out of
// BuildList, does not change the addresses the pages keep.
struct CodePageList {
  std::vector<CodePage> pages;
  std::vector<std::unique_ptr<IcuConverter>> converters;  // owned here, pointed to by the pages
  int defaultIndex = -1;
};

// Binary search, so pages must be sorted by id. Looking for 1259 stops at the next higher id
// present, which differs, and gives -1.
int FindIn(const std::vector<CodePage>& pages, uint32_t id) {
  auto it = std::lower_bound(pages.begin(), pages.end(), id,
                             [](const CodePage& page, uint32_t wanted) { return page.id < wanted; });
  return it != pages.end() && it->id == id ? static_cast<int>(it - pages.begin()) : -1;
}

// The five table code pages and UTF-8 never go through ICU: they must decode the same on
// every machine, and fast, since a plain-text book decodes every paragraph through them.
CodePageList BuildList() {
  CodePageList list;
  list.pages.reserve(sizeof kCatalogue / sizeof kCatalogue[0]);
  for (const CatalogueRow& row : kCatalogue) {
    // The four trailing nulls are the decoding members; the branch that accepts the row fills in
    // those it needs.
    CodePage page{row.displayName, row.name, row.altName, row.id, nullptr, nullptr, nullptr, nullptr};
    if (const BuiltinTable* table = BuiltinTableFor(row.id)) {
      page.decodedLength = TableDecodedLength;
      page.decode = TableDecode;
      page.builtinTable = table;
    } else if (row.id == kUtf8) {
      page.decodedLength = Utf8PageDecodedLength;
      page.decode = Utf8PageDecode;
    } else if (row.converterName && IcuConverter::IsInstalled(row.converterName)) {
      list.converters.push_back(std::make_unique<IcuConverter>(row.converterName));
      page.converter = list.converters.back().get();
      page.decodedLength = IcuConverter::PageDecodedLength;
      page.decode = IcuConverter::PageDecode;
    } else {
      // A page ICU cannot open gets no entry, so the indices after it shift down. An index is
      // therefore good only within this run; the id is what identifies a page across machines.
      continue;
    }
    list.pages.push_back(page);
  }
  // FindIn depends on this order. The catalogue is already sorted, so this matters only if a row
  // is added out of place.
  std::stable_sort(list.pages.begin(), list.pages.end(),
                   [](const CodePage& a, const CodePage& b) { return a.id < b.id; });
  list.defaultIndex = FindIn(list.pages, 1251);
  return list;
}

// Built on first use, with initialisation that C++ makes thread-safe, and constant afterwards.
// Indices and the page pointers from CodePageAt thus stay valid while the program runs.
const CodePageList& List() {
  static const CodePageList list = BuildList();
  return list;
}

// Compares with case folding, so "KOI8-R" matches "koi8-r". The text is passed with its length,
// the name as null-terminated (-1); an ICU error counts as no match.
bool SameName(const std::u16string& text, const char16_t* name) {
  if (!name) return false;
  UErrorCode error = U_ZERO_ERROR;
  int32_t order = u_strCaseCompare(text.data(), static_cast<int32_t>(text.size()), name, -1,
                                   U_FOLD_CASE_DEFAULT, &error);
  return U_SUCCESS(error) && order == 0;
}

}  // namespace

int CodePageCount() { return static_cast<int>(List().pages.size()); }

// The range check the other functions rely on: a failed search can be passed straight on, because
// -1 gives null here.
const CodePage* CodePageAt(int index) {
  const auto& pages = List().pages;
  return index >= 0 && index < static_cast<int>(pages.size()) ? &pages[index] : nullptr;
}

const char16_t* CodePageName(int index) {
  const CodePage* page = CodePageAt(index);
  return page ? page->displayName : nullptr;
}

int FindCodePage(uint32_t id) { return FindIn(List().pages, id); }

// Pages are tried in id order and the first match wins. "ISO-8859-1" is both the alternative name
// of 1252 and the name of 28591, so it gives 1252.
int FindCodePageByName(const std::u16string& text) {
  // SameName passes the length to ICU as an int32_t, which a longer text would overflow.
  if (text.size() > INT32_MAX) return -1;
  const auto& pages = List().pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    const CodePage& page = pages[i];
    if (SameName(text, page.displayName) || SameName(text, page.name) || SameName(text, page.altName))
      return static_cast<int>(i);
  }
  return -1;
}

const BuiltinTable* GetBuiltinTable(int index) {
  const CodePage* page = CodePageAt(index);
  return page ? page->builtinTable : nullptr;
}

// Counts UTF-16 units, not characters or bytes; this is the capacity Decode needs for the same
// input.
uint32_t DecodedLength(int index, const uint8_t* bytes, uint32_t n) {
  const CodePage* page = CodePageAt(index);
  return page ? page->decodedLength(*page, bytes, n) : 0;
}

// With an index outside the list nothing is written, so out keeps its earlier contents.
void Decode(int index, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity) {
  if (const CodePage* page = CodePageAt(index)) page->decode(*page, bytes, n, out, outCapacity);
}

// Two passes over the bytes: one to learn the length, one to fill an array of exactly that size.
// An unknown page or input that decodes to nothing gives an empty array.
SharedArray<char16_t> DecodeToText(int index, const uint8_t* bytes, uint32_t n) {
  uint32_t length = DecodedLength(index, bytes, n);
  if (length == 0) return SharedArray<char16_t>();
  SharedArray<char16_t> text(length);
  Decode(index, bytes, n, text.Data(), length);
  return text;
}

int DefaultCodePage() { return List().defaultIndex; }

// Fills table with the character for each byte value, or returns false and leaves it untouched if
// the page is not single-byte.
bool SingleByteTable(int codePageIndex, char16_t table[256]) {
  if (const BuiltinTable* builtin = GetBuiltinTable(codePageIndex)) {
    std::memcpy(table, builtin->unicode, 256 * sizeof(char16_t));
    return true;
  }
  const CodePage* page = CodePageAt(codePageIndex);
  // UTF-7 and UTF-8 are multi-byte by definition, so they are turned away without being probed.
  if (!page || page->id == 65000 || page->id == 65001) return false;

  // Other code pages are converted by the platform: a page is single-byte when every byte
  // alone is one character and all 256 in a row give the same 256 characters.
  static std::mutex mutex;
  static std::vector<std::vector<char16_t>> tables;  // per index; empty = not single-byte
  static std::vector<bool> known;
  // Held to the end of the function, across the final copy as well, because another thread's
  // resize could move the cached tables while they are read.
  std::lock_guard<std::mutex> hold(mutex);
  const size_t i = static_cast<size_t>(codePageIndex);
  // Both vectors grow together, just far enough for this index, so they always have the same size.
  if (known.size() <= i) {
    known.resize(i + 1, false);
    tables.resize(i + 1);
  }
  if (!known[i]) {
    // Marked before probing, whatever the result. An empty table with known set means "not
    // single-byte", and the 256 probes are not repeated for it.
    known[i] = true;
    std::vector<char16_t> derived(256);
    bool single = true;
    uint8_t all[256];
    // Stops at the first byte that does not give exactly one unit, since one such byte settles the
    // matter.
    for (int b = 0; b < 256 && single; ++b) {
      uint8_t byte = static_cast<uint8_t>(b);
      all[b] = byte;
      single = page->decodedLength(*page, &byte, 1) == 1;
      if (single) page->decode(*page, &byte, 1, &derived[static_cast<size_t>(b)], 1);
    }
    // Single bytes alone do not prove enough: a lead byte may come out as one replacement
    // character by itself, yet join with the next byte in a run. Then the run's length or its
    // characters differ from the table. The array is complete here, because single is still true
    // only if the loop reached byte 255.
    if (single && page->decodedLength(*page, all, 256) == 256) {
      char16_t row[256];
      page->decode(*page, all, 256, row, 256);
      single = std::memcmp(row, derived.data(), sizeof row) == 0;
    } else {
      single = false;
    }
    // Stored only after both tests agree; otherwise the entry stays empty and the check below
    // returns false.
    if (single) tables[i] = std::move(derived);
  }
  if (tables[i].empty()) return false;
  std::memcpy(table, tables[i].data(), 256 * sizeof(char16_t));
  return true;
}

}  // namespace korvo
