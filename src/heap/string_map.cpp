/*
 * Finds keys through chained buckets: Hash picks the chain, Find walks it and can add an entry,
 * and Grow doubles the buckets as entries come in. Entries live in a chunked array and copied keys
 * in a string pool, so an Entry pointer stays valid while the table grows. Init must come before
 * any lookup.
 */
#include "heap/string_map.h"

#include <cstring>

namespace korvo {

void StringMap::Init(PrivateHeap* heap, bool ownsMemory) {
  heap_ = heap;
  ownsMemory_ = ownsMemory;
  // Must be a power of two, which Grow's doubling preserves, because mask_ stands in for a modulo.
  bucketCount_ = 128;
  mask_ = bucketCount_ - 1;
  count_ = 0;
  buckets_ = static_cast<Entry**>(heap_->AllocateZeroed(bucketCount_ * sizeof(Entry*)));
  entries_.Init(sizeof(Entry), heap, ownsMemory);
  keys_.Init(heap, 4096, ownsMemory);
}

uint32_t StringMap::Hash(const char16_t* key) {
  uint32_t h = 0;
  for (; *key; ++key) {
    h = (h + *key) * 1025u;
    h ^= h >> 6;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

StringMap::Entry* StringMap::Find(const char16_t* key, bool create, bool copyKey) {
  uint32_t h = Hash(key);
  for (Entry* e = buckets_[h & mask_]; e; e = e->next) {
    const char16_t* a = e->key;
    const char16_t* b = key;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return e;
  }
  if (!create) return nullptr;
  const char16_t* stored = key;
  if (copyKey) {
    uint32_t length = 0;
    while (key[length]) ++length;
    stored = keys_.Store(key, length);
  }
  auto* e = static_cast<Entry*>(entries_.Append());
  e->key = stored;
  e->hash = h;
  e->value = 0;
  e->next = buckets_[h & mask_];
  buckets_[h & mask_] = e;
  ++count_;
  // With 128 buckets the 43rd entry triggers this, as 3 * 43 = 129. The entry is already linked,
  // so it stays in the map even if Grow throws.
  if (bucketCount_ < 3 * count_) Grow();
  return e;
}

void StringMap::Grow() {
  uint32_t old = bucketCount_;
  auto* grown = static_cast<Entry**>(heap_->Reallocate(buckets_, 2 * old * sizeof(Entry*)));
  std::memset(grown + old, 0, old * sizeof(Entry*));
  buckets_ = grown;
  // An entry either stays in bucket i or moves to i + old, depending on one more hash bit.
  for (uint32_t i = 0; i < old; ++i) {
    Entry** link = &buckets_[i];
    while (Entry* e = *link) {
      // With old = 128, hash 149 sat in bucket 21 and moves to 21 + 128 = 149, while hash 21
      // stays.
      if (e->hash & old) {
        *link = e->next;
        e->next = buckets_[i + old];
        buckets_[i + old] = e;
      } else {
        link = &e->next;
      }
    }
  }
  bucketCount_ = 2 * old;
  mask_ = bucketCount_ - 1;
}

bool StringMap::Lookup(const char16_t* key, int32_t* value) {
  Entry* e = Find(key, false, false);
  if (!e) return false;
  *value = e->value;
  return true;
}

void StringMap::Release() {
  if (ownsMemory_ && buckets_) heap_->Free(buckets_);
  buckets_ = nullptr;
  keys_.Release();
  entries_.Release();
}

}  // namespace korvo
