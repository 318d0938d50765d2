#pragma once
// An append-only array of fixed-size records in chunks of 1024, taken from a private heap.
// Records never move, so other tables may point into it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "heap/private_heap.h"

namespace korvo {

class ChunkedArray {
 public:
  static constexpr uint32_t kChunkRecords = 1024;

  ChunkedArray() = default;
  ~ChunkedArray() { Release(); }
  ChunkedArray(const ChunkedArray&) = delete;
  ChunkedArray& operator=(const ChunkedArray&) = delete;

  void Init(size_t elementSize, PrivateHeap* heap, bool ownsMemory);
  void* Append() {
    if (usedInLast_ < kChunkRecords) {
      return static_cast<unsigned char*>(chunks_[lastChunk_]) + usedInLast_++ * elementSize_;
    }
    return AppendInNextChunk();
  }
  void* At(uint32_t i) const {
    return static_cast<unsigned char*>(chunks_[i / kChunkRecords]) + (i % kChunkRecords) * elementSize_;
  }
  uint32_t Count() const { return lastChunk_ * kChunkRecords + usedInLast_; }
  // Frees the chunks when the array owns its memory; otherwise they go with the heap.
  void Release();

 private:
  void* AppendInNextChunk();

  PrivateHeap* heap_ = nullptr;
  size_t elementSize_ = 0;
  bool ownsMemory_ = false;
  void** chunks_ = nullptr;
  uint32_t chunkSlots_ = 0;
  uint32_t lastChunk_ = 0;
  uint32_t usedInLast_ = 0;
};

// The same, typed.
template <typename T>
class RecordTable {
 public:
  void Init(PrivateHeap* heap, bool ownsMemory = false) { array_.Init(sizeof(T), heap, ownsMemory); }
  T& Append(const T& value) { return *new (array_.Append()) T(value); }
  T& operator[](uint32_t i) const { return *static_cast<T*>(array_.At(i)); }
  uint32_t Count() const { return array_.Count(); }

 private:
  ChunkedArray array_;
};

}  // namespace korvo
