#include "sources/tcr_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/report_error.h"
#include "platform/utf.h"
#include "sources/block_size.h"

namespace korvo {

namespace {

constexpr char kSignature[] = "!!8-Bit!!";
constexpr uint32_t kSignatureLength = 9;
constexpr uint32_t kEntrySlot = 256;
constexpr uint32_t kFastCopy = 16;
// The opening walk reads this many chunks at a time; the chunk grid itself stays 4096 bytes.
constexpr uint32_t kWalkChunks = 16;

}  // namespace

bool TcrStream::IsTcr(File& file) {
  file.Seek(0);
  char head[kSignatureLength];
  bool ok = file.Read(head, kSignatureLength) == kSignatureLength && std::memcmp(head, kSignature, kSignatureLength) == 0;
  file.Seek(0);
  return ok;
}

TcrStream::TcrStream(std::unique_ptr<File> f) : FileStream(std::move(f)) {
  if (!Build()) {
    length = 0;
    chunks.Reset();
    ReportError(u"Invalid or unsupported TCR file");
  }
}

bool TcrStream::Build() {
  if (!file) return false;
  file->Seek(0);
  char head[kSignatureLength];
  if (file->Read(head, kSignatureLength) < kSignatureLength || std::memcmp(head, kSignature, kSignatureLength) != 0)
    return false;

  // The dictionary takes at most 256 × 256 bytes; read that much at once and parse it.
  std::vector<uint8_t> table(256 * kEntrySlot);
  const uint32_t got = file->Read(table.data(), static_cast<uint32_t>(table.size()));
  entries_.assign(256 * kEntrySlot + kFastCopy, 0);
  uint32_t at = 0;
  for (int k = 0; k < 256; ++k) {
    if (at >= got) return false;
    const uint32_t n = table[at];
    if (got - at - 1 < n) return false;
    dictionary[k] = SharedArray<uint8_t>(&table[at], n + 1);
    entryLength_[k] = static_cast<uint8_t>(n);
    std::memcpy(&entries_[k * kEntrySlot], &table[at + 1], n);
    at += n + 1;
  }

  const uint64_t textOffset = kSignatureLength + static_cast<uint64_t>(at);
  const uint64_t fileLength = file->Length();
  const uint64_t count = (fileLength - textOffset + kChunkSize - 1) / kChunkSize;
  // Chunk offsets are 32-bit; a text that starts a chunk beyond that cannot be addressed.
  if (count > 0 && textOffset + (count - 1) * kChunkSize > 0xFFFFFFFFu) return false;

  SharedArray<Chunk> walked(static_cast<uint32_t>(count));
  std::vector<uint8_t> piece(kWalkChunks * kChunkSize);
  uint64_t offset = textOffset;
  uint64_t total = 0;
  uint32_t filled = 0;
  file->Seek(static_cast<int64_t>(textOffset));
  while (filled < count) {
    const uint32_t read = file->Read(piece.data(), static_cast<uint32_t>(piece.size()));
    if (read == 0) break;  // the file shrank under us: keep the chunks we have
    for (uint32_t from = 0; from < read && filled < count; from += kChunkSize) {
      const uint32_t stored = std::min(kChunkSize, read - from);
      uint32_t expanded = 0;
      for (uint32_t k = 0; k < stored; ++k) expanded += entryLength_[piece[from + k]];
      walked[filled++] = Chunk{stored, static_cast<uint32_t>(offset), expanded, static_cast<uint32_t>(total)};
      total += expanded;
      offset += stored;
      if (total > 0xFFFFFFFFu) return false;
    }
    if (read < piece.size()) break;
  }
  if (filled < count) {
    SharedArray<Chunk> shorter(walked.Data(), filled);
    walked = std::move(shorter);
  }
  chunks = std::move(walked);
  chunkBytes_.resize(kChunkSize);
  length = static_cast<uint32_t>(total);
  return true;
}

bool TcrStream::LoadChunk(uint32_t i) {
  if (loadedChunk_ == i) return true;
  loadedChunk_ = -1;
  const Chunk& c = chunks[i];
  file->Seek(c.fileOffset);
  if (file->Read(chunkBytes_.data(), c.storedLength) < c.storedLength) return false;
  loadedChunk_ = i;
  return true;
}

uint32_t TcrStream::ReadBlock(uint8_t* buffer) {
  if (position >= length) return 0;
  const Chunk* begin = chunks.begin();
  const Chunk* last = chunks.end();
  // The last chunk that starts at or before the position; chunks that expand to nothing
  // share their start with the next one, so this one always holds the position.
  const Chunk* found = std::upper_bound(begin, last, position,
                                        [](uint32_t p, const Chunk& c) { return p < c.expandedStart; }) -
                       1;
  const uint8_t* entries = entries_.data();
  uint32_t remaining = BlockSize;
  uint8_t* out = buffer;
  for (uint32_t i = static_cast<uint32_t>(found - begin); remaining > 0 && i < chunks.Count(); ++i) {
    const Chunk& c = chunks[i];
    if (c.expandedLength == 0) continue;
    if (!LoadChunk(i)) return 0;
    uint32_t skip = position + (BlockSize - remaining) - c.expandedStart;
    const uint8_t* p = chunkBytes_.data();
    const uint8_t* end = p + c.storedLength;
    for (; skip > 0 && p < end; ++p) {
      const uint32_t n = entryLength_[*p];
      if (n > skip) break;
      skip -= n;
    }
    while (p < end && remaining > 0) {
      const uint8_t* entry = entries + static_cast<uint32_t>(*p) * kEntrySlot + skip;
      const uint32_t n = entryLength_[*p] - skip;
      skip = 0;
      ++p;
      if (n <= kFastCopy && remaining >= kFastCopy) {
        std::memcpy(out, entry, kFastCopy);  // the padded slots make the over-read harmless
      } else if (n <= remaining) {
        std::memcpy(out, entry, n);
      } else {
        std::memcpy(out, entry, remaining);
        out += remaining;
        remaining = 0;
        break;
      }
      out += n;
      remaining -= n;
    }
  }
  const uint32_t produced = BlockSize - remaining;
  position += produced;
  return produced;
}

void TcrStream::Seek(uint32_t p) { position = p < length ? (p & BlockMask) : length; }

void TcrStream::Describe(std::u16string& text) {
  // An empty text has no ratio to show; it reads as 0 rather than an infinite one.
  double ratio = length != 0 ? static_cast<double>(file->Length()) / length : 0.0;
  text = FormatText("TCR, packed (%.2f)", ratio);
}

}  // namespace korvo
