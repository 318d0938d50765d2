/*
 * Builds TCR files in memory, reads them through TcrStream on the 8192-byte grid and compares
 * lengths, blocks, messages and descriptions with results worked out beforehand. Open stacks a
 * BufferedStream on a TcrStream on a plain file and stores what the table check said in `message`,
 * which the next Open overwrites. Tests that need single blocks, a file that shrinks or the
 * description construct TcrStream directly. The last test feeds in random damage and asks only
 * that the length and the bytes delivered agree.
 */
#include "sources/tcr_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "sources/stream_fixture.h"
#include "support/tcr_builder.h"

namespace korvo {
namespace {

using testing::BuildTcr;
using testing::MixedText;

class TcrStreamTest : public testing::SmallBlockTest {
 protected:
  // The stream read through a BufferedStream; `message` keeps what its table said.
  std::unique_ptr<BufferedStream> Open(const std::string& bytes) {
    auto stream = std::make_unique<TcrStream>(WriteAndStream(bytes));
    // Must come before the move, which leaves `stream` null.
    message = stream->Message();
    return std::make_unique<BufferedStream>(std::move(stream));
  }
  std::u16string message;
};

// Entry k is the byte k itself, except where the test says otherwise.
std::vector<std::string> IdentityDictionary() {
  std::vector<std::string> d;
  // The count of 1 makes entry 0 a one-byte string holding NUL, not an empty entry.
  for (int k = 0; k < 256; ++k) d.push_back(std::string(1, static_cast<char>(k)));
  return d;
}

// The nine signature bytes alone are enough here, although a stream opened on such a file reports
// it as invalid for want of a dictionary.
TEST_F(TcrStreamTest, RecognisesTheSignatureOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"whole file", testing::BuildTcrFile("text"), true},
      {"signature alone", "!!8-Bit!!", true},
      {"one byte short", "!!8-Bit!", false},
      {"other case", "!!8-bit!!" + std::string(300, '\0'), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    auto file = WriteAndOpen(c.bytes);
    EXPECT_EQ(TcrStream::IsTcr(*file), c.expected) << c.name;
    // The check must leave the file at its start whatever the answer, so that the next reader
    // begins at byte 0.
    EXPECT_EQ(file->Position(), 0u) << c.name;
  }
}

TEST_F(TcrStreamTest, ExpandsTheText) {
  std::vector<std::string> vanishing = IdentityDictionary();
  vanishing['#'] = "";
  vanishing['~'] = "tilde";
  std::vector<std::string> longest = IdentityDictionary();
  // 255 is the most a one-byte length can hold. 4096 such codes give 1044480 bytes, or 127.5
  // blocks.
  longest['L'] = std::string(255, 'L');  // one chunk expands to many blocks
  std::string manyLongs(9000, 'L');
  // The first chunk now gives 4095 × 255 + 1 = 1044226 bytes, so the second chunk's text starts
  // 3842 bytes into block 127.
  manyLongs[4095] = 'x';  // a chunk boundary and block boundaries inside one chunk's expansion
  const std::string book = MixedText(300000, 1);
  const auto bookDictionary = testing::MakeTcrDictionary(book);
  struct Case {
    const char* name;
    std::vector<std::string> dictionary;
    std::string packed;
    std::string text;
  } cases[] = {
      {"signature and dictionary only", IdentityDictionary(), "", ""},
      {"empty entries vanish", vanishing, "a#b##~#", "abtilde"},
      {"long entries", longest, manyLongs,
       std::string(4095 * 255, 'L') + "x" + std::string((9000 - 4096) * 255, 'L')},
      {"a book across many chunks", bookDictionary, testing::TcrCompress(bookDictionary, book), book},
  };
  for (const Case& c : cases) {
    auto reader = Open(BuildTcr(c.dictionary, c.packed));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader->Length(), c.text.size());
    EXPECT_EQ(testing::ReadAll(*reader), c.text);
    EXPECT_EQ(testing::FirstScatteredMismatch(*reader, c.text, 3), -1);
    EXPECT_EQ(message, u"");
  }
}

TEST_F(TcrStreamTest, BlocksFollowTheGridAndEndShort) {
  std::vector<std::string> d = IdentityDictionary();
  // 2000 codes of ten bytes make 20000 bytes: two full blocks and one of 3616.
  d['a'] = "abcdefghij";
  TcrStream stream(WriteAndStream(BuildTcr(d, std::string(2000, 'a'))));
  ASSERT_EQ(stream.Length(), 20000u);
  std::vector<uint8_t> block(kBlock);
  EXPECT_EQ(stream.ReadBlock(block.data()), 8192u);
  // 16390 lies inside the third block, and reading starts at that block's beginning, 16384, not at
  // the position asked for.
  stream.Seek(16390);
  ASSERT_EQ(stream.ReadBlock(block.data()), 20000u - 16384u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 6), "efghij");  // 16384 = 1638 × 10 + 4
  EXPECT_EQ(stream.ReadBlock(block.data()), 0u);
  // Seeking to the exact end gives nothing, even though 20000 lies inside the short block that
  // starts at 16384.
  stream.Seek(20000);
  EXPECT_EQ(stream.ReadBlock(block.data()), 0u);
}

TEST_F(TcrStreamTest, DamagedFileIsReportedAndLeavesTheBookEmpty) {
  std::vector<std::string> d = IdentityDictionary();
  // A first entry of four letters can be cut in its middle: 12 bytes are the signature, its length
  // byte and "ze".
  d[0] = "zero";
  const std::string whole = BuildTcr(d, "abc");
  // The packed text "abc" is the last 3 bytes. Before it stands entry 255 as a length byte and one
  // byte, so taking off 2 removes the whole entry and taking off 1 leaves a length with no data.
  const size_t dictionaryEnd = whole.size() - 3;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no dictionary", whole.substr(0, 9)},
      {"cut inside the first entry", whole.substr(0, 12)},
      {"cut before the last length byte", whole.substr(0, dictionaryEnd - 2)},
      {"cut inside the last entry", whole.substr(0, dictionaryEnd - 1)},
      {"bad signature", "!!8-Bit?!" + whole.substr(9)},
  };
  for (const Case& c : cases) {
    auto reader = Open(c.bytes);
    EXPECT_EQ(message, u"Invalid or unsupported TCR file") << c.name;
    EXPECT_EQ(reader->Length(), 0u) << c.name;
  }
}

TEST_F(TcrStreamTest, ExpansionBeyondFourGigabytesIsRejectedNotWrapped) {
  // With 255 bytes in each entry, 16843010 is the smallest number of codes whose text passes 32
  // bits; one fewer gives exactly 2^32 - 1.
  std::vector<std::string> d(256, std::string(255, 'w'));
  // 255 × 16843010 is just past 2^32.
  auto reader = Open(BuildTcr(d, std::string(16843010, 'A')));
  // The total is 2^32 + 254, so a sum kept in 32 bits would wrap to 254 and pass for a short,
  // valid text.
  EXPECT_EQ(message, u"Invalid or unsupported TCR file");
  EXPECT_EQ(reader->Length(), 0u);
}

TEST_F(TcrStreamTest, ChunkThatCanNoLongerBeReadGivesAnEmptyBlock) {
  std::vector<std::string> d = IdentityDictionary();
  // Each 4096-byte chunk expands to 16384 bytes, exactly two blocks, so a block never needs two
  // chunks.
  d['a'] = "aaaa";
  const std::string bytes = BuildTcr(d, std::string(8 * 4096, 'a'));
  TcrStream stream(WriteAndStream(bytes));
  ASSERT_EQ(stream.Length(), 8u * 4096 * 4);
  // The file loses its last five chunks. The end of the file, which the open read last, may
  // still be held; the chunk after those that remain is read from the file again.
  ASSERT_EQ(truncate(lastPath.c_str(), static_cast<off_t>(bytes.size() - 5 * 4096)), 0);
  std::vector<uint8_t> block(kBlock);
  stream.Seek(0);
  EXPECT_EQ(stream.ReadBlock(block.data()), 8192u);  // the first chunk is still whole
  // This is the first byte of the fourth chunk, which now starts just where the shortened file
  // ends.
  stream.Seek(3 * 4096 * 4);
  EXPECT_EQ(stream.ReadBlock(block.data()), 0u);
}

TEST_F(TcrStreamTest, DescribesPackingRatio) {
  const std::string text = MixedText(50000, 2);
  const std::string bytes = testing::BuildTcrFile(text);
  TcrStream stream(WriteAndStream(bytes));
  std::u16string description;
  stream.Describe(description);
  // The ratio counts the whole file, signature and dictionary included, not just the packed codes.
  EXPECT_EQ(description, FormatText("TCR, packed (%.2f)", double(bytes.size()) / text.size()));
}

TEST_F(TcrStreamTest, SurvivesRandomDamage) {
  const std::string base = testing::BuildTcrFile(MixedText(20000, 4));
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = base;
    // Adding 9 keeps the signature intact; otherwise many rounds would stop there and never reach
    // the dictionary or the codes.
    for (int h = 0; h < 8; ++h) bytes[9 + random() % (bytes.size() - 9)] = static_cast<char>(random());
    if (random() % 3 == 0) bytes.resize(9 + random() % (bytes.size() - 9));
    auto reader = Open(bytes);
    // Holds for a refused file too, where both sides are 0.
    EXPECT_EQ(testing::ReadAll(*reader).size(), reader->Length());
  }
}

}  // namespace
}  // namespace korvo
