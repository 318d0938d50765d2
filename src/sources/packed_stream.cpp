/*
 * Serves block reads from text that is stored in packed chunks. A subclass hands its chunk table
 * to SetChunks, or gives up through SetDamaged. ReadBlock then finds the chunk at the position and
 * calls the subclass's Unpack piece by piece until the block is full or the chunks run out.
 * SourceBytes fetches stored bytes for the subclass and moves the source's read position as it
 * does.
 */
#include "sources/packed_stream.h"

#include <algorithm>

namespace korvo {

// The base is initialised first, so the block size is read before the source is moved away.
PackedStream::PackedStream(std::unique_ptr<ByteStream> source)
    : ByteStream(source->BlockSize()),
      ownedSource_(std::make_unique<BufferedStream>(std::move(source))),
      source_(*ownedSource_) {}

PackedStream::PackedStream(BufferedStream& source) : ByteStream(source.BlockSize()), source_(source) {}

void PackedStream::SetChunks(SharedArray<Chunk> chunks, uint32_t length) {
  chunks_ = std::move(chunks);
  length_ = length;
  position_ = 0;
}

void PackedStream::SetDamaged(const char16_t* message) {
  SetChunks(SharedArray<Chunk>(), 0);
  message_ = message;
}

const uint8_t* PackedStream::SourceBytes(uint32_t offset, uint32_t count) {
  source_.Seek(offset);
  if (source_.Fill() && source_.Available() >= count) return source_.Current();
  // The bytes are not all in one block, so they are joined here. At least one byte is allocated,
  // so that a count of 0 does not return null, which means failure.
  gathered_.resize(std::max<uint32_t>(count, 1));
  if (source_.Read(gathered_.data(), count) < count) return nullptr;
  return gathered_.data();
}

uint32_t PackedStream::ReadBlock(uint8_t* buffer) {
  if (position_ >= length_) return 0;
  Chunk* begin = chunks_.begin();
  // The last chunk that starts at or before the position; chunks of no text share their
  // start with the next one, so this one always holds the position.
  Chunk* found =
      std::upper_bound(begin, chunks_.end(), position_, [](uint32_t p, const Chunk& c) { return p < c.start; }) - 1;
  const uint32_t room = BlockSize();
  uint32_t produced = 0;
  for (uint32_t i = static_cast<uint32_t>(found - begin); produced < room && i < chunks_.Count(); ++i) {
    const Chunk& c = chunks_[i];
    if (c.size == 0) continue;
    // With position 8192 and a chunk of 4096 bytes starting at 5000, skip is 3192 and at most 904
    // bytes come from it; later chunks start at skip 0.
    const uint32_t skip = position_ + produced - c.start;
    const uint32_t count = std::min(room - produced, c.size - skip);
    if (!Unpack(i, skip, count, buffer + produced)) return 0;
    produced += count;
  }
  position_ += produced;
  return produced;
}

// A seek past the end stops at the length, where ReadBlock gives 0.
void PackedStream::Seek(uint32_t position) { position_ = position < length_ ? (position & BlockMask()) : length_; }

}  // namespace korvo
