#pragma once
// TCR texts: after the signature "!!8-Bit!!" a table of 256 byte strings, then the packed
// text, in which every byte stands for one of those strings. The packed text is cut into
// 4096-byte chunks whose unpacked lengths are learnt once at open, so a block read unpacks
// only the chunks that it overlaps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "sources/packed_stream.h"

namespace korvo {

class TcrStream : public PackedStream {
 public:
  static constexpr uint32_t kChunkSize = 4096;

  // True if the file begins with "!!8-Bit!!"; the file is left at its start.
  static bool IsTcr(File& file);

  // Reads the dictionary and the chunk table from the file `source` holds; a damaged file
  // leaves the stream empty, with "Invalid or unsupported TCR file" as its message.
  explicit TcrStream(std::unique_ptr<ByteStream> source);

  void Describe(std::u16string& text) override;

 private:
  bool Build();
  bool Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) override;

  // The entries, each padded to 256 bytes, so that expansion may copy a fixed 16 bytes for
  // the short entries that make up most texts.
  std::vector<uint8_t> entries_;
  uint8_t entryLength_[256] = {};
};

}  // namespace korvo
