/*
 * Expands text in which each byte stands for a dictionary string. On opening, Build copies the
 * dictionary into fixed slots and walks the packed text once to add up the expanded length of each
 * chunk, which gives the table that the base class's ReadBlock searches. ReadBlock later calls
 * Unpack, which expands just the requested part of one chunk. If Build fails, the stream is marked
 * damaged and stays empty.
 */
#include "sources/tcr_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/utf.h"

namespace korvo {

namespace {

constexpr char kSignature[] = "!!8-Bit!!";
constexpr uint32_t kSignatureLength = 9;
constexpr uint32_t kEntrySlot = 256;
constexpr uint32_t kFastCopy = 16;

}  // namespace

bool TcrStream::IsTcr(File& file) {
  file.Seek(0);
  char head[kSignatureLength];
  bool ok = file.Read(head, kSignatureLength) == kSignatureLength && std::memcmp(head, kSignature, kSignatureLength) == 0;
  file.Seek(0);
  return ok;
}

TcrStream::TcrStream(std::unique_ptr<ByteStream> source) : PackedStream(std::move(source)) {
  if (!Build()) SetDamaged(u"Invalid or unsupported TCR file");
}

bool TcrStream::Build() {
  BufferedStream& source = Source();
  source.Seek(0);
  char head[kSignatureLength];
  if (source.Read(head, kSignatureLength) < kSignatureLength || std::memcmp(head, kSignature, kSignatureLength) != 0)
    return false;

  // The dictionary takes at most 256 × 256 bytes; read that much at once and parse it.
  std::vector<uint8_t> table(256 * kEntrySlot);
  const uint32_t got = source.Read(table.data(), static_cast<uint32_t>(table.size()));
  // The 16 extra bytes let the fixed-size copy in Unpack start late in the last slot and still end
  // inside the vector.
  entries_.assign(256 * kEntrySlot + kFastCopy, 0);
  uint32_t at = 0;
  for (int k = 0; k < 256; ++k) {
    if (at >= got) return false;
    const uint32_t n = table[at];
    // The check above keeps this subtraction from wrapping; a string cut short by the end of the
    // data rejects the file.
    if (got - at - 1 < n) return false;
    entryLength_[k] = static_cast<uint8_t>(n);
    std::memcpy(&entries_[k * kEntrySlot], &table[at + 1], n);
    at += n + 1;
  }

  const uint32_t textOffset = kSignatureLength + at;
  const uint32_t fileLength = source.Length();
  // Rounded up: 10000 packed bytes make 3 chunks, the last of 1808 bytes.
  const uint32_t count = (fileLength - textOffset + kChunkSize - 1) / kChunkSize;
  // The chunks are counted straight from the blocks the source holds; none is copied.
  SharedArray<Chunk> walked(count);
  uint64_t total = 0;
  uint32_t filled = 0;
  uint32_t chunkStart = textOffset;
  uint32_t expanded = 0;
  source.Seek(textOffset);
  while (filled < count && source.Fill()) {  // a file that shrank under us keeps the chunks it has
    const uint32_t chunkEnd = chunkStart + std::min(kChunkSize, fileLength - chunkStart);
    // Chunks are counted from textOffset, not from the block grid, so one can span two blocks.
    // Each pass takes bytes up to the end of the block or of the chunk, whichever comes first.
    const uint32_t n = std::min(source.Available(), chunkEnd - source.Tell());
    const uint8_t* bytes = source.Current();
    for (uint32_t k = 0; k < n; ++k) expanded += entryLength_[bytes[k]];
    source.Advance(n);
    // The chunk goes on in the next block, and expanded carries its sum there.
    if (source.Tell() < chunkEnd) continue;
    walked[filled++] = Chunk{chunkStart, chunkEnd - chunkStart, static_cast<uint32_t>(total), expanded};
    total += expanded;
    if (total > 0xFFFFFFFFu) return false;
    chunkStart = chunkEnd;
    expanded = 0;
  }
  if (filled < count) walked = SharedArray<Chunk>(walked.Data(), filled);
  SetChunks(std::move(walked), static_cast<uint32_t>(total));
  return true;
}

bool TcrStream::Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) {
  const Chunk& c = Chunks()[i];
  const uint8_t* p = SourceBytes(c.fileOffset, c.storedSize);
  if (!p) return false;
  const uint8_t* end = p + c.storedSize;
  // Passes over whole strings and leaves in skip the offset into the string where the output
  // begins. With lengths 3 and 5 and a skip of 4, the first is dropped and the second starts at
  // its byte 1.
  for (; skip > 0 && p < end; ++p) {
    const uint32_t n = entryLength_[*p];
    if (n > skip) break;
    skip -= n;
  }
  const uint8_t* entries = entries_.data();
  uint32_t remaining = count;
  while (p < end && remaining > 0) {
    const uint8_t* entry = entries + static_cast<uint32_t>(*p) * kEntrySlot + skip;
    const uint32_t n = entryLength_[*p] - skip;
    skip = 0;
    ++p;
    // Requiring room for 16 bytes keeps the copy inside the requested output; out then moves by n
    // alone, so the next string overwrites the surplus.
    if (n <= kFastCopy && remaining >= kFastCopy) {
      std::memcpy(out, entry, kFastCopy);  // the padded slots make the over-read harmless
    } else if (n <= remaining) {
      std::memcpy(out, entry, n);
    } else {
      // The string is cut where the request ends; a later call reaches the rest through its skip.
      std::memcpy(out, entry, remaining);
      break;
    }
    out += n;
    remaining -= n;
  }
  return true;
}

void TcrStream::Describe(std::u16string& text) {
  // An empty text has no ratio to show; it reads as 0 rather than an infinite one.
  double ratio = Length() != 0 ? static_cast<double>(Source().Length()) / Length() : 0.0;
  text = FormatText("TCR, packed (%.2f)", ratio);
}

}  // namespace korvo
