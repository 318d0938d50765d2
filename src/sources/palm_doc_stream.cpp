#include "sources/palm_doc_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/report_error.h"
#include "platform/utf.h"
#include "sources/block_size.h"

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

bool ReadHeaders(File& file, Headers* headers) {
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

PalmDocStream::PalmDocStream(std::unique_ptr<File> f) : FileStream(std::move(f)) {
  if (!BuildTable()) {
    length = 0;
    records.Reset();
    ReportError(u"Invalid or unsupported PDB file");
  }
}

bool PalmDocStream::BuildTable() {
  if (!file) return false;
  Headers h;
  if (!ReadHeaders(*file, &h) || !KnownCompression(h)) return false;
  compressed = h.compression == 2;
  recordSize = h.recordSize;
  const uint32_t n = h.textRecords;
  if (n == 0) return true;
  // Some converters count fewer database records than they write: the text records are taken
  // from the list as it stands, and offsets that make no sense reject the file below.
  const bool followed = h.databaseRecords > n + 1;
  const uint32_t entries = n + (followed ? 1 : 0);

  std::vector<uint8_t> list(static_cast<size_t>(entries) * kRecordListEntrySize);
  file->Seek(kFirstTextEntryOffset);
  if (file->Read(list.data(), static_cast<uint32_t>(list.size())) < list.size()) return false;

  const uint64_t fileLength = file->Length();
  const uint64_t textEnd = followed ? Be32(&list[static_cast<size_t>(n) * kRecordListEntrySize]) : fileLength;
  const uint32_t storedLimit = compressed ? LargestPackedRecord(recordSize) : recordSize;

  SharedArray<Record> table(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t offset = Be32(&list[static_cast<size_t>(i) * kRecordListEntrySize]);
    uint64_t next = i + 1 < n ? Be32(&list[static_cast<size_t>(i + 1) * kRecordListEntrySize]) : textEnd;
    // Offsets that go backwards or past the end of the file are a broken table.
    if (next < offset || next > fileLength) return false;
    uint64_t stored = next - offset;
    if (stored > storedLimit) return false;
    table[i] = Record{0, 0, static_cast<uint32_t>(offset), static_cast<uint32_t>(stored)};
  }

  uint64_t total = 0;
  if (compressed) {
    std::vector<uint8_t> bytes(storedLimit);
    for (uint32_t i = 0; i < n; ++i) {
      Record& r = table[i];
      file->Seek(r.fileOffset);
      if (file->Read(bytes.data(), r.storedSize) < r.storedSize) return false;
      uint64_t size = DecompressedSize(bytes.data(), r.storedSize);
      if (size > recordSize) return false;
      r.textSize = static_cast<uint32_t>(size);
      r.textStart = static_cast<uint32_t>(total);
      total += size;
      if (total > 0xFFFFFFFFu) return false;
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      Record& r = table[i];
      r.textSize = r.storedSize;
      r.textStart = static_cast<uint32_t>(total);
      total += r.storedSize;
      if (total > 0xFFFFFFFFu) return false;
    }
  }

  records = std::move(table);
  stored_.resize(storedLimit);
  recordText_.resize(recordSize);
  length = static_cast<uint32_t>(total);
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

bool PalmDocStream::LoadRecord(uint32_t i) {
  if (loadedRecord_ == i) return true;
  loadedRecord_ = -1;
  const Record& r = records[i];
  file->Seek(r.fileOffset);
  if (compressed) {
    if (file->Read(stored_.data(), r.storedSize) < r.storedSize) return false;
    if (Decompress(stored_.data(), r.storedSize, recordText_.data(), recordSize) != r.textSize) return false;
  } else {
    if (file->Read(recordText_.data(), r.storedSize) < r.storedSize) return false;
  }
  loadedRecord_ = i;
  return true;
}

uint32_t PalmDocStream::ReadBlock(uint8_t* buffer) {
  if (position >= length) return 0;
  const Record* begin = records.begin();
  const Record* end = records.end();
  // The last record that starts at or before the position; records of no text share their
  // start with the next one, so this one always holds the position.
  const Record* found =
      std::upper_bound(begin, end, position, [](uint32_t p, const Record& r) { return p < r.textStart; }) - 1;
  const uint32_t blockStart = position;
  uint32_t remaining = BlockSize;
  uint8_t* out = buffer;
  for (uint32_t i = static_cast<uint32_t>(found - begin); remaining > 0 && i < records.Count(); ++i) {
    const Record& r = records[i];
    if (r.textSize == 0) continue;
    if (!LoadRecord(i)) {
      position = blockStart;
      return 0;
    }
    const uint32_t offset = position - r.textStart;
    const uint32_t count = std::min(remaining, r.textSize - offset);
    std::memcpy(out, recordText_.data() + offset, count);
    out += count;
    position += count;
    remaining -= count;
  }
  return BlockSize - remaining;
}

void PalmDocStream::Seek(uint32_t p) { position = p < length ? (p & BlockMask) : length; }

void PalmDocStream::Describe(std::u16string& text) {
  if (compressed && length != 0) {
    text = FormatText("PDB, packed (%.2f)", static_cast<double>(file->Length()) / length);
  } else {
    text = u"PDB, not packed";
  }
}

}  // namespace korvo
