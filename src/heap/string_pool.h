#pragma once
// Append-only storage for UTF-16 strings in blocks of at least `minBlock` units.
#include <cstdint>

#include "heap/private_heap.h"

namespace korvo {

class StringPool {
 public:
  StringPool() = default;
  ~StringPool() { Release(); }
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  void Init(PrivateHeap* heap, uint32_t minBlock, bool ownsMemory);
  char16_t* Allocate(uint32_t n);
  // Copies a string with its terminator.
  const char16_t* Store(const char16_t* text, uint32_t length);
  void FreeAll();
  void Release();

 private:
  struct Block {
    char16_t* data;
    uint32_t used;
    uint32_t capacity;
  };

  PrivateHeap* heap_ = nullptr;
  bool ownsMemory_ = false;
  uint32_t minBlock_ = 4096;
  Block* blocks_ = nullptr;
  uint32_t blockSlots_ = 0;
  int32_t currentBlock_ = -1;
};

}  // namespace korvo
