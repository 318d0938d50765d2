#pragma once
// A stream unpacked chunk by chunk from a source stream: the records of a PalmDOC text, the
// chunks of a TCR text, the pieces of a UTF-16 file. The chunk table is learnt once at open,
// so a block read finds at once the chunks it overlaps and unpacks only those.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_array.h"
#include "sources/buffered_stream.h"
#include "sources/byte_stream.h"

namespace korvo {

class PackedStream : public ByteStream {
 public:
  struct Chunk {
    uint32_t fileOffset;  // where the chunk's stored bytes begin in the source
    uint32_t storedSize;
    uint32_t start;  // the unpacked position of the chunk's first byte
    uint32_t size;   // unpacked bytes
  };

  uint32_t Length() override { return length_; }
  // A chunk that can no longer be read or unpacked makes its whole block read as 0 bytes.
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;

  // What a damaged table says ("Invalid or unsupported PDB file"), for the opener to pass on;
  // empty when the table is sound.
  const std::u16string& Message() const { return message_; }

 protected:
  // Over a source of its own, on the source's block grid.
  explicit PackedStream(std::unique_ptr<ByteStream> source);
  // Over a source that another owns and that outlives the stream.
  explicit PackedStream(BufferedStream& source);

  // Writes bytes [skip, skip + count) of chunk i's unpacked text to `out`; false when its
  // stored bytes cannot be read or do not unpack to what the table says.
  virtual bool Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) = 0;

  // `count` bytes of the source from `offset`, valid until the source is read again; null
  // when the source holds fewer. Inside one block of the source they are not copied.
  const uint8_t* SourceBytes(uint32_t offset, uint32_t count);

  // The learnt table; its chunks follow one another without gaps in the unpacked text.
  void SetChunks(SharedArray<Chunk> chunks, uint32_t length);
  // A table that does not read: the stream stays empty and keeps the message.
  void SetDamaged(const char16_t* message);
  const SharedArray<Chunk>& Chunks() const { return chunks_; }
  BufferedStream& Source() { return source_; }

 private:
  std::unique_ptr<BufferedStream> ownedSource_;
  BufferedStream& source_;
  SharedArray<Chunk> chunks_;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  std::vector<uint8_t> gathered_;  // source bytes that span two of its blocks
  std::u16string message_;
};

}  // namespace korvo
