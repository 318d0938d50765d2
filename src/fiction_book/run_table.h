#pragma once
// Every run of text of a FictionBook book, in document order, packed: a byte of kind and flags,
// the attribute word only where it changes, a file run's place as the distance from the end
// of the file run before, and a kept run's characters themselves. A short run of the file
// takes three bytes. Every 128th run has a checkpoint to start reading from; the runs of the
// last two stretches between checkpoints read are kept as they are read.
#include <cstdint>

#include "heap/chunked_array.h"
#include "heap/chunked_bytes.h"
#include "heap/private_heap.h"

namespace korvo {

// Run flags, in the high byte of TextRun::attrWord; the low 16 bits are the attribute word.
namespace run {
constexpr uint32_t kCdata = 0x01000000;
constexpr uint32_t kSpaceBefore = 0x02000000;  // one space before the run's text
constexpr uint32_t kPooled = 0x04000000;       // its characters are kept in the run table
constexpr uint32_t kInline = 0x08000000;       // source: the one or two characters themselves
constexpr uint32_t kSpaceAfter = 0x10000000;   // one space after the run's text
constexpr uint32_t kPicture = 0x80000000;      // source: index into FictionBookTables::pictureNames
constexpr uint32_t kAttrMask = 0xFFFF;
}  // namespace run

// A run as the run table gives it back. A file run (no kPooled, kInline, kPicture) is `length`
// bytes at file offset `source`; the other kinds count `length` characters.
struct TextRun {
  uint32_t source;
  uint32_t length;
  uint32_t attrWord;
  // A pooled run's characters, in the table: a byte each when `narrow`, else two, low byte first.
  const uint8_t* text = nullptr;
  bool narrow = false;

  char16_t Unit(uint32_t k) const {
    return narrow ? text[k] : static_cast<char16_t>(text[2 * k] | text[2 * k + 1] << 8);
  }
};

class RunTable {
 public:
  void Init(PrivateHeap* heap);
  // A file run or a picture run (kPicture).
  void Append(uint32_t source, uint32_t length, uint32_t attrWord);
  // An inline (kInline) or a pooled (kPooled) run: its characters are kept here; an inline
  // run keeps its first two.
  void AppendText(const char16_t* text, uint32_t length, uint32_t attrWord);
  uint32_t Count() const { return count_; }
  // Run i, below Count().
  TextRun operator[](uint32_t i) const {
    const Block& block = blocks_[newest_];
    if (i - block.first < block.read) return block.runs[i - block.first];
    return Fetch(i);
  }
  // Takes the space after run i back (a paragraph never ends in one).
  void ClearSpaceAfter(uint32_t i);
  // The bytes the table takes from the heap.
  uint64_t Bytes() const;

  static constexpr uint32_t kCheckpointEvery = 128;

 private:
  // What a run is read against: the end of the file run before it, the picture after the last
  // one, the attribute word in force.
  struct State {
    uint32_t fileEnd;
    uint32_t nextPicture;
    uint16_t attrs;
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
  // The runs from a checkpoint on, as far as they have been read.
  struct Block {
    uint32_t first = kNone;  // the checkpoint's run; kNone when the block holds nothing
    uint32_t read = 0;
    Cursor cursor;
    TextRun runs[kCheckpointEvery];
  };

  uint8_t* Begin(uint32_t most);
  uint8_t* PutAttrs(uint8_t* header, uint8_t* p, uint32_t attrWord);
  void Finish(uint8_t* header, uint8_t* end);
  Cursor AtCheckpoint(uint32_t i) const;
  TextRun Fetch(uint32_t i) const;
  TextRun Read(Cursor* cursor) const;

  ChunkedBytes bytes_;
  RecordTable<Checkpoint> checkpoints_;
  State state_{};  // after the last run
  uint32_t count_ = 0;
  uint8_t* lastHeader_ = nullptr;
  mutable Block blocks_[2];
  mutable uint32_t newest_ = 0;  // the block read last
};

}  // namespace korvo
