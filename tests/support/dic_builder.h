#pragma once
// Dictionaries for tests. DicBuilder puts a ".dic" file together byte by byte, so that any
// number of its header or block table can be made wrong; the source writers make dictd and
// StarDict files, dictzip compression included.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvo::testing {

struct DicBlock {
  std::string content;  // the inflated block: key, zero, article, zero for each entry
  bool compress = true;
  // Numbers and bytes written in place of the true ones.
  std::optional<uint32_t> size;
  std::optional<uint32_t> storedSize;
  std::optional<uint32_t> keyLength;
  std::optional<uint32_t> entryCount;
  std::optional<uint32_t> lineExcess;
  std::optional<std::string> key;     // the first entry's key otherwise
  std::optional<std::string> stored;  // the block's bytes in the file
};

class DicBuilder {
 public:
  explicit DicBuilder(uint32_t locale = 0x0409) : locale(locale) {}

  // One entry of a block: the headword's key in the builder's locale and the article.
  std::string Entry(const std::u16string& headword, const std::string& article) const;
  // Adds a block of these entries, returns it for changes.
  DicBlock& AddBlock(const std::vector<std::pair<std::u16string, std::string>>& entries, bool compress = true);
  std::string Build() const;

  std::string magic = "DICq";
  uint32_t locale;
  uint32_t codePage = 65001;
  std::optional<uint32_t> entryCount;
  std::optional<uint32_t> tableOffset;
  std::optional<uint32_t> blockCount;
  std::vector<DicBlock> blocks;
};

// zlib data (with its header) and gzip data of the bytes.
std::string ZlibPack(const std::string& data);
std::string GzipPack(const std::string& data);
// gzip data as dictzip writes it: chunks of `chunkLength` bytes, each packed on its own, listed
// in the "RA" field of the header, and the end of the stream after them.
std::string DictzipPack(const std::string& data, uint32_t chunkLength);

// dictd's base-64 numbers.
std::string DictdNumber(uint64_t value);

// Writes NAME.index and NAME.dict (or NAME.dict.dz with dictzip) for {headword, article}
// pairs, in the order given; returns the index's path.
std::string WriteDictd(const std::string& base, const std::vector<std::pair<std::string, std::string>>& entries,
                       bool dictzip = false, uint32_t chunkLength = 64);

}  // namespace korvo::testing
