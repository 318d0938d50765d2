#pragma once
// A read-only source that delivers its bytes in whole blocks. Plain files, PalmDOC and TCR
// texts, ZIP members and decoded UTF-16 all look alike through it.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/file.h"

namespace korvo {

// Stream lengths and positions are 32-bit: the longest file a stream can deliver whole.
constexpr uint64_t kLongestStream = 0xFFFFFFFFu;
// Raised while a stream is made when what it would deliver does not fit in a stream (the text
// a UTF-16 file decodes to): shown cut short, the book would look whole. The opener refuses
// the book with this reason.
class StreamTooLong : public std::exception {
 public:
  const char* what() const noexcept override { return "larger than 4 GiB"; }
};

// The block a stream reads when the program chooses none ("FileBufSize" unset).
constexpr uint32_t kDefaultBlockSize = 16384;

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The grid every block is read on, fixed for the stream's life: a power of two from 8192
  // to 1048576. A position ANDed with BlockMask is the start of the block that holds it.
  uint32_t BlockSize() const { return blockSize_; }
  uint32_t BlockMask() const { return 0u - blockSize_; }

  // Bytes the stream delivers (decompressed length for packed sources).
  virtual uint32_t Length() = 0;
  // Copies up to BlockSize bytes from the current position; fewer only at the end, 0 past it.
  virtual uint32_t ReadBlock(uint8_t* buffer) = 0;
  // Moves to the start of the block that holds the position.
  virtual void Seek(uint32_t position) = 0;
  virtual void Describe(std::u16string& text) = 0;

 protected:
  explicit ByteStream(uint32_t blockSize) : blockSize_(blockSize) {}

 private:
  uint32_t blockSize_;
};

// The stream over a plain file.
class FileStream : public ByteStream {
 public:
  explicit FileStream(std::unique_ptr<File> file, uint32_t blockSize = kDefaultBlockSize)
      : ByteStream(blockSize), file(std::move(file)) {}
  uint32_t Length() override;
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;
  void Describe(std::u16string& text) override { text = u"None"; }

 protected:
  std::unique_ptr<File> file;
};

// The stream of the path "NUL": nothing at all.
class NullStream : public FileStream {
 public:
  explicit NullStream(uint32_t blockSize = kDefaultBlockSize) : FileStream(nullptr, blockSize) {}
  uint32_t Length() override { return 0; }
  uint32_t ReadBlock(uint8_t*) override { return 0; }
  void Seek(uint32_t) override {}
};

}  // namespace korvo
