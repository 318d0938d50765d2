/*
 * Hands out runs of UTF-16 units from the current block and starts a new block when a request does
 * not fit, without moving the strings already stored.
 */
#include "heap/string_pool.h"

#include <cstring>

namespace korvo {

void StringPool::Init(PrivateHeap* heap, uint32_t minBlock, bool ownsMemory) {
  heap_ = heap;
  minBlock_ = minBlock;
  ownsMemory_ = ownsMemory;
  blocks_ = nullptr;
  blockSlots_ = 0;
  currentBlock_ = -1;
}

char16_t* StringPool::Allocate(uint32_t n) {
  if (currentBlock_ >= 0) {
    Block& b = blocks_[currentBlock_];
    if (b.capacity - b.used >= n) {
      char16_t* p = b.data + b.used;
      b.used += n;
      return p;
    }
    // Give the unused tail back when it is worth it; the strings in the block stay put.
    if (b.used + 256 < b.capacity && heap_->ShrinkInPlace(b.data, b.used * sizeof(char16_t))) {
      b.capacity = b.used;
    }
  }
  // On the first call currentBlock_ is -1, so 0 >= 0 allocates the first 64 slots.
  if (static_cast<uint32_t>(currentBlock_ + 1) >= blockSlots_) {
    blocks_ = static_cast<Block*>(heap_->Reallocate(blocks_, (blockSlots_ + 64) * sizeof(Block)));
    blockSlots_ += 64;
  }
  uint32_t capacity = n > minBlock_ ? n : minBlock_;
  auto* data = static_cast<char16_t*>(heap_->Allocate(capacity * sizeof(char16_t)));
  ++currentBlock_;
  blocks_[currentBlock_] = Block{data, n, capacity};
  return data;
}

const char16_t* StringPool::Store(const char16_t* text, uint32_t length) {
  char16_t* p = Allocate(length + 1);
  if (length) std::memcpy(p, text, length * sizeof(char16_t));
  p[length] = 0;
  return p;
}

// Frees whatever the ownership flag says; the pool can then be filled again without another Init.
void StringPool::FreeAll() {
  for (int32_t i = 0; i <= currentBlock_; ++i) heap_->Free(blocks_[i].data);
  if (blockSlots_) heap_->Free(blocks_);
  blocks_ = nullptr;
  blockSlots_ = 0;
  currentBlock_ = -1;
}

void StringPool::Release() {
  if (ownsMemory_ && heap_) FreeAll();
}

}  // namespace korvo
