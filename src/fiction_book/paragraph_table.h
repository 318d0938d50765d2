#pragma once
// Every paragraph record of a FictionBook book, all parts together, packed: a byte of kind and
// counts, the offset as the distance from the record before (the length of the paragraph
// before), and the indents, alignment and first run and link only where they are not what
// the record before leads one to expect. A short paragraph of one run takes a byte. Every
// 128th record has a checkpoint to start reading from; the records of the last two stretches
// between checkpoints read are kept as they are read, so that reading on, back, or to and fro
// between a paragraph and the next costs little.
#include <cstdint>

#include "heap/chunked_array.h"
#include "heap/chunked_bytes.h"
#include "heap/private_heap.h"

namespace korvo {

// One paragraph, as the paragraph table gives it back. A text paragraph has runs
// [firstRun, firstRun + runCount) and links [firstLink, firstLink + linkCount); an empty one
// (a blank line, or the record that ends a part) has only its offset; a picture paragraph
// names its picture in FictionBookTables::pictureNames.
struct ParagraphRecord {
  enum Kind : uint8_t { kText, kEmpty, kPicture };

  uint32_t offset = 0;  // characters of the part before this paragraph
  uint32_t firstRun = 0;
  uint32_t runCount = 0;
  uint32_t firstLink = 0;
  uint32_t linkCount = 0;
  uint32_t indents = 0;  // right bits 0-9, left 10-19, first line 20-29
  uint32_t picture = 0;
  uint8_t alignment = 0;
  Kind kind = kEmpty;

  static constexpr uint32_t kPictureLength = 32;  // the placeholder characters of a picture paragraph
  // Runs or links of one record; a longer paragraph goes on in the next.
  static constexpr uint32_t kMaxCount = 1023;

  bool IsPicture() const { return kind == kPicture; }
  uint8_t Alignment() const { return alignment; }
  uint32_t FirstRun() const { return firstRun; }
  uint32_t RunCount() const { return runCount; }
  uint32_t FirstLink() const { return firstLink; }
  uint32_t LinkCount() const { return linkCount; }
  uint32_t RightIndent() const { return indents & 0x3FF; }
  uint32_t LeftIndent() const { return (indents >> 10) & 0x3FF; }
  uint32_t FirstIndent() const { return (indents >> 20) & 0x3FF; }

  static uint32_t PackIndents(int32_t left, int32_t right, int32_t first) {
    auto clamp = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 500 ? 500 : v); };
    return clamp(right) | clamp(left) << 10 | clamp(first) << 20;
  }
  static ParagraphRecord Empty(uint32_t offset) {
    ParagraphRecord r;
    r.offset = offset;
    return r;
  }
  static ParagraphRecord Text(uint32_t firstRun, uint32_t runCount, uint32_t offset, uint32_t firstLink,
                              uint32_t linkCount, uint32_t indents, uint8_t alignment) {
    ParagraphRecord r;
    r.kind = kText;
    r.offset = offset;
    r.firstRun = firstRun;
    r.runCount = runCount;
    r.firstLink = firstLink;
    r.linkCount = linkCount;
    r.indents = indents;
    r.alignment = alignment;
    return r;
  }
  static ParagraphRecord Picture(uint32_t picture, uint32_t offset, uint32_t indents, uint8_t alignment) {
    ParagraphRecord r;
    r.kind = kPicture;
    r.offset = offset;
    r.picture = picture;
    r.indents = indents;
    r.alignment = alignment;
    return r;
  }
};

class ParagraphTable {
 public:
  void Init(PrivateHeap* heap);
  void Append(const ParagraphRecord& record);
  uint32_t Count() const { return count_; }
  // Record i, below Count().
  ParagraphRecord operator[](uint32_t i) const {
    const Block& block = blocks_[newest_];
    if (i - block.first < block.read) return block.records[i - block.first];
    return Fetch(i);
  }
  // The bytes the table takes from the heap.
  uint64_t Bytes() const;

  static constexpr uint32_t kCheckpointEvery = 128;

 private:
  // What a record is read against: the record before's offset, the run and link after its
  // last, its indents and alignment.
  struct State {
    uint32_t offset;
    uint32_t nextRun;
    uint32_t nextLink;
    uint32_t indents;
    uint8_t alignment;
  };
  struct Checkpoint {
    ChunkedBytes::Place place;
    State state;
  };
  struct Cursor {
    ChunkedBytes::Cursor bytes;
    State state;
  };
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // The records from a checkpoint on, as far as they have been read.
  struct Block {
    uint32_t first = kNone;  // the checkpoint's record; kNone when the block holds nothing
    uint32_t read = 0;
    Cursor cursor;
    ParagraphRecord records[kCheckpointEvery];
  };

  ParagraphRecord Fetch(uint32_t i) const;
  ParagraphRecord Read(Cursor* cursor) const;

  ChunkedBytes bytes_;
  RecordTable<Checkpoint> checkpoints_;
  State state_{};  // after the last record
  uint32_t count_ = 0;
  mutable Block blocks_[2];
  mutable uint32_t newest_ = 0;  // the block read last
};

}  // namespace korvo
