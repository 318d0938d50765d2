#pragma once
// PalmDOC fixtures: Palm databases of type "TEXt"/"REAd" whose text records are packed by a
// real PalmDOC packer (literal runs, space + letter pairs, back references) or stored as they
// are, and helpers that damage the record list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvo::testing {

struct PdbOptions {
  bool compressed = true;
  uint16_t recordSize = 4096;
  std::string type = "TEXt";
  std::string creator = "REAd";
  std::optional<uint16_t> compressionField;  // written in place of 1 or 2
  uint16_t trailingRecords = 0;               // non-text records after the text (bookmarks, say)
};

struct PdbFile {
  std::string bytes;
  // File offset of every database record: [0] is the PalmDOC header, then the text records,
  // then the trailing records.
  std::vector<uint32_t> recordOffsets;
};

// Packs one record's text (at most 4096 bytes in practice) with the PalmDOC scheme.
std::string PalmDocCompress(const std::string& text);

// The text cut into records of options.recordSize bytes, packed or not.
PdbFile BuildPdb(const std::string& text, const PdbOptions& options = {});

// A database whose text records hold exactly these stored bytes (already packed by hand,
// for instance); textLength goes into the PalmDOC header as it is.
PdbFile BuildPdbFromRecords(const std::vector<std::string>& records, const PdbOptions& options,
                            uint32_t textLength = 0);

// Database record list entries: 78 + 8 × index.
uint32_t RecordOffset(const std::string& pdb, uint32_t index);
void SetRecordOffset(std::string& pdb, uint32_t index, uint32_t offset);
// Fields of the header records.
void SetDatabaseRecordCount(std::string& pdb, uint16_t count);
void SetTextRecordCount(std::string& pdb, uint16_t count);

}  // namespace korvo::testing
