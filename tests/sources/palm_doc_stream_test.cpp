/*
 * Checks the reader for PalmDOC books by building PDB files in memory, some of them damaged or
 * packed by hand, and reading the text back. The record table is judged while the stream is
 * constructed, so its message is ready before the first read. The text then arrives in 8192-byte
 * blocks, each covering two full text records of 4096 bytes. A table that cannot be used gives a
 * message and an empty book, while a bad back reference costs just the block it lies in.
 */
#include "sources/palm_doc_stream.h"

#include <gtest/gtest.h>

#include <random>

#include "sources/stream_fixture.h"
#include "support/pdb_builder.h"

namespace korvo {
namespace {

using testing::BuildPdb;
using testing::BuildPdbFromRecords;
using testing::MixedText;
using testing::PdbFile;
using testing::PdbOptions;

class PalmDocStreamTest : public testing::SmallBlockTest {
 protected:
  // The stream read through a BufferedStream; `message` keeps what its table said.
  std::unique_ptr<BufferedStream> Open(const std::string& bytes) {
    auto stream = std::make_unique<PalmDocStream>(WriteAndStream(bytes));
    // Copied before the move, since the stream then belongs to the BufferedStream and cannot be
    // asked here any more. The next Open overwrites the message.
    message = stream->Message();
    return std::make_unique<BufferedStream>(std::move(stream));
  }
  std::u16string message;
};

PdbOptions Options(bool compressed) {
  PdbOptions o;
  o.compressed = compressed;
  return o;
}

TEST_F(PalmDocStreamTest, RecognisesPalmDocHeaders) {
  // Lambdas without captures convert to this function pointer, so each row can change one field of
  // the default options in place.
  auto withOptions = [](void (*change)(PdbOptions&)) {
    PdbOptions o;
    change(o);
    return BuildPdb("some text", o).bytes;
  };
  // Creator, type, compression and a complete header must all fit. An unknown compression matters
  // only when there is text to unpack: 17480 is refused for a book with text but accepted for one
  // with no records.
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"packed", BuildPdb("some text").bytes, true},
      {"not packed", BuildPdb("some text", Options(false)).bytes, true},
      {"compression 257", withOptions([](PdbOptions& o) { o.compressionField = 257; }), true},
      {"other creator", withOptions([](PdbOptions& o) { o.creator = "BOOK"; }), false},
      {"other type", withOptions([](PdbOptions& o) { o.type = "BOOK"; }), false},
      {"unknown compression", withOptions([](PdbOptions& o) { o.compressionField = 17480; }), false},
      {"unknown compression, no text", BuildPdbFromRecords({}, [] { PdbOptions o; o.compressionField = 17480; return o; }()).bytes, true},
      {"cut inside the database header", BuildPdb("some text").bytes.substr(0, 70), false},
      {"cut inside the PalmDOC header", BuildPdb("").bytes.substr(0, 100), false},
      {"plain text", std::string(200, 'x'), false},
  };
  for (const Case& c : cases) {
    auto file = WriteAndOpen(c.bytes);
    EXPECT_EQ(PalmDocStream::IsPalmDoc(*file), c.expected) << c.name;
    // Whatever the answer, the check must leave the file at its start for whoever reads it next.
    EXPECT_EQ(file->Position(), 0u) << c.name;
  }
}

TEST_F(PalmDocStreamTest, ReadsTheTextBackWhateverItsShape) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string highBytes(3 * 4096, '\0');  // every byte needs escaping: packed records outgrow 4096
  for (char& c : highBytes) c = static_cast<char>(0x80 + random() % 128);
  // The lengths sit on and beside the two grids: 4096 is one record, 16384 is two blocks, and
  // 50001 ends partway through a record. Trailing records are not text and must not add to the
  // length.
  struct Case {
    const char* name;
    std::string text;
    uint16_t trailingRecords;
  } cases[] = {
      {"empty", "", 0},
      {"one byte", "a", 0},
      {"exactly one record", MixedText(4096, 1), 0},
      {"exactly two blocks", MixedText(16384, 2), 0},
      {"many records, ragged end", MixedText(50001, 3), 0},
      {"records followed by other records", MixedText(20000, 4), 3},
      {"incompressible high bytes", highBytes, 0},
      {"long runs of one letter", std::string(30000, 'z'), 0},
  };
  for (const Case& c : cases) {
    for (bool compressed : {true, false}) {
      PdbOptions o = Options(compressed);
      o.trailingRecords = c.trailingRecords;
      auto reader = Open(BuildPdb(c.text, o).bytes);
      SCOPED_TRACE(std::string(c.name) + (compressed ? ", packed" : ", not packed"));
      EXPECT_EQ(reader->Length(), c.text.size());
      EXPECT_EQ(testing::ReadAll(*reader), c.text);
      EXPECT_EQ(testing::FirstScatteredMismatch(*reader, c.text, 11), -1);
      EXPECT_EQ(message, u"");
    }
  }
}

// Some converters write a database record count that leaves out records: the text records
// are still read from the list that follows the header.
TEST_F(PalmDocStreamTest, HeaderCountingTooFewRecordsStillOpensTheText) {
  const std::string text = MixedText(3 * 4096 + 500, 13);  // four text records
  // The header record and four text records make five, so all three counts are too low.
  for (uint16_t count : {0, 1, 4}) {
    for (bool compressed : {true, false}) {
      std::string bytes = BuildPdb(text, Options(compressed)).bytes;
      testing::SetDatabaseRecordCount(bytes, count);
      SCOPED_TRACE(std::to_string(count) + " record(s) counted" + (compressed ? ", packed" : ", not packed"));
      auto reader = Open(bytes);
      EXPECT_EQ(message, u"");
      EXPECT_EQ(reader->Length(), text.size());
      EXPECT_EQ(testing::ReadAll(*reader), text);
    }
  }
}

TEST_F(PalmDocStreamTest, BlocksFollowTheGridAndEndShort) {
  const std::string text = MixedText(20000, 5);
  PalmDocStream stream(WriteAndStream(BuildPdb(text).bytes));
  std::vector<uint8_t> block(kBlock);
  EXPECT_EQ(stream.ReadBlock(block.data()), 8192u);
  EXPECT_EQ(stream.ReadBlock(block.data()), 8192u);
  // The last block is short: two full ones take 16384 bytes and leave 3616. Reading on gives 0.
  EXPECT_EQ(stream.ReadBlock(block.data()), 20000u - 16384u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 3616), text.substr(16384));
  EXPECT_EQ(stream.ReadBlock(block.data()), 0u);
  // On the grid 20000 would round down to 16384, but a seek to the end of the text stays at the
  // end, so the last block is not delivered again.
  stream.Seek(20000);
  EXPECT_EQ(stream.ReadBlock(block.data()), 0u);
  stream.Seek(8200);  // moves to the start of its block
  ASSERT_EQ(stream.ReadBlock(block.data()), 8192u);
  EXPECT_EQ(std::string(block.begin(), block.end()), text.substr(8192, 8192));
}

// Records packed by hand, so the unpacker is checked against the format and not only
// against our own packer.
TEST_F(PalmDocStreamTest, UnpacksEachKindOfCode) {
  // A byte from 01 to 08 copies that many following bytes as they are, and one from C0 up means a
  // space and the byte without its top bit, so C1 is " A". In a pair starting at 80, the low three
  // bits plus 3 give the length and the bits above them the distance: 80 1A goes back 3 and copies
  // 5, turning abc into abcabcab. The source may overlap the output, as in 80 0F, which repeats
  // one letter ten times. Literals are split after an escape where the next letter would be read
  // as another hexadecimal digit.
  struct Case {
    const char* name;
    std::string stored;
    std::string text;
  } cases[] = {
      {"bytes that stand for themselves", std::string("\x00\x09" "Az\x7F", 5), std::string("\x00\x09" "Az\x7F", 5)},
      {"literal run", "A\x03\x80\x01\xFF" "B", "A\x80\x01\xFF" "B"},
      {"space pairs", "\xC1\xE2", " A b"},
      {"back reference", "abc\x80\x1A", "abcabcab"},
      {"back reference over itself", "a\x80\x0F", std::string(11, 'a')},
      {"literal run cut by the record's end", "xy\x05" "ab", "xyab"},
      {"lone first byte of a pair at the end", "ab\x80", "ab"},
  };
  for (const Case& c : cases) {
    auto reader = Open(BuildPdbFromRecords({c.stored}, PdbOptions()).bytes);
    EXPECT_EQ(reader->Length(), c.text.size()) << c.name;
    EXPECT_EQ(testing::ReadAll(*reader), c.text) << c.name;
    EXPECT_EQ(message, u"") << c.name;
  }
}

TEST_F(PalmDocStreamTest, BrokenBackReferenceEmptiesItsBlockOnly) {
  const std::string good = MixedText(4096, 6);
  const std::string packedGood = testing::PalmDocCompress(good);
  // The pair 80 1A goes back 3 bytes before anything has been written. In 80 02 the distance bits
  // are zero and only the length is set.
  struct Case {
    const char* name;
    std::string broken;
  } cases[] = {
      {"reaches before the record", "\x80\x1A" "abc"},
      {"distance zero", "abc\x80\x02"},
  };
  for (const Case& c : cases) {
    // Records 1-2 fill the first block, the broken record 3 starts the second.
    auto reader = Open(BuildPdbFromRecords({packedGood, packedGood, c.broken, packedGood}, PdbOptions()).bytes);
    // The fourth record is intact but shares the second block with the broken one, so it is lost
    // with it. No message appears, because the table itself is in order.
    EXPECT_EQ(testing::ReadAll(*reader), good + good) << c.name;
    EXPECT_EQ(message, u"") << c.name;
  }
}

TEST_F(PalmDocStreamTest, DamagedTableIsReportedAndLeavesTheBookEmpty) {
  const std::string text = MixedText(3 * 4096, 8);
  const PdbFile base = BuildPdb(text);
  // Works on a fresh copy, so that each row carries only its own damage. The undamaged file is
  // passed along for its record offsets.
  auto damaged = [&](void (*change)(std::string&, const PdbFile&)) {
    std::string bytes = base.bytes;
    change(bytes, base);
    return bytes;
  };
  PdbOptions unpackedWithBookmark = Options(false);
  unpackedWithBookmark.trailingRecords = 1;
  PdbFile bookmarked = BuildPdb(MixedText(3 * 4096 + 100, 9), unpackedWithBookmark);
  // The last text record would end where the trailing record starts: past the end of the file.
  testing::SetRecordOffset(bookmarked.bytes, 5, bookmarked.recordOffsets[4] + 200);
  PdbOptions small;
  // A record size of 10 brings the limits within reach of short records. Eleven stored bytes are
  // one too many, and six space pairs unpack to 12. The last row unpacks to just 7 bytes but takes
  // 14 to store, so its packed size alone gives it away.
  small.recordSize = 10;
  PdbOptions smallStored = small;
  smallStored.compressed = false;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"record past the end of the file",
       damaged([](std::string& b, const PdbFile&) { testing::SetRecordOffset(b, 2, uint32_t(b.size() + 100)); })},
      {"unpacked text running past the end of the file", bookmarked.bytes},
      {"offsets going backwards",
       damaged([](std::string& b, const PdbFile& p) { testing::SetRecordOffset(b, 3, p.recordOffsets[1]); })},
      {"text record count running the list into the text",
       damaged([](std::string& b, const PdbFile&) { testing::SetTextRecordCount(b, 40); })},
      {"record list cut short", base.bytes.substr(0, 90)},
      {"stored record larger than the record size", BuildPdbFromRecords({std::string(11, 'a')}, smallStored).bytes},
      {"record unpacking to more than the record size", BuildPdbFromRecords({"\xC1\xC1\xC1\xC1\xC1\xC1"}, small).bytes},
      {"packed record larger than any packing of a record",
       BuildPdbFromRecords({"\x01" "a\x01" "a\x01" "a\x01" "a\x01" "a\x01" "a\x01" "a"}, small).bytes},
  };
  for (const Case& c : cases) {
    auto reader = Open(c.bytes);
    EXPECT_EQ(message, u"Invalid or unsupported PDB file") << c.name;
    EXPECT_EQ(reader->Length(), 0u) << c.name;
    EXPECT_EQ(testing::ReadAll(*reader), "") << c.name;
  }
}

TEST_F(PalmDocStreamTest, DescribesPackingRatio) {
  const std::string text = MixedText(40000, 9);
  std::string packed = BuildPdb(text).bytes;
  PalmDocStream stream(WriteAndStream(packed));
  std::u16string description;
  stream.Describe(description);
  // The ratio divides the size of the whole file, headers included, by the length of the text.
  EXPECT_EQ(description, FormatText("PDB, packed (%.2f)", double(packed.size()) / text.size()));

  PalmDocStream plain(WriteAndStream(BuildPdb(text, Options(false)).bytes));
  plain.Describe(description);
  EXPECT_EQ(description, u"PDB, not packed");
  // An empty text has no length to divide by, so the book is described as not packed.
  PalmDocStream empty(WriteAndStream(BuildPdb("").bytes));
  empty.Describe(description);
  EXPECT_EQ(description, u"PDB, not packed");
}

TEST_F(PalmDocStreamTest, SurvivesRandomDamage) {
  const PdbFile base = BuildPdb(MixedText(30000, 10));
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base.bytes;
    const int hits = 1 + static_cast<int>(random() % 12);
    for (int h = 0; h < hits; ++h) {
      // Half the hits land in the headers and record list, where they do the most harm.
      size_t span = random() % 2 ? std::min<size_t>(bytes.size(), 140) : bytes.size();
      bytes[random() % span] = static_cast<char>(random());
    }
    // About one round in four also cuts the file short, possibly down to nothing.
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    auto reader = Open(bytes);
    std::string got = testing::ReadAll(*reader);
    // The damage is random, so the right text is not known. What must hold is that reading comes
    // to an end, gives no more than Length() promised, and finds an empty book whenever there is a
    // message.
    EXPECT_LE(got.size(), reader->Length());
    if (!message.empty()) {
      EXPECT_EQ(reader->Length(), 0u);
    }
  }
}

}  // namespace
}  // namespace korvo
