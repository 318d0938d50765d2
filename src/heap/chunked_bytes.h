#pragma once
// An append-only run of variable-length records in chunks taken from a private heap. A record
// is written whole into one chunk, so that it can be read in one piece; bytes never move once
// written. Tables that keep their records packed (the numbers as deltas, most of them in a
// byte) are built on it, with a checkpoint now and then to start reading from.
#include <cstddef>
#include <cstdint>

#include "heap/chunked_array.h"
#include "heap/private_heap.h"

namespace korvo {

class ChunkedBytes {
 public:
  // Where a record begins.
  struct Place {
    uint32_t chunk;
    uint32_t offset;
  };

  // Reads records in order; Next moves on to the next chunk where one ends.
  struct Cursor {
    uint32_t chunk = 0;
    const uint8_t* at = nullptr;
    const uint8_t* end = nullptr;  // of the chunk's bytes, when last looked at
  };

  void Init(PrivateHeap* heap);
  // Room for a record of at most `bytes` bytes, all in one chunk; Commit(end) then says where
  // it ended. Throws std::bad_alloc, leaving the bytes as they were.
  uint8_t* Reserve(uint32_t bytes) {
    if (last_ && last_->capacity - last_->used >= bytes) return reserved_ = last_->data + last_->used;
    return ReserveInNewChunk(bytes);
  }
  void Commit(const uint8_t* end) { last_->used = static_cast<uint32_t>(end - last_->data); }
  // The place of the last reservation.
  Place Reserved() const { return Place{chunks_.Count() - 1, static_cast<uint32_t>(reserved_ - last_->data)}; }

  Cursor At(Place place) const {
    const Chunk& c = chunks_[place.chunk];
    return Cursor{place.chunk, c.data + place.offset, c.data + c.used};
  }
  // Before each record: steps over the end of a chunk.
  void Next(Cursor* cursor) const {
    if (cursor->at == cursor->end) NextChunk(cursor);
  }

  // The bytes taken from the heap.
  uint64_t Bytes() const { return allocated_ + chunks_.Count() * uint64_t(sizeof(Chunk)); }

 private:
  struct Chunk {
    uint8_t* data;
    uint32_t used;
    uint32_t capacity;
  };
  uint8_t* ReserveInNewChunk(uint32_t bytes);
  void NextChunk(Cursor* cursor) const;

  PrivateHeap* heap_ = nullptr;
  RecordTable<Chunk> chunks_;
  Chunk* last_ = nullptr;  // the chunk being filled
  uint8_t* reserved_ = nullptr;
  uint32_t nextSize_ = 0;
  uint64_t allocated_ = 0;
};

// Numbers in seven bits a byte, low first; the high bit says that more follow.
inline uint8_t* PutVarint(uint8_t* p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return p;
}

inline uint32_t GetVarint(const uint8_t** p) {
  const uint8_t* q = *p;
  uint32_t v = 0;
  uint8_t b;
  int shift = 0;
  do {
    b = *q++;
    v |= static_cast<uint32_t>(b & 0x7F) << shift;
    shift += 7;
  } while ((b & 0x80) && shift < 35);
  *p = q;
  return v;
}

constexpr uint32_t kMaxVarint = 5;  // bytes of a 32-bit number

}  // namespace korvo
