#include "sources/utf16_stream.h"

#include <algorithm>
#include <cstring>

#include "sources/block_size.h"
#include "sources/buffered_stream.h"

namespace korvo {

namespace {

// The file is indexed in chunks of this many bytes; a seek decodes at most one chunk in vain.
constexpr uint32_t kChunkBytes = 16384;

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

Utf16Stream::Utf16Stream(BufferedStream& source, ByteOrder order) : source_(source), order_(order) {
  const uint32_t length = source_.Length();
  end_ = length > begin_ ? begin_ + ((length - begin_) & ~1u) : begin_;
  uint64_t total = 0;
  for (uint64_t next = begin_; next < end_; next += kChunkBytes) {
    const uint32_t chunk = static_cast<uint32_t>(next);
    const uint32_t chunkEnd = end_ - chunk > kChunkBytes ? chunk + kChunkBytes : end_;
    uint64_t bytes = 0;
    uint32_t at = chunk;
    while (at < chunkEnd) {
      uint32_t count;
      const uint8_t* p = UnitsAt(at, &count);
      count = std::min(count, (chunkEnd - at) / 2);
      if (count == 0) break;
      bytes += order_ == kBigEndian ? CountEncoded<true>(p, count) : CountEncoded<false>(p, count);
      at += 2 * count;
    }
    // Positions are 32-bit: text that would go beyond them is not delivered.
    if (total + bytes > 0xFFFFFFFFu) {
      end_ = chunk;
      break;
    }
    chunkStarts_.push_back(static_cast<uint32_t>(total));
    total += bytes;
    if (at < chunkEnd) {  // the file ended early
      end_ = at;
      break;
    }
  }
  length_ = static_cast<uint32_t>(total);
  at_ = begin_;
}

const uint8_t* Utf16Stream::UnitsAt(uint32_t at, uint32_t* count) {
  *count = 0;
  if (at >= end_) return nullptr;
  source_.Seek(at);
  if (!source_.Fill()) return nullptr;
  *count = std::min(source_.Available(), end_ - at) / 2;
  return source_.Current();
}

uint32_t Utf16Stream::ReadBlock(uint8_t* buffer) {
  uint32_t filled = 0;
  while (carryAt_ < carryLength_ && filled < BlockSize) buffer[filled++] = carry_[carryAt_++];
  while (filled < BlockSize && at_ < end_) {
    uint32_t count;
    const uint8_t* p = UnitsAt(at_, &count);
    if (count == 0) break;
    uint32_t i = 0;
    while (i < count && BlockSize - filled >= 3) {
      // As many units as fit whatever they are.
      const uint32_t n = std::min(count - i, (BlockSize - filled) / 3);
      filled += order_ == kBigEndian ? EncodeInRoom<true>(p + 2 * i, n, buffer + filled)
                                     : EncodeInRoom<false>(p + 2 * i, n, buffer + filled);
      i += n;
    }
    // A unit whose bytes do not all fit ends the block; the rest of it begins the next one.
    for (; i < count && filled < BlockSize; ++i) {
      uint8_t bytes[3];
      const uint32_t n = EncodeUnit(LoadUnit(p + 2 * i, order_ == kBigEndian), bytes);
      const uint32_t fit = std::min(n, BlockSize - filled);
      std::memcpy(buffer + filled, bytes, fit);
      filled += fit;
      if (fit < n) {
        std::memcpy(carry_, bytes, n);
        carryAt_ = fit;
        carryLength_ = n;
        ++i;
        break;
      }
    }
    at_ += 2 * i;
  }
  position_ += filled;
  return filled;
}

void Utf16Stream::Seek(uint32_t position) {
  const uint32_t target = std::min(position & BlockMask, length_);
  if (target == position_) return;
  // Decode from the start of the chunk that holds the target, counting only.
  const auto after = std::upper_bound(chunkStarts_.begin(), chunkStarts_.end(), target);
  const size_t chunk = after == chunkStarts_.begin() ? 0 : static_cast<size_t>(after - chunkStarts_.begin() - 1);
  position_ = chunkStarts_.empty() ? 0 : chunkStarts_[chunk];
  at_ = begin_ + static_cast<uint32_t>(chunk) * kChunkBytes;
  carryAt_ = carryLength_ = 0;
  while (position_ < target) {
    uint32_t count;
    const uint8_t* p = UnitsAt(at_, &count);
    if (count == 0) break;
    uint32_t i = 0;
    for (; i < count && position_ < target; ++i) {
      const uint32_t unit = LoadUnit(p + 2 * i, order_ == kBigEndian);
      const uint32_t n = EncodedLength(unit);
      if (target - position_ < n) {
        // The target falls inside this unit's bytes: they are delivered from there.
        carryLength_ = EncodeUnit(unit, carry_);
        carryAt_ = target - position_;
        position_ = target;
        ++i;
        break;
      }
      position_ += n;
    }
    at_ += 2 * i;
  }
}

void Utf16Stream::Describe(std::u16string& text) {
  text = order_ == kBigEndian ? u"UTF-16 BE" : u"UTF-16 LE";
}

}  // namespace korvo
