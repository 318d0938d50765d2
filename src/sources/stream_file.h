#pragma once
// The bytes of a buffered stream seen as a file, so that what reads files at random (a ZIP
// archive) reads a book's stream: the book's own file, or a member of an archive. The stream
// must outlive it; reading moves the stream's position.
#include <cstdint>

#include "platform/file.h"

namespace korvo {

class BufferedStream;

class StreamFile : public File {
 public:
  explicit StreamFile(BufferedStream& stream);
  uint32_t Read(void* buffer, uint32_t n) override;
  uint64_t Seek(int64_t offset, SeekFrom from = Begin) override;
  uint64_t Length() const override { return length_; }
  uint64_t Position() const override { return position_; }

 private:
  BufferedStream& stream_;
  uint64_t length_;
  uint64_t position_ = 0;
};

}  // namespace korvo
