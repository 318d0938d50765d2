#include "sources/palm_doc_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/utf.h"

namespace korvo {

namespace {

constexpr uint32_t kDatabaseHeaderSize = 78;
constexpr uint32_t kRecordListEntrySize = 8;
constexpr uint32_t kFirstTextEntryOffset = kDatabaseHeaderSize + kRecordListEntrySize;  // 86

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

struct Headers {
  uint16_t databaseRecords = 0;
  uint16_t compression = 0;
  uint16_t textRecords = 0;
  uint16_t recordSize = 0;
};

// Works on the file itself, for the opener's test, and on the stream that reads it.
template <typename Reader>
bool ReadHeaders(Reader& file, Headers* headers) {
  file.Seek(0);
  uint8_t head[kDatabaseHeaderSize];
  if (file.Read(head, sizeof head) < sizeof head) return false;
  if (std::memcmp(head + 60, "TEXt", 4) != 0 || std::memcmp(head + 64, "REAd", 4) != 0) return false;
  headers->databaseRecords = Be16(head + 76);
  uint8_t entry[4];
  if (file.Read(entry, sizeof entry) < sizeof entry) return false;
  file.Seek(Be32(entry));
  uint8_t doc[16];
  if (file.Read(doc, sizeof doc) < sizeof doc) return false;
  headers->compression = Be16(doc);
  headers->textRecords = Be16(doc + 8);
  headers->recordSize = Be16(doc + 10);
  return true;
}

bool KnownCompression(const Headers& h) {
  return h.compression == 1 || h.compression == 2 || h.compression == 257 || h.textRecords == 0;
}

// A packer may spend one control byte per eight literal bytes, so a packed record can be
// slightly larger than the text it holds; anything beyond that is not a PalmDOC record.
uint32_t LargestPackedRecord(uint32_t recordSize) { return recordSize + (recordSize + 7) / 8; }

}  // namespace

bool PalmDocStream::IsPalmDoc(File& file) {
  Headers headers;
  bool ok = ReadHeaders(file, &headers) && KnownCompression(headers);
  file.Seek(0);
  return ok;
}

PalmDocStream::PalmDocStream(std::unique_ptr<ByteStream> source) : PackedStream(std::move(source)) {
  if (!BuildTable()) SetDamaged(u"Invalid or unsupported PDB file");
}

bool PalmDocStream::BuildTable() {
  BufferedStream& source = Source();
  Headers h;
  if (!ReadHeaders(source, &h) || !KnownCompression(h)) return false;
  compressed_ = h.compression == 2;
  recordSize_ = h.recordSize;
  const uint32_t n = h.textRecords;
  if (n == 0) return true;
  // Some converters count fewer database records than they write: the text records are taken
  // from the list as it stands, and offsets that make no sense reject the file below.
  const bool followed = h.databaseRecords > n + 1;
  const uint32_t entries = n + (followed ? 1 : 0);

  std::vector<uint8_t> list(static_cast<size_t>(entries) * kRecordListEntrySize);
  source.Seek(kFirstTextEntryOffset);
  if (source.Read(list.data(), static_cast<uint32_t>(list.size())) < list.size()) return false;

  const uint64_t fileLength = source.Length();
  const uint64_t textEnd = followed ? Be32(&list[static_cast<size_t>(n) * kRecordListEntrySize]) : fileLength;
  const uint32_t storedLimit = compressed_ ? LargestPackedRecord(recordSize_) : recordSize_;

  SharedArray<Chunk> table(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t offset = Be32(&list[static_cast<size_t>(i) * kRecordListEntrySize]);
    uint64_t next = i + 1 < n ? Be32(&list[static_cast<size_t>(i + 1) * kRecordListEntrySize]) : textEnd;
    // Offsets that go backwards or past the end of the file are a broken table.
    if (next < offset || next > fileLength) return false;
    uint64_t stored = next - offset;
    if (stored > storedLimit) return false;
    table[i] = Chunk{static_cast<uint32_t>(offset), static_cast<uint32_t>(stored), 0, 0};
  }

  uint64_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Chunk& r = table[i];
    uint64_t size = r.storedSize;
    if (compressed_) {
      const uint8_t* bytes = SourceBytes(r.fileOffset, r.storedSize);
      if (!bytes) return false;
      size = DecompressedSize(bytes, r.storedSize);
      if (size > recordSize_) return false;
    }
    r.size = static_cast<uint32_t>(size);
    r.start = static_cast<uint32_t>(total);
    total += size;
    if (total > 0xFFFFFFFFu) return false;
  }

  recordText_.resize(recordSize_);
  SetChunks(std::move(table), static_cast<uint32_t>(total));
  return true;
}

uint32_t PalmDocStream::Decompress(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t capacity) {
  uint32_t i = 0;
  uint32_t o = 0;
  while (i < inSize && o < capacity) {
    const uint8_t b = in[i++];
    if (b >= 0x01 && b <= 0x08) {
      uint32_t run = std::min<uint32_t>(b, inSize - i);
      uint32_t copy = std::min(run, capacity - o);
      std::memcpy(out + o, in + i, copy);
      o += copy;
      i += run;
      if (run < b) break;  // the record ended inside the run
    } else if (b < 0x80) {
      out[o++] = b;
    } else if (b < 0xC0) {
      if (i >= inSize) break;
      const uint32_t pair = static_cast<uint32_t>(b) << 8 | in[i++];
      const uint32_t distance = (pair >> 3) & 0x7FF;
      const uint32_t count = (pair & 7) + 3;
      // A distance of 0 would copy bytes not yet written; it is as broken as one that
      // reaches before the record's start.
      if (distance == 0 || distance > o || count > capacity - o) break;
      const uint8_t* from = out + o - distance;
      for (uint32_t k = 0; k < count; ++k) out[o + k] = from[k];
      o += count;
    } else {
      out[o++] = ' ';
      if (o < capacity) out[o++] = b & 0x7F;
    }
  }
  return o;
}

uint64_t PalmDocStream::DecompressedSize(const uint8_t* in, uint32_t inSize) {
  uint32_t i = 0;
  uint64_t total = 0;
  while (i < inSize) {
    const uint8_t b = in[i++];
    if (b >= 0x01 && b <= 0x08) {
      uint32_t run = std::min<uint32_t>(b, inSize - i);
      total += run;
      i += run;
    } else if (b < 0x80) {
      total += 1;
    } else if (b < 0xC0) {
      if (i >= inSize) break;
      total += (in[i++] & 7) + 3;
    } else {
      total += 2;
    }
  }
  return total;
}

bool PalmDocStream::Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) {
  const Chunk& r = Chunks()[i];
  if (!compressed_) {
    const uint8_t* stored = SourceBytes(r.fileOffset + skip, count);
    if (!stored) return false;
    std::memcpy(out, stored, count);
    return true;
  }
  // A block unpacks each record it touches whole; the one it ends in is kept for the next block.
  if (loadedRecord_ != i) {
    loadedRecord_ = -1;
    const uint8_t* stored = SourceBytes(r.fileOffset, r.storedSize);
    if (!stored || Decompress(stored, r.storedSize, recordText_.data(), recordSize_) != r.size) return false;
    loadedRecord_ = i;
  }
  std::memcpy(out, recordText_.data() + skip, count);
  return true;
}

void PalmDocStream::Describe(std::u16string& text) {
  if (compressed_ && Length() != 0) {
    text = FormatText("PDB, packed (%.2f)", static_cast<double>(Source().Length()) / Length());
  } else {
    text = u"PDB, not packed";
  }
}

}  // namespace korvo
