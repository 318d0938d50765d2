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
  last_ = nullptr;
  reserved_ = nullptr;
  nextSize_ = kFirstChunk;
  allocated_ = 0;
}

uint8_t* ChunkedBytes::ReserveInNewChunk(uint32_t bytes) {
  // A record larger than a chunk gets one of its own size.
  const uint32_t capacity = bytes > nextSize_ ? bytes : nextSize_;
  auto* data = static_cast<uint8_t*>(heap_->Allocate(capacity));
  try {
    last_ = &chunks_.Append(Chunk{data, 0, capacity});
  } catch (...) {
    heap_->Free(data);
    throw;
  }
  allocated_ += capacity;
  if (nextSize_ < kLargestChunk) nextSize_ *= 2;
  return reserved_ = data;
}

void ChunkedBytes::NextChunk(Cursor* cursor) const {
  for (;;) {
    const Chunk& c = chunks_[cursor->chunk];
    cursor->end = c.data + c.used;
    // Records written since the cursor last looked go on in the same chunk.
    if (cursor->at != cursor->end || cursor->chunk + 1 >= chunks_.Count()) return;
    ++cursor->chunk;
    cursor->at = chunks_[cursor->chunk].data;
  }
}

}  // namespace korvo
