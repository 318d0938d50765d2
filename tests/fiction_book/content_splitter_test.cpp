#include "fiction_book/content_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace korvo {
namespace {

std::string Describe(const ShownText& shown) {
  return std::to_string(shown.length) + (shown.leadingWhite ? " leading" : "") +
         (shown.trailingWhite ? " trailing" : "");
}

// What the walk counts of the bytes, read in the file's encoding.
ShownText Walked(const XmlText& text, const uint8_t* bytes, uint32_t n) {
  std::vector<char16_t> units(n + 1);
  units.resize(text.DecodePlain(bytes, n, units.data(), n + 1));
  return MeasureShown<SoftHyphens::kCounted>(units.data(), static_cast<uint32_t>(units.size()));
}

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Words, runs of white space and now and then a line break or a reference, as character
// content comes. Long texts keep their breaks rare, so that the scans count thousands of bytes
// in one go; in a single-byte encoding every byte value turns up.
std::string RandomContent(std::mt19937& random, bool utf8, bool longText) {
  static const uint32_t kLetters[] = {'a', 'Z', '!', 0x7F, 0x80, 0xA0, 0xAD, 0xE9, 0xFF, 0x416, 0x20AC, 0x1F600};
  static const char kWhite[] = {' ', '\t', '\x01', '\x1F', '\0'};
  static const char* const kBreaks[] = {"\r", "\n", "\r\n", "&amp;", "&#xAD;", "&"};
  const size_t size = longText ? 2000 + random() % 6000 : random() % 120;
  std::string out;
  while (out.size() < size) {
    const uint32_t pick = random() % 100;
    if (pick < (longText ? 1u : 8u)) {
      out += kBreaks[random() % (sizeof kBreaks / sizeof kBreaks[0])];
    } else if (pick < 40) {
      for (uint32_t n = 1 + random() % 3; n > 0; --n) out += kWhite[random() % sizeof kWhite];
    } else {
      for (uint32_t n = 1 + random() % (longText ? 400 : 20); n > 0; --n) {
        if (!utf8) {
          out += static_cast<char>(0x21 + random() % 0xDF);
        } else {
          AppendUtf8(kLetters[random() % (sizeof kLetters / sizeof kLetters[0])], &out);
        }
      }
    }
  }
  return out;
}

bool IsBreak(uint8_t b, bool cdata) { return b == '\r' || b == '\n' || (b == '&' && !cdata); }

TEST(ContentSplitter, FastMeasuresAgreeWithTheWalk) {
  // The byte scans take many bytes at a time, with counters added up now and then and the
  // last bytes of a text masked: on any text they must count what the walk counts.
  XmlText utf8;
  XmlText latin;
  latin.SetEncoding(XmlEncoding::kLatin1);
  XmlText ascii;
  ascii.SetEncoding(XmlEncoding::kAscii);
  XmlText cyrillic;
  char16_t table[256];
  ASSERT_TRUE(SingleByteTable(FindCodePage(1251), table));
  cyrillic.SetByteMap(table);
  ASSERT_TRUE(cyrillic.AsciiWhiteSpace());
  const struct {
    const char* name;
    const XmlText* text;
  } encodings[] = {{"UTF-8", &utf8}, {"ISO-8859-1", &latin}, {"US-ASCII", &ascii}, {"windows-1251", &cyrillic}};

  std::mt19937 random(2027);
  for (int round = 0; round < 1500; ++round) {
    for (const auto& encoding : encodings) {
      const XmlText& text = *encoding.text;
      const bool isUtf8 = text.Encoding() == XmlEncoding::kUtf8;
      const std::string content = RandomContent(random, isUtf8, round % 50 == 0);
      const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
      const uint32_t n = static_cast<uint32_t>(content.size());
      const std::string label = std::string(encoding.name) + ", round " + std::to_string(round);

      const std::string walked = Describe(Walked(text, bytes, n));
      ASSERT_EQ(Describe(Measure(text, bytes, n)), walked) << label;
      if (isUtf8) {
        ASSERT_EQ(Describe(MeasureUtf8(bytes, n)), walked) << label;
      }

      for (const bool cdata : {false, true}) {
        ContentSplitter splitter(text, bytes, n, cdata);
        ContentPiece piece;
        while (splitter.Next(&piece)) {
          if (piece.kind != ContentPiece::kCharacters) continue;
          const uint8_t* from = bytes + piece.offset;
          const std::string at = label + (cdata ? ", CDATA" : "") + ", piece at " + std::to_string(piece.offset);
          // The piece runs up to the next break, not past it.
          for (uint32_t i = 0; i < piece.count; ++i) ASSERT_FALSE(IsBreak(from[i], cdata)) << at;
          if (piece.offset + piece.count < n) {
            ASSERT_TRUE(IsBreak(from[piece.count], cdata)) << at;
          }
          ASSERT_TRUE(piece.measured) << at;
          ASSERT_EQ(Describe(piece.shown), Describe(Walked(text, from, piece.count))) << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvo
