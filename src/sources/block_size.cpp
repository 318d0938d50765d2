/*
 * Keeps the block size and its mask in step: 16384 pairs with 0xFFFFC000.
 */
#include "sources/block_size.h"

#include "platform/parameters.h"

namespace korvo {

uint32_t BlockSize = 16384;
uint32_t BlockMask = 0u - 16384u;

void InitBlockSize(uint32_t fileBufSize) {
  BlockSize = NormaliseFileBufSize(fileBufSize);
  BlockMask = 0u - BlockSize;
}

}  // namespace korvo
