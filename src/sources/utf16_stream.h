#pragma once
// UTF-16 text (a file saved as "Unicode") delivered as 8-bit text, so that the plain-text
// document scans and decodes it as it does UTF-8. Every UTF-16 unit becomes one to three
// bytes on its own (a surrogate too, so a pair comes back as the same two units), and line
// ends, spaces and tabs stay the single bytes the scanner looks for.
//
// The decoded length is learnt once at open, in one pass that only counts, and the stream
// remembers where every chunk of the file begins in the decoded bytes: a block read then
// decodes from the start of its chunk at most, and nothing decoded is kept.
#include <cstdint>
#include <string>
#include <vector>

#include "sources/byte_stream.h"

namespace korvo {

class BufferedStream;

class Utf16Stream : public ByteStream {
 public:
  enum ByteOrder { kNotUtf16, kLittleEndian, kBigEndian };

  // The byte order the byte-order mark at the start of the bytes announces.
  static ByteOrder OrderOf(const uint8_t* bytes, uint32_t n);
  // The bytes the stream delivers for these UTF-16 bytes (no byte-order mark); `out` has room
  // for three bytes per unit. Returns the number written.
  static uint32_t Encode(const uint8_t* bytes, uint32_t n, ByteOrder order, uint8_t* out);

  // The text of `source` after its two-byte mark, in `order`; the source outlives the stream
  // and is read through its own seeks.
  Utf16Stream(BufferedStream& source, ByteOrder order);

  uint32_t Length() override { return length_; }
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;
  void Describe(std::u16string& text) override;

 private:
  // The units at `at` (a unit boundary) that the source holds in its current block, up to `end_`.
  const uint8_t* UnitsAt(uint32_t at, uint32_t* count);

  BufferedStream& source_;
  ByteOrder order_;
  uint32_t begin_ = 2;  // the first unit, after the mark
  uint32_t end_ = 2;    // after the last whole unit
  uint32_t length_ = 0;
  std::vector<uint32_t> chunkStarts_;  // the decoded position of every chunk of the file

  // Where reading goes on: the decoded position, the file position of the next unit, and the
  // bytes of a unit that the last block had no room for.
  uint32_t position_ = 0;
  uint32_t at_ = 2;
  uint8_t carry_[3] = {};
  uint32_t carryAt_ = 0;
  uint32_t carryLength_ = 0;
};

}  // namespace korvo
