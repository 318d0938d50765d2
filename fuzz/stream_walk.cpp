/*
 * Reads a whole stream block by block, then seeks to five offsets and reads once at each, aborting
 * on counts that exceed the block size or the stated length.
 */
#include "stream_walk.h"

#include <string>
#include <vector>

#include "fuzz_target.h"

namespace korvo::fuzz {

void WalkStream(ByteStream& stream, const char* target) {
  const uint32_t blockSize = stream.BlockSize();
  std::vector<uint8_t> block(blockSize);
  const uint32_t length = stream.Length();
  uint64_t delivered = 0;
  stream.Seek(0);
  for (;;) {
    const uint32_t n = stream.ReadBlock(block.data());
    KORVO_CHECK(target, n <= blockSize);
    delivered += n;
    // A short block or the full length ends the loop, so a stream ending on a block boundary needs
    // no extra read.
    if (n < blockSize || delivered >= length) break;
  }
  KORVO_CHECK(target, delivered <= length);
  for (uint32_t at : {length / 2, 0u, length - length / 3, length, length > 0 ? length - 1 : 0u}) {
    stream.Seek(at);
    const uint32_t n = stream.ReadBlock(block.data());
    KORVO_CHECK(target, n == 0 || (at & stream.BlockMask()) + n <= length);
  }
  std::u16string text;
  stream.Describe(text);
}

}  // namespace korvo::fuzz
