#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/code_page.h"
#include "text/russian_sample.h"

namespace korvo {
namespace {

int Detect(const std::vector<uint8_t>& bytes) {
  return DetectCodePage(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::vector<uint8_t> Utf8(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Utf8(const std::u16string& text) {
  std::string bytes;
  for (char16_t ch : text) {
    if (ch < 0x80) {
      bytes += static_cast<char>(ch);
    } else if (ch < 0x800) {
      bytes += static_cast<char>(0xC0 | (ch >> 6));
      bytes += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (ch >> 12));
      bytes += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return Utf8(bytes);
}

TEST(CodePageDetection, RussianProseInEachCyrillicTable) {
  for (uint32_t id : {1251u, 20866u, 866u, 28595u}) {
    EXPECT_EQ(Detect(EncodeWith(TableOf(id), kRussianProse)), FindCodePage(id)) << id;
    // A single sentence is enough.
    EXPECT_EQ(Detect(EncodeWith(TableOf(id), kRussianProse.substr(0, 40))), FindCodePage(id)) << id;
  }
}

TEST(CodePageDetection, FallsBackToWindows1252) {
  const int latin = FindCodePage(1252);
  EXPECT_EQ(Detect({}), latin);
  EXPECT_EQ(Detect({0xD0, 0xB0}), latin) << "two bytes are too few, even as UTF-8";
  EXPECT_EQ(Detect(Utf8(std::string("The quick brown fox jumps over the lazy dog.\r\n"))), latin);
  EXPECT_EQ(Detect(Utf8(std::string("caf\xE9"))), latin) << "a cut sequence is no sign of UTF-8";
  // Single Cyrillic letters make no pairs.
  EXPECT_EQ(Detect(EncodeWith(TableOf(1251), u"я и о а в с")), latin);
  // Only the first 1024 bytes count.
  std::vector<uint8_t> late(1024, 'x');
  std::vector<uint8_t> russian = EncodeWith(TableOf(1251), kRussianProse);
  late.insert(late.end(), russian.begin(), russian.end());
  EXPECT_EQ(Detect(late), latin);
}

TEST(CodePageDetection, TieGoesToTheEarlierTable) {
  // Letters р..я sit at E0-EF in both CP866 and ISO 8859-5, so "тут" scores the same in both.
  std::vector<uint8_t> word = EncodeWith(TableOf(866), u"тут");
  ASSERT_EQ(word, EncodeWith(TableOf(28595), u"тут"));
  EXPECT_EQ(Detect(word), FindCodePage(866));
}

TEST(CodePageDetection, Utf8) {
  const int utf8 = FindCodePage(65001);
  std::vector<uint8_t> prose = Utf8(kRussianProse);
  EXPECT_EQ(Detect(prose), utf8);
  EXPECT_EQ(Detect(Utf8(std::string("na\xC3\xAFve"))), utf8);

  // A byte-order mark wins over anything that follows.
  std::vector<uint8_t> marked = {0xEF, 0xBB, 0xBF};
  std::vector<uint8_t> cp1251 = EncodeWith(TableOf(1251), kRussianProse);
  marked.insert(marked.end(), cp1251.begin(), cp1251.end());
  EXPECT_EQ(Detect(marked), utf8);

  // The 1024-byte sample cuts "ж" after its lead byte.
  std::vector<uint8_t> cut = Utf8(u"ж" + std::u16string(1021, u'x') + u"ж конец");
  ASSERT_EQ(cut[1023], 0xD0);
  EXPECT_EQ(Detect(cut), utf8);

  // One broken sequence sends the sample to the letter statistic.
  std::vector<uint8_t> broken = prose;
  broken.insert(broken.begin() + 10, 0xFF);
  EXPECT_NE(Detect(broken), utf8);
}

}  // namespace
}  // namespace korvo
