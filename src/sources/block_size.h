#pragma once
// The block grid every stream reads on: a power of two from 8192 to 1048576, fixed once
// at start-up from "FileBufSize" before the first stream is made.
#include <cstdint>

namespace korvo {

extern uint32_t BlockSize;  // default 16384
extern uint32_t BlockMask;  // -BlockSize: position & BlockMask is the start of its block

void InitBlockSize(uint32_t fileBufSize);

}  // namespace korvo
