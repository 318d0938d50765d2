/*
 * Checks a buffered reader on top of a block stream, together with the file error texts, the
 * splitting of paths and the load progress meter. CountingStream serves bytes from memory and
 * counts the blocks it hands out, which shows whether the reader answered from its buffers. The
 * meter runs on a fake clock that the test moves by hand, so its timing is exact.
 */
#include "sources/buffered_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sources/file_names.h"
#include "sources/load_progress_meter.h"

namespace korvo {
namespace {

// A stream over bytes in memory, on the smallest block grid, that counts the blocks it delivers.
class CountingStream : public ByteStream {
 public:
  explicit CountingStream(std::string bytes) : ByteStream(8192), bytes_(std::move(bytes)) {}
  uint32_t Length() override { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t ReadBlock(uint8_t* buffer) override {
    // Zero marks the end. The block before it may be short, as n is limited to the bytes that are
    // left.
    if (position_ >= bytes_.size()) return 0;
    uint32_t n = std::min<uint32_t>(BlockSize(), static_cast<uint32_t>(bytes_.size()) - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    ++reads;
    return n;
  }
  // The mask drops the offset within the block, so the next ReadBlock starts on the grid. Finding
  // the wanted byte inside the block is the reader's work.
  void Seek(uint32_t position) override { position_ = position & BlockMask(); }
  void Describe(std::u16string& text) override { text = u"memory"; }
  int reads = 0;

 private:
  std::string bytes_;
  uint32_t position_ = 0;
};

// The product i * 31 alone repeats every 256 bytes, which would make all 8192-byte blocks alike
// and hide a read from the wrong one. Adding i / 251 shifts the pattern along.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 251);
  return s;
}

TEST(BufferedStream, ReadsAnywhereAndEndsCleanly) {
  const std::string bytes = Pattern(3 * 8192 + 100);
  auto* raw = new CountingStream(bytes);
  BufferedStream reader{std::unique_ptr<ByteStream>(raw)};
  EXPECT_EQ(reader.Length(), bytes.size());
  // These are the first byte, both sides of a block boundary, one inside a block and the last
  // byte, as the length is 24676.
  for (uint32_t at : {0u, 8191u, 8192u, 20000u, 24675u}) {
    reader.Seek(at);
    EXPECT_EQ(reader.Tell(), at);
    EXPECT_EQ(reader.ReadByte(), static_cast<uint8_t>(bytes[at])) << at;
  }
  // A run across two blocks, and a short count at the end.
  std::string run(10000, '\0');
  reader.Seek(8000);
  EXPECT_EQ(reader.Read(run.data(), 10000), 10000u);
  EXPECT_EQ(run, bytes.substr(8000, 10000));
  reader.Seek(static_cast<uint32_t>(bytes.size()) - 5);
  EXPECT_EQ(reader.Read(run.data(), 100), 5u);
  EXPECT_EQ(reader.ReadByte(), -1);
  // Exactly at the end: past-the-end state; a seek back loads again.
  reader.Seek(static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(reader.ReadByte(), -1);
  reader.Seek(1);
  EXPECT_EQ(reader.ReadByte(), static_cast<uint8_t>(bytes[1]));
}

TEST(BufferedStream, GoingBackAndForthAcrossABoundaryReadsEachBlockOnce) {
  // The reader takes ownership, so raw may be used only while the reader lives.
  auto* raw = new CountingStream(Pattern(4 * 8192));
  BufferedStream reader{std::unique_ptr<ByteStream>(raw)};
  for (int i = 0; i < 10; ++i) {
    reader.Seek(8191);
    reader.ReadByte();
    reader.ReadByte();  // the first byte of the next block
  }
  // Ten rounds cost two reads, so the blocks on both sides of the boundary have to stay in memory.
  EXPECT_EQ(raw->reads, 2);
}

TEST(BufferedStream, EmptyAndNullStreams) {
  BufferedStream empty{std::make_unique<CountingStream>("")};
  EXPECT_EQ(empty.ReadByte(), -1);
  char c;
  EXPECT_EQ(empty.Read(&c, 1), 0u);
  NullStream null;
  std::u16string text;
  null.Describe(text);
  EXPECT_EQ(null.Length(), 0u);
  EXPECT_EQ(text, u"None");
}

TEST(FileNames, ErrorTextAndFileName) {
  EXPECT_EQ(FileErrorText(u"/a/b", FileErrorCause::NotFound), u"/a/b: File not found");
  EXPECT_EQ(FileErrorText(u"/a/b", FileErrorCause::BadPath), u"/a/b: File not found");
  EXPECT_EQ(FileErrorText(u"/a/b", FileErrorCause::Other), u"/a/b: I/O Error");
  // Whichever of the two separators comes last ends the folder part.
  EXPECT_EQ(FileNameOfPath(u"\\Storage\\dir/book.txt"), u"book.txt");
  EXPECT_EQ(FileNameOfPath(u"/dir\\book.txt"), u"book.txt");
  EXPECT_EQ(FileNameOfPath(u"book.txt"), u"book.txt");
}

uint32_t fakeNow = 0;
uint32_t FakeTicks() { return fakeNow; }

class RecordingMeter : public LoadProgressMeter {
 public:
  RecordingMeter() : LoadProgressMeter(u"/book", &FakeTicks) {}
  int shows = 0;
  std::vector<std::u16string> texts;

 protected:
  void Show() override { ++shows; }
  void ShowText(const std::u16string& text) override { texts.push_back(text); }
};

TEST(LoadProgressMeter, StaysHiddenForAFastLoadAndReportsTheRateOfASlowOne) {
  fakeNow = 1000;
  RecordingMeter fast;
  fast.Start(1 << 20);
  // The load is over after 257 steps of 1 ms, too soon for the meter to appear.
  for (uint32_t p = 0; p <= (1u << 20); p += 4096) {
    fakeNow += 1;
    fast.Progress(p);
  }
  EXPECT_EQ(fast.shows, 0);

  fakeNow = 5000;
  RecordingMeter slow;
  slow.Start(100u << 20);
  for (uint32_t step = 1; step <= 40; ++step) {
    fakeNow += 100;  // 64 KiB every 100 ms
    slow.Progress(step * 65536);
  }
  EXPECT_EQ(slow.shows, 1);
  ASSERT_FALSE(slow.texts.empty());
  EXPECT_LE(slow.texts.size(), 8u);  // at most twice a second over four seconds
  // The text lags behind the load: 2432 KB is step 38 of 40, when it was last renewed.
  EXPECT_EQ(slow.Text(), u"2432 KB  704 KB/s");  // eleven 64 KiB samples in the last second
}

}  // namespace
}  // namespace korvo
