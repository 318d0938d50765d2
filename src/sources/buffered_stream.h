#pragma once
// Byte-level random access over a ByteStream, through two block buffers: a reader can go
// back and forth across one block boundary without reading (or inflating) a block twice.
#include <cstdint>
#include <memory>

#include "sources/byte_stream.h"

namespace korvo {

class BufferedStream {
 public:
  explicit BufferedStream(std::unique_ptr<ByteStream> stream);
  ~BufferedStream();
  BufferedStream(const BufferedStream&) = delete;
  BufferedStream& operator=(const BufferedStream&) = delete;

  void Seek(uint32_t position);
  uint32_t Tell() const { return current_->start + cursor_; }
  // The next byte, or -1 at the end.
  int ReadByte() {
    if (cursor_ < current_->length) return current_->data[cursor_++];
    return ReadByteSlow();
  }
  uint32_t Read(void* destination, uint32_t count);

  // Direct access for scanners that walk the bytes themselves: Fill makes bytes available
  // at the read position (false at the end), Current and Available show them, Advance
  // consumes some of them.
  bool Fill() {
    if (cursor_ < current_->length) return true;
    Seek(Tell());
    return cursor_ < current_->length;
  }
  const uint8_t* Current() const { return current_->data + cursor_; }
  uint32_t Available() const { return current_->length - cursor_; }
  void Advance(uint32_t n) { cursor_ += n; }
  uint32_t Length() const { return length_; }
  // The stream's block: a reader that takes the bytes in pieces of its own reads this many.
  uint32_t BlockSize() const { return blockA_.capacity; }
  ByteStream& Stream() const { return *stream_; }

 private:
  struct Block {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t start = 0;
    uint32_t length = 0;
  };

  int ReadByteSlow();

  std::unique_ptr<ByteStream> stream_;
  uint32_t cursor_ = 0;
  Block blockA_;
  Block blockB_;
  Block* current_ = &blockA_;
  uint32_t length_ = 0;
};

}  // namespace korvo
