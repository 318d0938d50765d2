#pragma once
// A read-only source that delivers its bytes in whole blocks of BlockSize. Plain files,
// PalmDOC and TCR texts and ZIP members all look alike through it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

namespace korvo {

// Stream lengths and positions are 32-bit: the longest file a stream can deliver whole.
constexpr uint64_t kLongestStream = 0xFFFFFFFFu;

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Bytes the stream delivers (decompressed length for packed sources).
  virtual uint32_t Length() = 0;
  // Copies up to BlockSize bytes from the current position; fewer only at the end, 0 past it.
  virtual uint32_t ReadBlock(uint8_t* buffer) = 0;
  // Moves to the start of the block that holds the position.
  virtual void Seek(uint32_t position) = 0;
  virtual void Describe(std::u16string& text) = 0;
};

// The stream over a plain file, and the base of the packed streams, which read the raw file through `file`.
class FileStream : public ByteStream {
 public:
  explicit FileStream(std::unique_ptr<File> file) : file(std::move(file)) {}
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
  NullStream() : FileStream(nullptr) {}
  uint32_t Length() override { return 0; }
  uint32_t ReadBlock(uint8_t*) override { return 0; }
  void Seek(uint32_t) override {}
};

}  // namespace korvo
