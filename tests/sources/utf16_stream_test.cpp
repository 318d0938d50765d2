#include "sources/utf16_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/book.h"
#include "sources/byte_stream.h"
#include "sources/stream_fixture.h"
#include "text/utf8_decoder.h"

namespace korvo {
namespace {

using testing::FirstScatteredMismatch;
using testing::ReadAll;

// Units of every width the stream writes: ASCII and line ends, Cyrillic, CJK, a pair for a
// character beyond the Basic Multilingual Plane, a surrogate standing alone, and NUL.
std::u16string MixedUnits(size_t count, unsigned seed) {
  static const std::u16string pieces[] = {u"the ",         u"\u0441\u043B\u043E\u0432\u043E ", u"\u7B2C\u4E8C", u"\n",
                                          u"\r\n",        u"\U0001F600",                          u"\xD800",         u"\xDC00x",
                                          u"\u00E9\u00AD", std::u16string(1, u'\0'),              u"\uFFFF"};
  std::mt19937 random(seed);
  std::u16string out;
  while (out.size() < count) out += pieces[random() % (sizeof pieces / sizeof pieces[0])];
  out.resize(count);
  return out;
}

std::string Utf16File(const std::u16string& units, bool big) {
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : units) {
    out += static_cast<char>(big ? c >> 8 : c & 0xFF);
    out += static_cast<char>(big ? c & 0xFF : c >> 8);
  }
  return out;
}

// What the stream must deliver: every unit on its own as one, two or three bytes.
std::string Expected(const std::u16string& units) {
  std::string out;
  for (char16_t c : units) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class Utf16StreamTest : public testing::SmallBlockTest {
 protected:
  // The file's own reader, and the decoded text read through a reader of its own.
  struct Opened {
    std::unique_ptr<BufferedStream> file;
    std::unique_ptr<BufferedStream> text;
  };
  Opened Open(const std::string& bytes) {
    Opened o;
    o.file = std::make_unique<BufferedStream>(WriteAndStream(bytes));
    uint8_t head[2] = {};
    o.file->Seek(0);
    o.file->Read(head, 2);
    o.text = std::make_unique<BufferedStream>(
        std::make_unique<Utf16Stream>(*o.file, Utf16Stream::OrderOf(head, 2)));
    return o;
  }
};

TEST_F(Utf16StreamTest, ByteOrderMarks) {
  struct Case {
    std::string bytes;
    Utf16Stream::ByteOrder order;
  } cases[] = {
      {"\xFF\xFE", Utf16Stream::kLittleEndian},  {"\xFE\xFFx", Utf16Stream::kBigEndian},
      {"\xFF", Utf16Stream::kNotUtf16},          {"\xEF\xBB\xBFtext", Utf16Stream::kNotUtf16},
      {"\xFE\xFE", Utf16Stream::kNotUtf16},      {"", Utf16Stream::kNotUtf16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16Stream::OrderOf(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                   static_cast<uint32_t>(c.bytes.size())),
              c.order);
  }
}

TEST_F(Utf16StreamTest, DeliversEveryUnitInBothByteOrders) {
  // Long enough for many 8192-byte blocks and 16384-byte chunks of the file.
  for (size_t count : {size_t(0), size_t(1), size_t(5000), size_t(120000)}) {
    const std::u16string units = MixedUnits(count, static_cast<unsigned>(count));
    const std::string expected = Expected(units);
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (big ? " big-endian" : " little-endian"));
      Opened o = Open(Utf16File(units, big));
      EXPECT_EQ(o.text->Length(), expected.size());
      EXPECT_EQ(ReadAll(*o.text), expected);
      EXPECT_EQ(FirstScatteredMismatch(*o.text, expected, 7), -1);
    }
    // The document decodes the bytes as UTF-8 and must get the same units back.
    std::u16string back(expected.size(), u'\0');
    back.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(expected.data()),
                           static_cast<uint32_t>(expected.size()), &back[0], static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, units);
  }
}

TEST_F(Utf16StreamTest, SeeksIntoACharacterCutByABlock) {
  // Three-byte characters never line up with the blocks: every block begins inside one.
  const std::u16string units(20000, u'\u4E8C');
  const std::string expected = Expected(units);
  Opened o = Open(Utf16File(units, false));
  for (uint32_t block : {5u, 1u, 3u, 7u, 0u, 6u}) {
    const uint32_t at = block * kBlock;
    std::string got(100, '\0');
    o.text->Seek(at);
    ASSERT_EQ(o.text->Read(&got[0], 100), 100u);
    EXPECT_EQ(got, expected.substr(at, 100)) << block;
  }
}

TEST_F(Utf16StreamTest, AnOddLastByteIsNoUnit) {
  Opened o = Open(Utf16File(u"ab\u0416", false) + "\x41");
  EXPECT_EQ(ReadAll(*o.text), "ab\xD0\x96");
}

TEST_F(Utf16StreamTest, EncodeGivesWhatTheStreamDelivers) {
  const std::u16string units = MixedUnits(3000, 3);
  for (bool big : {false, true}) {
    const std::string file = Utf16File(units, big);
    std::string out(3 * units.size(), '\0');
    const uint32_t n = Utf16Stream::Encode(reinterpret_cast<const uint8_t*>(file.data()) + 2,
                                           static_cast<uint32_t>(file.size() - 2),
                                           big ? Utf16Stream::kBigEndian : Utf16Stream::kLittleEndian,
                                           reinterpret_cast<uint8_t*>(&out[0]));
    out.resize(n);
    EXPECT_EQ(out, Expected(units));
  }
}

// A UTF-16 LE file of `units` CJK characters (three bytes each as UTF-8) that is never
// written: every block is made up as it is read.
class CjkSource : public ByteStream {
 public:
  static constexpr uint32_t kBlock = 1u << 20;
  explicit CjkSource(uint32_t units) : ByteStream(kBlock), length_(2 + 2 * units), pattern_(kBlock) {
    for (uint32_t i = 0; i < kBlock; i += 2) pattern_[i] = 0x00, pattern_[i + 1] = 0x4E;  // U+4E00
  }
  uint32_t Length() override { return length_; }
  uint32_t ReadBlock(uint8_t* buffer) override {
    const uint32_t n = position_ < length_ ? std::min(kBlock, length_ - position_) : 0;
    std::memcpy(buffer, pattern_.data(), n);
    if (position_ == 0 && n >= 2) buffer[0] = 0xFF, buffer[1] = 0xFE;
    position_ += n;
    return n;
  }
  void Seek(uint32_t position) override { position_ = position & BlockMask(); }
  void Describe(std::u16string& text) override { text = u"None"; }

 private:
  uint32_t length_;
  uint32_t position_ = 0;
  std::vector<uint8_t> pattern_;
};

// The decoded text is a stream of its own, 32-bit like every stream: text that would go
// beyond is refused as a file of that size is, not cut short.
TEST(Utf16StreamLimit, TextWhoseUtf8PassesFourGiBIsRefused) {
  constexpr uint32_t kUnitsToTheLimit = 0xFFFFFFFFu / 3;
  BufferedStream atTheLimit(std::make_unique<CjkSource>(kUnitsToTheLimit));
  EXPECT_EQ(Utf16Stream(atTheLimit, Utf16Stream::kLittleEndian).Length(), 0xFFFFFFFFu);
  // The plain-text document that decodes such a file, opened as a book.
  try {
    Book book(std::make_unique<CjkSource>(kUnitsToTheLimit + 1), u"/books/cjk.txt", BookOptions());
    ADD_FAILURE() << "opened with " << book.PartLength(0) << " characters";
  } catch (const StreamTooLong& refused) {
    EXPECT_STREQ(refused.what(), "larger than 4 GiB");
  }
}

}  // namespace
}  // namespace korvo
