#pragma once
// A hash map from zero-terminated UTF-16 keys to 32-bit values, built on a private heap.
// Keys match exactly (case matters); the table keeps at most one entry per three buckets.
#include <cstdint>

#include "heap/chunked_array.h"
#include "heap/string_pool.h"

namespace korvo {

class StringMap {
 public:
  struct Entry {
    Entry* next;
    const char16_t* key;
    uint32_t hash;
    int32_t value;
  };

  StringMap() = default;
  ~StringMap() { Release(); }
  StringMap(const StringMap&) = delete;
  StringMap& operator=(const StringMap&) = delete;

  void Init(PrivateHeap* heap, bool ownsMemory);
  // The entry for the key; with `create` a missing one is added (its value is for the
  // caller to set). With `copyKey` the key is copied, else it must outlive the map.
  Entry* Find(const char16_t* key, bool create, bool copyKey);
  bool Lookup(const char16_t* key, int32_t* value);
  uint32_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucketCount_; }
  void Release();

  static uint32_t Hash(const char16_t* key);

 private:
  void Grow();

  uint32_t bucketCount_ = 0;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
  Entry** buckets_ = nullptr;
  ChunkedArray entries_;
  StringPool keys_;
  PrivateHeap* heap_ = nullptr;
  bool ownsMemory_ = false;
};

}  // namespace korvo
