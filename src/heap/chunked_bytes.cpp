#include "heap/chunked_bytes.h"

namespace korvo {

namespace {
// Chunks start small, for the many small books, and grow to this.
constexpr uint32_t kFirstChunk = 4096;
constexpr uint32_t kLargestChunk = 65536;
}  // namespace

void ChunkedBytes::Init(PrivateHeap* heap) {
  heap_ = heap;
  chunks_.Init(heap);
  reserved_ = nullptr;
  nextSize_ = kFirstChunk;
  allocated_ = 0;
}

uint8_t* ChunkedBytes::Reserve(uint32_t bytes) {
  if (chunks_.Count() > 0) {
    Chunk& last = chunks_[chunks_.Count() - 1];
    if (last.capacity - last.used >= bytes) return reserved_ = last.data + last.used;
  }
  // A record larger than a chunk gets one of its own size.
  const uint32_t capacity = bytes > nextSize_ ? bytes : nextSize_;
  auto* data = static_cast<uint8_t*>(heap_->Allocate(capacity));
  try {
    chunks_.Append(Chunk{data, 0, capacity});
  } catch (...) {
    heap_->Free(data);
    throw;
  }
  allocated_ += capacity;
  if (nextSize_ < kLargestChunk) nextSize_ *= 2;
  return reserved_ = data;
}

}  // namespace korvo
