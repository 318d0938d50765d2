#include "fiction_book/run_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fiction_book/xml_content.h"
#include "platform/utf.h"
#include "text/code_page.h"

namespace korvo {
namespace {

// Character content as it comes in a file run: words in several alphabets, white space of
// every kind, soft hyphens raw and as references, line breaks, references of every sort and,
// now and then, bytes that do not decode (other markup, a broken reference).
std::string RandomRun(std::mt19937& random) {
  static const char* const kPieces[] = {
      "word", "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "  ", "\t", "\n",
      "\r", "\r\n", "\x01", "\xC2\xAD", "&#xAD;", "&#173;", "&amp;", "&lt;", "&#x20;", "&#10;", "&#x416;",
      "&#x1F600;", "&other;", "a", "\xC3\xA9"};
  static const char* const kFaults[] = {"<", "&;", "&#xZZ;", "&amp", "&#x110000;"};
  std::string out;
  for (uint32_t n = random() % (random() % 10 == 0 ? 300 : 40); n > 0; --n) out += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
  if (random() % 25 == 0) out.insert(random() % (out.size() + 1), kFaults[random() % 5]);
  return out;
}

struct Written {
  int32_t result;
  std::vector<char16_t> text;
  std::vector<uint16_t> attrs;
  uint32_t written;
  bool hyphen;
};

// A paragraph of `length` units with `before` of them written and a soft hyphen waiting or not.
RunWriter Start(std::vector<char16_t>& text, std::vector<uint16_t>& attrs, uint32_t before, uint16_t attrWord,
                bool hyphen) {
  RunWriter writer{text.data(), attrs.data(), static_cast<uint32_t>(text.size())};
  writer.written = before;
  writer.attrWord = attrWord;
  writer.hyphen = hyphen;
  return writer;
}

TEST(RunWriter, DecodingAndWalkingAtOnceWritesWhatTheWalkWrites) {
  // The run's text decoded whole and then walked is the reference; the writer that walks
  // as it decodes must leave the paragraph, and the soft hyphen waiting, exactly as it does,
  // in every encoding, with the paragraph filling up anywhere in the run.
  XmlText utf8;
  XmlText utf16;
  utf16.SetEncoding(XmlEncoding::kUtf16Le);
  XmlText latin;
  latin.SetEncoding(XmlEncoding::kLatin1);
  XmlText cyrillic;
  char16_t table[256];
  ASSERT_TRUE(SingleByteTable(FindCodePage(1251), table));
  cyrillic.SetByteMap(table);
  const XmlText* const encodings[] = {&utf8, &utf16, &latin, &cyrillic};
  const uint16_t attrWords[] = {0, attr::kBold | attr::kItalic, attr::kPicture};

  std::mt19937 random(2028);
  for (int round = 0; round < 4000; ++round) {
    const XmlText& xml = *encodings[round % 4];
    std::string bytes = RandomRun(random);
    if (xml.Encoding() == XmlEncoding::kUtf16Le) {
      const std::u16string units = FromUtf8(bytes);
      bytes.clear();
      for (char16_t c : units) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const uint32_t length = static_cast<uint32_t>(random() % (n + 4));
    const uint32_t before = length == 0 ? 0 : static_cast<uint32_t>(random() % (length < 3 ? length + 1 : 3));
    const uint16_t attrWord = attrWords[random() % 3];
    const bool hyphen = random() % 2 == 0;
    std::vector<char16_t> text(length);
    for (char16_t& c : text) c = random() % 2 ? u' ' : u'x';
    const std::vector<uint16_t> attrs(length, 0x1234);
    const std::string label = "round " + std::to_string(round);

    Written expected{0, text, attrs, 0, false};
    {
      RunWriter writer = Start(expected.text, expected.attrs, before, attrWord, hyphen);
      std::vector<char16_t> units(n + 1);
      expected.result = xml.DecodeContent(data, n, units.data(), n + 1);
      if (expected.result >= 0) {
        WalkShown<SoftHyphens::kHidden>(units.data(), static_cast<uint32_t>(expected.result), writer);
      }
      expected.written = writer.written;
      expected.hyphen = writer.hyphen;
    }
    Written fused{0, text, attrs, 0, false};
    {
      ShownRunWriter walk{Start(fused.text, fused.attrs, before, attrWord, hyphen)};
      fused.result = xml.DecodeContentTo(data, n, walk);
      fused.written = walk.writer.written;
      fused.hyphen = walk.writer.hyphen;
    }
    ASSERT_EQ(fused.result < 0, expected.result < 0) << label;
    if (expected.result < 0) continue;  // the paragraph drops a run that does not decode
    ASSERT_EQ(fused.written, expected.written) << label;
    ASSERT_EQ(fused.hyphen, expected.hyphen) << label;
    // Units past the ones written are the writer's scratch.
    fused.text.resize(fused.written);
    fused.attrs.resize(fused.written);
    expected.text.resize(expected.written);
    expected.attrs.resize(expected.written);
    ASSERT_EQ(fused.text, expected.text) << label;
    ASSERT_EQ(fused.attrs, expected.attrs) << label;
  }
}

}  // namespace
}  // namespace korvo
