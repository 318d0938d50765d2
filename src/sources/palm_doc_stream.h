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
#include "platform/shared_array.h"
#include "sources/byte_stream.h"

namespace korvo {

class PalmDocStream : public FileStream {
 public:
  struct Record {
    uint32_t textSize;   // unpacked bytes
    uint32_t textStart;  // unpacked offset of the record's first byte
    uint32_t fileOffset;
    uint32_t storedSize;  // bytes in the file
  };

  // True for a Palm database of type "TEXt" and creator "REAd" whose PalmDOC header names
  // a known compression (or no text records); the file is left at its start.
  static bool IsPalmDoc(File& file);

  // Builds the record table; a damaged table is reported once and leaves the stream empty.
  explicit PalmDocStream(std::unique_ptr<File> file);

  uint32_t Length() override { return length; }
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;
  void Describe(std::u16string& text) override;

  // Unpacks one stored record into out (room for capacity bytes); returns the bytes written.
  static uint32_t Decompress(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t capacity);
  // The unpacked size of a stored record, found without writing it.
  static uint64_t DecompressedSize(const uint8_t* in, uint32_t inSize);

 private:
  bool BuildTable();
  // Brings record i's text into recordText_; false when it cannot be read or unpacked.
  bool LoadRecord(uint32_t i);

  uint32_t length = 0;
  uint32_t position = 0;
  uint32_t recordSize = 0;
  bool compressed = false;
  SharedArray<Record> records;

  std::vector<uint8_t> stored_;      // a record's bytes as read from the file
  std::vector<uint8_t> recordText_;  // the unpacked text of record loadedRecord_
  int64_t loadedRecord_ = -1;
};

}  // namespace korvo
