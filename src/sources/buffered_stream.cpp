/*
 * Serves reads at any position from two cached blocks of the wrapped stream. Seek picks the block
 * that holds a position or loads it; ReadByteSlow and Read call it with the current position once
 * the cursor has used up the current block.
 */
#include "sources/buffered_stream.h"

#include <cstring>

namespace korvo {

BufferedStream::BufferedStream(std::unique_ptr<ByteStream> stream) : stream_(std::move(stream)) {
  const uint32_t size = stream_->BlockSize();
  // Held by unique_ptr until both allocations succeed, so a throw from the second frees the first.
  std::unique_ptr<uint8_t[]> a(new uint8_t[size]);
  std::unique_ptr<uint8_t[]> b(new uint8_t[size]);
  blockA_.data = a.release();
  blockB_.data = b.release();
  blockA_.capacity = blockB_.capacity = size;
  length_ = stream_->Length();
}

BufferedStream::~BufferedStream() {
  delete[] blockA_.data;
  delete[] blockB_.data;
}

void BufferedStream::Seek(uint32_t position) {
  auto holds = [position](const Block* b) { return b->start <= position && position - b->start < b->length; };
  if (holds(current_)) {
    cursor_ = position - current_->start;
    return;
  }
  if (current_->length != 0) {
    // The block just used stays cached and the other is taken, so going back and forth between two
    // blocks needs no new read.
    current_ = current_ == &blockA_ ? &blockB_ : &blockA_;
    if (holds(current_)) {
      cursor_ = position - current_->start;
      return;
    }
  }
  if (position >= length_) {
    // Past the end: every read reports the end until a seek back into the stream.
    current_->start = position;
    current_->length = 0;
    cursor_ = 0;
    return;
  }
  // Rounds down to a block start, which needs a power-of-two capacity: with 16384, position 20000
  // gives start 16384 and cursor 3616.
  current_->start = position & (0u - current_->capacity);
  current_->length = 0;  // stays empty if the read below throws
  stream_->Seek(current_->start);
  current_->length = stream_->ReadBlock(current_->data);
  cursor_ = position - current_->start;
}

int BufferedStream::ReadByteSlow() {
  Seek(Tell());
  if (cursor_ >= current_->length) return -1;
  return current_->data[cursor_++];
}

uint32_t BufferedStream::Read(void* destination, uint32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t copied = 0;
  while (copied < count) {
    if (cursor_ >= current_->length) {
      Seek(Tell());
      // Still nothing at the cursor after the seek: the caller gets fewer bytes than it asked for.
      if (cursor_ >= current_->length) break;
    }
    uint32_t n = current_->length - cursor_;
    if (n > count - copied) n = count - copied;
    std::memcpy(out + copied, current_->data + cursor_, n);
    cursor_ += n;
    copied += n;
  }
  return copied;
}

}  // namespace korvo
