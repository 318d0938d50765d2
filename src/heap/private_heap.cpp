/*
 * Carves small blocks one after another from arenas of growing size and gives big ones a malloc of
 * their own. A header before each block records its size and kind, and Reallocate, ShrinkInPlace
 * and Free all work from it. Only the newest arena is carved, and only the block at its end can
 * grow in place or hand space back to it; other arena space waits for the destructor.
 */
#include "heap/private_heap.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace korvo {

namespace {
constexpr size_t kAlign = 16;
constexpr size_t kMaxArena = 64u << 20;
size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// Big tables and buffers are written page after page (a long text's paragraph table, a whole
// book handed to expat): in 2 MiB pages the system takes one fault where it took 512. Only big
// arenas and blocks ask for them; small heaps (most books) take no more memory than they touch.
constexpr size_t kLargePageArena = 16u << 20;
constexpr size_t kLargePageBlock = 8u << 20;
void PreferLargePages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kPage = uintptr_t(2) << 20;
  // Only whole 2 MiB pages inside the block are advised, so the start is rounded up and the end
  // down: a block from 3 to 11 MiB gets the advice for 4 to 10 MiB. The result is ignored because
  // this is only a hint.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
}  // namespace

struct PrivateHeap::Arena {
  Arena* next;
  size_t size;
  size_t used;
  alignas(kAlign) unsigned char data[1];
};

// Every block starts after a header that knows its size; large blocks are also linked.
struct alignas(kAlign) PrivateHeap::Header {
  size_t size;   // bytes usable by the caller
  Header* prev;  // large blocks only
  Header* next;
  uint32_t large;
};

PrivateHeap::PrivateHeap(size_t initialSize) : nextArenaSize_(initialSize < 65536 ? 65536 : initialSize) {}

PrivateHeap::~PrivateHeap() {
  while (arena_) {
    Arena* next = arena_->next;
    std::free(arena_);
    arena_ = next;
  }
  while (largeBlocks_) {
    Header* next = largeBlocks_->next;
    std::free(largeBlocks_);
    largeBlocks_ = next;
  }
}

PrivateHeap::Header* PrivateHeap::HeaderOf(void* block) {
  return reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - sizeof(Header));
}

// The last block of an older arena does not count, since only the newest arena's `used` is ever
// moved.
bool PrivateHeap::IsLastInArena(Header* header) const {
  if (!arena_ || header->large) return false;
  auto* end = reinterpret_cast<unsigned char*>(header) + sizeof(Header) + RoundUp(header->size);
  return end == arena_->data + arena_->used;
}

void* PrivateHeap::AllocateLarge(size_t bytes) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
  if (!h) throw std::bad_alloc();
  if (bytes >= kLargePageBlock) PreferLargePages(h, sizeof(Header) + bytes);
  h->size = bytes;
  h->large = 1;
  h->prev = nullptr;
  h->next = largeBlocks_;
  if (largeBlocks_) largeBlocks_->prev = h;
  largeBlocks_ = h;
  reserved_ += bytes;
  return h + 1;
}

void* PrivateHeap::Allocate(size_t bytes) {
  // Keeps the size sums below from wrapping around on a huge request.
  if (bytes > (size_t(1) << 40)) throw std::bad_alloc();
  size_t need = sizeof(Header) + RoundUp(bytes);
  // The limit follows the next arena, not the current one: while that is 4 MiB, a need above 1
  // MiB, header included, gets its own malloc. Whatever passes is therefore sure to fit a fresh
  // arena.
  if (need > nextArenaSize_ / 4) return AllocateLarge(bytes);
  if (!arena_ || arena_->size - arena_->used < need) {
    size_t size = nextArenaSize_;
    auto* a = static_cast<Arena*>(std::malloc(offsetof(Arena, data) + size));
    if (!a) throw std::bad_alloc();
    if (size >= kLargePageArena) PreferLargePages(a, offsetof(Arena, data) + size);
    a->next = arena_;
    a->size = size;
    a->used = 0;
    arena_ = a;
    reserved_ += size;
    if (nextArenaSize_ < kMaxArena) nextArenaSize_ *= 2;
  }
  auto* h = reinterpret_cast<Header*>(arena_->data + arena_->used);
  arena_->used += need;
  h->size = bytes;
  h->large = 0;
  return h + 1;
}

void* PrivateHeap::AllocateZeroed(size_t bytes) {
  void* p = Allocate(bytes);
  std::memset(p, 0, bytes);
  return p;
}

void* PrivateHeap::Reallocate(void* block, size_t bytes) {
  if (!block) return Allocate(bytes);
  Header* h = HeaderOf(block);
  if (bytes <= h->size) {
    ShrinkInPlace(block, bytes);
    return block;
  }
  if (h->large) {
    // Read before realloc, which may move the block and make h invalid; both neighbours must then
    // point to the new address. If realloc fails, the old block and the list are still intact.
    Header* prev = h->prev;
    Header* next = h->next;
    auto* grown = static_cast<Header*>(std::realloc(h, sizeof(Header) + bytes));
    if (!grown) throw std::bad_alloc();
    reserved_ += bytes - grown->size;
    grown->size = bytes;
    (prev ? prev->next : largeBlocks_) = grown;
    if (next) next->prev = grown;
    return grown + 1;
  }
  // Counted in rounded sizes: growing the last block from 20 to 40 bytes takes 48 - 32 = 16 more
  // from the arena.
  size_t extra = RoundUp(bytes) - RoundUp(h->size);
  if (IsLastInArena(h) && arena_->size - arena_->used >= extra) {
    arena_->used += extra;
    h->size = bytes;
    return block;
  }
  void* moved = Allocate(bytes);
  // The old block is not freed; its space stays taken until the heap is destroyed.
  std::memcpy(moved, block, h->size);
  return moved;
}

bool PrivateHeap::ShrinkInPlace(void* block, size_t bytes) {
  Header* h = HeaderOf(block);
  if (bytes > h->size) return false;
  // Other blocks keep their space and merely record the smaller size.
  if (IsLastInArena(h)) arena_->used -= RoundUp(h->size) - RoundUp(bytes);
  h->size = bytes;
  return true;
}

void PrivateHeap::Free(void* block) {
  if (!block) return;
  Header* h = HeaderOf(block);
  if (h->large) {
    (h->prev ? h->prev->next : largeBlocks_) = h->next;
    if (h->next) h->next->prev = h->prev;
    reserved_ -= h->size;
    std::free(h);
  } else if (IsLastInArena(h)) {
    // Order matters: with A carved just before B at the end, freeing B and then A returns both,
    // while A and then B returns only B's space.
    arena_->used -= sizeof(Header) + RoundUp(h->size);
  }
}

}  // namespace korvo
