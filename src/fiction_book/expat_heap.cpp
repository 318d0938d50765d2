/*
 * Gives expat malloc, realloc and free functions that allocate from the heap named for the calling
 * thread and charge their bytes to one count shared by all threads. A header before each block
 * keeps its heap and size, so realloc and free need only the pointer. Scopes restore the heap they
 * found, so nested ones must end in reverse order.
 */
#include "fiction_book/expat_heap.h"

#include <atomic>

#include "heap/private_heap.h"

namespace korvo {

namespace {

thread_local PrivateHeap* tExpatHeap = nullptr;
// Room for the whole-book buffer of the largest book given at once (rounded up to a power of
// two by expat) and the tables beside it.
size_t gBudget = size_t(96) << 20;
std::atomic<size_t> gHeld{0};

struct alignas(16) ExpatBlock {
  PrivateHeap* heap;
  size_t size;
};

bool Take(size_t n) {
  size_t held = gHeld.load(std::memory_order_relaxed);
  do {
    // Subtracting avoids overflow in held + n: with a budget of 100 and 90 held, 10 more pass and
    // 11 fail.
    if (n > gBudget || held > gBudget - n) return false;
  } while (!gHeld.compare_exchange_weak(held, held + n, std::memory_order_relaxed));
  return true;
}

void GiveBack(size_t n) { gHeld.fetch_sub(n, std::memory_order_relaxed); }

void* ExpatMalloc(size_t n) {
  PrivateHeap* heap = tExpatHeap;
  if (!heap || !Take(n)) return nullptr;
  try {
    auto* block = static_cast<ExpatBlock*>(heap->Allocate(sizeof(ExpatBlock) + n));
    block->heap = heap;
    block->size = n;
    return block + 1;
  } catch (...) {
    // No exception may unwind through expat's C frames, so failure becomes null.
    GiveBack(n);
    return nullptr;
  }
}

void* ExpatRealloc(void* p, size_t n) {
  if (!p) return ExpatMalloc(n);
  ExpatBlock* block = static_cast<ExpatBlock*>(p) - 1;
  const size_t old = block->size;
  // Growth is charged before the move and shrinkage credited after it, so a failure has only the
  // extra charge to undo.
  if (n > old && !Take(n - old)) return nullptr;
  try {
    auto* moved = static_cast<ExpatBlock*>(block->heap->Reallocate(block, sizeof(ExpatBlock) + n));
    moved->size = n;
    if (n < old) GiveBack(old - n);
    return moved + 1;
  } catch (...) {
    if (n > old) GiveBack(n - old);
    return nullptr;
  }
}

void ExpatFree(void* p) {
  if (!p) return;
  ExpatBlock* block = static_cast<ExpatBlock*>(p) - 1;
  GiveBack(block->size);
  block->heap->Free(block);
}

const XML_Memory_Handling_Suite kSuite = {ExpatMalloc, ExpatRealloc, ExpatFree};

}  // namespace

ExpatHeapScope::ExpatHeapScope(PrivateHeap* heap) : previous_(tExpatHeap) { tExpatHeap = heap; }
ExpatHeapScope::~ExpatHeapScope() { tExpatHeap = previous_; }
const XML_Memory_Handling_Suite* ExpatHeapScope::Suite() { return &kSuite; }
size_t& ExpatHeapScope::Budget() { return gBudget; }

}  // namespace korvo
