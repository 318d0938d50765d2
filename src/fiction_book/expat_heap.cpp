#include "fiction_book/expat_heap.h"

#include "heap/private_heap.h"

namespace korvo {

namespace {

thread_local PrivateHeap* tExpatHeap = nullptr;

struct alignas(16) ExpatBlock {
  PrivateHeap* heap;
};

void* ExpatMalloc(size_t n) {
  PrivateHeap* heap = tExpatHeap;
  if (!heap) return nullptr;
  try {
    auto* block = static_cast<ExpatBlock*>(heap->Allocate(sizeof(ExpatBlock) + n));
    block->heap = heap;
    return block + 1;
  } catch (...) {
    return nullptr;
  }
}

void* ExpatRealloc(void* p, size_t n) {
  if (!p) return ExpatMalloc(n);
  ExpatBlock* block = static_cast<ExpatBlock*>(p) - 1;
  try {
    return static_cast<ExpatBlock*>(block->heap->Reallocate(block, sizeof(ExpatBlock) + n)) + 1;
  } catch (...) {
    return nullptr;
  }
}

void ExpatFree(void* p) {
  if (!p) return;
  ExpatBlock* block = static_cast<ExpatBlock*>(p) - 1;
  block->heap->Free(block);
}

const XML_Memory_Handling_Suite kSuite = {ExpatMalloc, ExpatRealloc, ExpatFree};

}  // namespace

ExpatHeapScope::ExpatHeapScope(PrivateHeap* heap) : previous_(tExpatHeap) { tExpatHeap = heap; }
ExpatHeapScope::~ExpatHeapScope() { tExpatHeap = previous_; }
const XML_Memory_Handling_Suite* ExpatHeapScope::Suite() { return &kSuite; }

}  // namespace korvo
