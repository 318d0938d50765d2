#pragma once
// UTF-16 text (a file saved as "Unicode") delivered as 8-bit text, so that the plain-text
// document scans and decodes it as it does UTF-8. Every UTF-16 unit becomes one to three
// bytes on its own (a surrogate too, so a pair comes back as the same two units), and line
// ends, spaces and tabs stay the single bytes the scanner looks for.
//
// The decoded length is learnt once at open, in one pass that only counts, chunk by chunk of
// the file: a block read then decodes from the start of its chunk at most, and nothing
// decoded is kept.
#include <cstdint>
#include <string>

#include "sources/packed_stream.h"

namespace korvo {

class Utf16Stream : public PackedStream {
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

  void Describe(std::u16string& text) override;

 private:
  bool Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) override;

  ByteOrder order_;
  // Where the last unpack stopped, so that the next block of a chunk goes on from there
  // instead of counting from the chunk's start: the unit, and the decoded offset it begins at.
  int64_t resumeChunk_ = -1;
  uint32_t resumeUnit_ = 0;
  uint32_t resumeAt_ = 0;
};

}  // namespace korvo
