#include "sources/utf16_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvo {

namespace {

// The file is indexed in chunks of this many bytes, the smallest block any stream reads, so
// that a chunk never spans two blocks of the file; a seek decodes at most one chunk in vain.
constexpr uint32_t kChunkBytes = 8192;
constexpr uint32_t kFirstUnit = 2;  // after the byte-order mark

inline uint32_t EncodedLength(uint32_t unit) { return 1 + (unit >= 0x80) + (unit >= 0x800); }

inline uint32_t EncodeUnit(uint32_t unit, uint8_t* out) {
  if (unit < 0x80) {
    out[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | unit >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<uint8_t>(0xE0 | unit >> 12);
  out[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  return 3;
}

// The same without branches, for a buffer with room for three bytes: letters and the spaces
// between them alternate in length too often for a branch to guess them.
inline uint32_t EncodeUnitInRoom(uint32_t unit, uint8_t* out) {
  const uint32_t n = EncodedLength(unit);
  const uint32_t low = 0x80 | (unit & 0x3F);
  const uint32_t middle = 0x80 | ((unit >> 6) & 0x3F);
  out[0] = static_cast<uint8_t>(n == 1 ? unit : n == 2 ? 0xC0 | unit >> 6 : 0xE0 | unit >> 12);
  out[1] = static_cast<uint8_t>(n == 2 ? low : middle);
  out[2] = static_cast<uint8_t>(low);
  return n;
}

inline uint32_t LoadUnit(const uint8_t* p, bool big) {
  uint16_t unit;
  std::memcpy(&unit, p, 2);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return big ? unit : __builtin_bswap16(unit);
#else
  return big ? __builtin_bswap16(unit) : unit;
#endif
}

template <bool kBig>
uint32_t CountEncoded(const uint8_t* p, uint32_t units) {
  uint32_t n = units;
  for (uint32_t i = 0; i < units; ++i) {
    const uint32_t unit = LoadUnit(p + 2 * i, kBig);
    n += (unit >= 0x80) + (unit >= 0x800);
  }
  return n;
}

template <bool kBig>
uint32_t EncodeInRoom(const uint8_t* p, uint32_t units, uint8_t* out) {
  uint32_t written = 0;
  for (uint32_t i = 0; i < units; ++i) written += EncodeUnitInRoom(LoadUnit(p + 2 * i, kBig), out + written);
  return written;
}

}  // namespace

Utf16Stream::ByteOrder Utf16Stream::OrderOf(const uint8_t* bytes, uint32_t n) {
  if (n < 2) return kNotUtf16;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return kLittleEndian;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return kBigEndian;
  return kNotUtf16;
}

uint32_t Utf16Stream::Encode(const uint8_t* bytes, uint32_t n, ByteOrder order, uint8_t* out) {
  uint32_t written = 0;
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    written += EncodeUnit(LoadUnit(bytes + i, order == kBigEndian), out + written);
  }
  return written;
}

Utf16Stream::Utf16Stream(BufferedStream& source, ByteOrder order) : PackedStream(source), order_(order) {
  const uint32_t length = source.Length();
  const uint32_t end = length > kFirstUnit ? kFirstUnit + ((length - kFirstUnit) & ~1u) : kFirstUnit;
  std::vector<Chunk> chunks;
  uint64_t total = 0;
  for (uint32_t at = kFirstUnit; at < end;) {
    const uint32_t next = (at / kChunkBytes + 1) * kChunkBytes;
    const uint32_t stored = std::min(next, end) - at;
    const uint8_t* p = SourceBytes(at, stored);
    if (!p) break;  // the file ended early
    const uint32_t bytes =
        order_ == kBigEndian ? CountEncoded<true>(p, stored / 2) : CountEncoded<false>(p, stored / 2);
    // Positions are 32-bit: text that would go beyond them is refused, not cut short.
    if (total + bytes > kLongestStream) throw StreamTooLong();
    chunks.push_back(Chunk{at, stored, static_cast<uint32_t>(total), bytes});
    total += bytes;
    at += stored;
  }
  SetChunks(SharedArray<Chunk>(chunks.data(), static_cast<uint32_t>(chunks.size())), static_cast<uint32_t>(total));
}

bool Utf16Stream::Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) {
  const Chunk& c = Chunks()[i];
  const uint8_t* p = SourceBytes(c.fileOffset, c.storedSize);
  if (!p) return false;
  const bool big = order_ == kBigEndian;
  const uint32_t units = c.storedSize / 2;
  uint32_t u = 0;
  uint32_t at = 0;  // the decoded offset of unit u in the chunk
  if (resumeChunk_ == i && resumeAt_ <= skip) {
    u = resumeUnit_;
    at = resumeAt_;
  }
  for (; u < units; ++u) {
    const uint32_t n = EncodedLength(LoadUnit(p + 2 * u, big));
    if (at + n > skip) break;
    at += n;
  }
  uint32_t filled = 0;
  // A unit whose bytes the last block had no room for: the rest of them begin this one.
  if (at < skip && u < units) {
    uint8_t bytes[3];
    const uint32_t n = EncodeUnit(LoadUnit(p + 2 * u, big), bytes);
    filled = std::min(n - (skip - at), count);
    std::memcpy(out, bytes + (skip - at), filled);
    if (skip - at + filled == n) {
      at += n;
      ++u;
    }
  }
  while (u < units && count - filled >= 3) {
    // As many units as fit whatever they are.
    const uint32_t n = std::min(units - u, (count - filled) / 3);
    const uint32_t written = big ? EncodeInRoom<true>(p + 2 * u, n, out + filled)
                                 : EncodeInRoom<false>(p + 2 * u, n, out + filled);
    filled += written;
    at += written;
    u += n;
  }
  // The last units one by one; one whose bytes do not all fit ends the block.
  while (u < units && filled < count) {
    uint8_t bytes[3];
    const uint32_t n = EncodeUnit(LoadUnit(p + 2 * u, big), bytes);
    const uint32_t fit = std::min(n, count - filled);
    std::memcpy(out + filled, bytes, fit);
    filled += fit;
    if (fit < n) break;
    at += n;
    ++u;
  }
  resumeChunk_ = i;
  resumeUnit_ = u;
  resumeAt_ = at;
  return true;
}

void Utf16Stream::Describe(std::u16string& text) {
  text = order_ == kBigEndian ? u"UTF-16 BE" : u"UTF-16 LE";
}

}  // namespace korvo
