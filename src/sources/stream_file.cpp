/*
 * Keeps its own position and moves the stream there before each read, so other seeks on the shared
 * stream between reads do no harm.
 */
#include "sources/stream_file.h"

#include "sources/buffered_stream.h"

namespace korvo {

StreamFile::StreamFile(BufferedStream& stream) : stream_(stream), length_(stream.Length()) {}

uint32_t StreamFile::Read(void* buffer, uint32_t n) {
  if (position_ >= length_) return 0;
  const uint64_t left = length_ - position_;
  const uint32_t want = left < n ? static_cast<uint32_t>(left) : n;
  stream_.Seek(static_cast<uint32_t>(position_));
  const uint32_t got = stream_.Read(buffer, want);
  position_ += got;
  return got;
}

uint64_t StreamFile::Seek(int64_t offset, SeekFrom from) {
  const int64_t base = from == Begin ? 0 : static_cast<int64_t>(position_);
  const int64_t target = base + offset;
  // From position 10, an offset of -15 lands on 0; a target past the end is kept, and Read then
  // returns 0.
  position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
  return position_;
}

}  // namespace korvo
