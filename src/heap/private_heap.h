#pragma once
// A document's own heap: its tables are carved from large blocks and never freed one by
// one; destroying the heap returns all of it at once.
#include <cstddef>
#include <cstdint>

namespace korvo {

class PrivateHeap {
 public:
  explicit PrivateHeap(size_t initialSize = 4u << 20);
  ~PrivateHeap();
  PrivateHeap(const PrivateHeap&) = delete;
  PrivateHeap& operator=(const PrivateHeap&) = delete;

  // All three throw std::bad_alloc when memory runs out; the heap is then unchanged.
  void* Allocate(size_t bytes);
  void* AllocateZeroed(size_t bytes);
  void* Reallocate(void* block, size_t bytes);  // keeps the contents; null block allocates
  // Makes a block smaller without moving it; false when it cannot.
  bool ShrinkInPlace(void* block, size_t bytes);
  void Free(void* block);  // memory returns to the heap only when the block was the last one carved

  size_t BytesReserved() const { return reserved_; }

 private:
  struct Arena;
  struct Header;
  static Header* HeaderOf(void* block);
  bool IsLastInArena(Header* header) const;
  void* AllocateLarge(size_t bytes);

  Arena* arena_ = nullptr;       // the arena being carved, newest first in a list
  Header* largeBlocks_ = nullptr;  // blocks too big for an arena, each its own allocation
  size_t nextArenaSize_;
  size_t reserved_ = 0;
};

}  // namespace korvo
