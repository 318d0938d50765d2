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
#include "platform/shared_array.h"
#include "sources/byte_stream.h"

namespace korvo {

class TcrStream : public FileStream {
 public:
  struct Chunk {
    uint32_t storedLength;  // packed bytes in the chunk: 4096, except perhaps the last
    uint32_t fileOffset;
    uint32_t expandedLength;
    uint32_t expandedStart;
  };

  static constexpr uint32_t kChunkSize = 4096;

  // True if the file begins with "!!8-Bit!!"; the file is left at its start.
  static bool IsTcr(File& file);

  // Reads the dictionary and the chunk table; a damaged file is reported once and leaves
  // the stream empty.
  explicit TcrStream(std::unique_ptr<File> file);

  uint32_t Length() override { return length; }
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;
  void Describe(std::u16string& text) override;

 private:
  bool Build();
  bool LoadChunk(uint32_t i);

  SharedArray<uint8_t> dictionary[256];  // entry k: its length L, then its L bytes
  SharedArray<Chunk> chunks;
  uint32_t length = 0;
  uint32_t position = 0;

  // The entries again, each padded to 256 bytes, so that expansion may copy a fixed
  // 16 bytes for the short entries that make up most texts.
  std::vector<uint8_t> entries_;
  uint8_t entryLength_[256] = {};
  std::vector<uint8_t> chunkBytes_;  // the packed bytes of chunk loadedChunk_
  int64_t loadedChunk_ = -1;
};

}  // namespace korvo
