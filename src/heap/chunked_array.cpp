/*
 * Grows an array by adding fixed-size chunks behind a table of chunk pointers, so that only the
 * table is ever reallocated; Init must run before the first append.
 */
#include "heap/chunked_array.h"

#include <cstring>

namespace korvo {

namespace {
constexpr uint32_t kSlotStep = 16;
}

void ChunkedArray::Init(size_t elementSize, PrivateHeap* heap, bool ownsMemory) {
  heap_ = heap;
  elementSize_ = elementSize;
  ownsMemory_ = ownsMemory;
  chunks_ = static_cast<void**>(heap_->AllocateZeroed(kSlotStep * sizeof(void*)));
  chunkSlots_ = kSlotStep;
  chunks_[0] = heap_->Allocate(kChunkRecords * elementSize_);
  lastChunk_ = 0;
  usedInLast_ = 0;
}

void* ChunkedArray::AppendInNextChunk() {
  uint32_t next = lastChunk_ + 1;
  if (next >= chunkSlots_) {
    // Grow the slot array first, so that a failure leaves the array as it was.
    auto* grown = static_cast<void**>(heap_->Reallocate(chunks_, (chunkSlots_ + kSlotStep) * sizeof(void*)));
    // Reallocate does not clear the new slots, and Release passes every slot to Free, so unused
    // ones must be null.
    std::memset(grown + chunkSlots_, 0, kSlotStep * sizeof(void*));
    chunks_ = grown;
    chunkSlots_ += kSlotStep;
  }
  if (!chunks_[next]) chunks_[next] = heap_->Allocate(kChunkRecords * elementSize_);
  // Set only once the chunk exists, so a failed allocation leaves Count() unchanged. The 1025th
  // record gives lastChunk_ 1 and usedInLast_ 1, hence 1 * 1024 + 1.
  lastChunk_ = next;
  usedInLast_ = 1;
  return chunks_[next];
}

void ChunkedArray::Release() {
  if (ownsMemory_ && chunks_) {
    for (uint32_t i = 0; i < chunkSlots_; ++i) heap_->Free(chunks_[i]);
    heap_->Free(chunks_);
  }
  chunks_ = nullptr;
  chunkSlots_ = 0;
  lastChunk_ = usedInLast_ = 0;
}

}  // namespace korvo
