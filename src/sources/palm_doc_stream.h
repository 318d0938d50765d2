#pragma once
// PalmDOC e-texts ("TEXt"/"REAd" Palm databases, .pdb/.prc): the text is cut into records
// of a few kilobytes, each optionally packed with the PalmDOC byte-pair/LZ77 scheme. The
// stream learns every record's unpacked size once at open, so a block read unpacks only
// the records that the block overlaps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "sources/packed_stream.h"

namespace korvo {

class PalmDocStream : public PackedStream {
 public:
  // True for a Palm database of type "TEXt" and creator "REAd" whose PalmDOC header names
  // a known compression (or no text records); the file is left at its start.
  static bool IsPalmDoc(File& file);

  // Builds the record table (a chunk per text record) from the database `source` holds; a
  // damaged table leaves the stream empty, with "Invalid or unsupported PDB file" as its message.
  explicit PalmDocStream(std::unique_ptr<ByteStream> source);

  void Describe(std::u16string& text) override;

  // Unpacks one stored record into out (room for capacity bytes); returns the bytes written.
  static uint32_t Decompress(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t capacity);
  // The unpacked size of a stored record, found without writing it.
  static uint64_t DecompressedSize(const uint8_t* in, uint32_t inSize);

 private:
  bool BuildTable();
  bool Unpack(uint32_t i, uint32_t skip, uint32_t count, uint8_t* out) override;

  uint32_t recordSize_ = 0;
  bool compressed_ = false;
  std::vector<uint8_t> recordText_;  // the unpacked text of record loadedRecord_
  int64_t loadedRecord_ = -1;
};

}  // namespace korvo
