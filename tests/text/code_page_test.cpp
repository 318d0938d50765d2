/*
 * Checks the list of code pages, the lookup by name, the typed-in byte tables and the decoding
 * built on them. The index from FindCodePage is the handle that CodePageAt, Decode, DecodedLength
 * and DecodeToText take, and it must equal the page's place in a list sorted by id. The tables are
 * compared byte by byte with ICU and then used in both directions: EncodeWith makes bytes through
 * a table and DecodeToText must give the prose back. The last test runs the listed pages over
 * random bytes to hold the length count and the decoder to one answer.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <random>
#include <vector>

#include "text/russian_sample.h"

namespace korvo {
namespace {

// Pages that must carry a built-in table and no converter. UTF-8 must have no converter either,
// but it is checked apart from these.
const uint32_t kBuiltinIds[] = {1251, 20866, 866, 28595, 1252};

TEST(CodePageList, IsSortedAndAlwaysHoldsTheProgramsOwnPages) {
  const int count = CodePageCount();
  // The five built-in tables and UTF-8 make six, so at least one further page has to be listed.
  ASSERT_GT(count, 6);
  ASSERT_LE(count, 53);
  for (int i = 0; i < count; ++i) {
    const CodePage* page = CodePageAt(i);
    ASSERT_NE(page, nullptr);
    if (i > 0) {
      // Strictly ascending ids also rule out duplicates, without which an id could not lead back
      // to exactly one index below.
      EXPECT_LT(CodePageAt(i - 1)->id, page->id);
    }
    EXPECT_EQ(FindCodePage(page->id), i);
    EXPECT_EQ(CodePageName(i), page->displayName);
    ASSERT_NE(page->decode, nullptr);
    ASSERT_NE(page->decodedLength, nullptr);
  }
  for (uint32_t id : kBuiltinIds) {
    const CodePage* page = CodePageAt(FindCodePage(id));
    ASSERT_NE(page, nullptr) << id;
    ASSERT_NE(page->builtinTable, nullptr) << id;
    EXPECT_EQ(page->builtinTable->id, id);
    EXPECT_EQ(page->converter, nullptr) << id << " must not depend on the machine's converters";
  }
  const CodePage* utf8 = CodePageAt(FindCodePage(65001));
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(std::u16string(utf8->displayName), u"UTF-8");
  EXPECT_EQ(utf8->converter, nullptr);
  EXPECT_EQ(DefaultCodePage(), FindCodePage(1251));
}

TEST(CodePageList, OutOfRangeIndicesGiveNothing) {
  const int count = CodePageCount();
  // FindCodePage answers -1 for an unknown id, so its result may go straight into these functions;
  // they must take it as an empty answer.
  for (int index : {-1, count, count + 100}) {
    EXPECT_EQ(CodePageAt(index), nullptr);
    EXPECT_EQ(CodePageName(index), nullptr);
    EXPECT_EQ(GetBuiltinTable(index), nullptr);
    const uint8_t bytes[] = {'a', 'b'};
    EXPECT_EQ(DecodedLength(index, bytes, 2), 0u);
    char16_t out[2] = {u'#', u'#'};
    Decode(index, bytes, 2, out, 2);
    // The filler is still there: a bad index must leave the caller's buffer as it was.
    EXPECT_EQ(out[0], u'#');
    EXPECT_TRUE(DecodeToText(index, bytes, 2).Empty());
  }
  EXPECT_EQ(FindCodePage(0), -1);
  EXPECT_EQ(FindCodePage(12345), -1);
}

TEST(CodePageNames, FindsByAnyNameInAnyCase) {
  struct Case {
    std::u16string text;
    uint32_t id;  // 0: not found
  };
  // A name has to match as a whole, apart from case: "koi8" is only a beginning and "koi8-r " has
  // a blank too many, so both find nothing.
  const Case cases[] = {
      {u"koi8-r", 20866},
      {u"KoI8-R", 20866},
      {u"russian - KOI8", 20866},
      {u"ISO-8859-1", 1252},  // the alternate name of 1252 comes before the name of 28591
      {u"iso-8859-1", 1252},
      {u"CP866", 866},
      {u"ANSI - Cyrillic", 1251},
      {u"utf-8", 65001},
      {u"koi8", 0},
      {u"koi8-r ", 0},
      {u"", 0},
  };
  for (const Case& c : cases) {
    int index = FindCodePageByName(c.text);
    EXPECT_EQ(index, c.id ? FindCodePage(c.id) : -1) << c.id;
  }
}

// The tables are data typed in once; check them against ICU's mappings of the same code pages.
TEST(CodePageTables, MatchTheStandardMappingsAndNumberTheLetters) {
  struct Expect {
    uint32_t id;
    const char* icuName;
    std::vector<int> undefined;
  };
  const Expect tables[] = {
      {1251, "windows-1251", {0x98}},
      {20866, "KOI8-R", {}},
      {866, "ibm-866", {}},
      {28595, "ISO-8859-5", {}},
      {1252, "windows-1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
  };
  const std::u16string upper = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  const std::u16string lower = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
  for (const Expect& e : tables) {
    const BuiltinTable& table = TableOf(e.id);
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(e.icuName, &error);
    ASSERT_TRUE(U_SUCCESS(error)) << e.icuName;
    int letters = 0;
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      UChar unit = 0;
      // Reset for each byte, because ICU functions return at once when the code they are given
      // already holds a failure.
      error = U_ZERO_ERROR;
      ucnv_toUChars(converter, &unit, 1, &byte, 1, &error);
      // A byte listed as undefined must read as U+00A0 in the table, whatever ICU gives for it;
      // 0x98 of 1251 is one.
      bool undefined = std::find(e.undefined.begin(), e.undefined.end(), b) != e.undefined.end();
      // ICU's IBM tables move a few control characters; the program keeps 0-127 as they are.
      char16_t standard = b < 0x80 ? static_cast<char16_t>(b) : undefined ? u'\u00A0' : unit;
      EXPECT_EQ(table.unicode[b], standard) << e.id << " byte " << b;

      char16_t ch = table.unicode[b];
      // Both cases of a letter share one number, its place in the alphabet counted from 1: А and а
      // are 1, Я and я are 32. Ё is in neither string, so it is set below to 6, the number of Е.
      size_t number = upper.find(ch);
      if (number == std::u16string::npos) number = lower.find(ch);
      int expected = number != std::u16string::npos ? static_cast<int>(number) + 1 : 0;
      if (ch == u'Ё' || ch == u'ё') expected = 6;
      if (e.id == 1252) expected = 0;
      EXPECT_EQ(table.letterClass[b], expected) << e.id << " byte " << b;
      letters += expected != 0;
    }
    // 32 letters and Ё, in two cases, make 66. A letter missing from a table or present twice
    // changes the sum.
    EXPECT_EQ(letters, e.id == 1252 ? 0 : 66) << e.id;
    ucnv_close(converter);
  }
}

TEST(CodePageDecode, TablesRoundTripRussianProse) {
  for (uint32_t id : {1251u, 20866u, 866u, 28595u}) {
    std::vector<uint8_t> bytes = EncodeWith(TableOf(id), kRussianProse);
    SharedArray<char16_t> text = DecodeToText(FindCodePage(id), bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(text.Count(), bytes.size()) << id;
    EXPECT_EQ(std::u16string(text.Data(), text.Count()), kRussianProse) << id;
  }
}

TEST(CodePageDecode, Utf8EntryUsesTheOwnDecoder) {
  // Nine bytes must become five units: Ё and ж take two bytes each and the space one, while the
  // four-byte character turns into a surrogate pair.
  const std::string utf8 = u8"Ёж \U0001F600";
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  SharedArray<char16_t> text = DecodeToText(FindCodePage(65001), bytes, static_cast<uint32_t>(utf8.size()));
  EXPECT_EQ(std::u16string(text.Data(), text.Count()), u"Ёж \U0001F600");
}

// The plain-text document sizes its buffer with decodedLength and fills it with decode, for
// every code page the user can pick; the two must agree exactly and stay within the buffer.
TEST(CodePageDecode, EveryEntryLengthAgreesWithDecode) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int index = 0; index < CodePageCount(); ++index) {
    const CodePage& page = *CodePageAt(index);
    for (uint32_t n : {0u, 1u, 2u, 3u, 17u, 64u, 501u}) {
      for (int round = 0; round < 4; ++round) {
        std::vector<uint8_t> bytes(n);
        // The first round stays in the printable range, where UTF-7 has its escapes.
        for (uint8_t& b : bytes)
          b = static_cast<uint8_t>(round == 0 ? '+' + random() % 64 : random());
        const uint32_t length = page.decodedLength(page, bytes.data(), n);
        ASSERT_LE(length, 2 * n + 2) << page.id;
        // Two buffers with different fillers: a unit is written where they agree afterwards.
        for (uint32_t capacity : {length, length / 2}) {
          // The four spare units past the counted length catch a decoder that writes more than it
          // counted.
          std::vector<char16_t> a(length + 4, u'\u0001'), b(length + 4, u'\uFFFE');
          page.decode(page, bytes.data(), n, a.data(), capacity);
          page.decode(page, bytes.data(), n, b.data(), capacity);
          uint32_t written = 0;
          while (written < a.size() && a[written] == b[written]) ++written;
          if (capacity == length) {
            EXPECT_EQ(written, length) << page.id << " n=" << n;
          } else {
            // One unit short is allowed, since a surrogate pair does not fit when a single unit is
            // left: with capacity 5 and 4 units written, 4 + 1 still reaches 5.
            EXPECT_GE(written + 1, capacity) << page.id << " n=" << n;
          }
          // Looking at the whole rest, not just the next unit, also finds a write that lies beyond
          // a gap.
          for (uint32_t i = written; i < a.size(); ++i) {
            ASSERT_EQ(a[i], u'\u0001') << page.id << " wrote past what it counted, capacity " << capacity;
            ASSERT_EQ(b[i], u'\uFFFE') << page.id;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvo
