#pragma once
// A small ZIP writer for fixtures: stored and deflated members, data descriptors, flag bits,
// UTF-8 names, the host system byte, directory entries, unknown methods, lying sizes and the
// ZIP64 records.
// Members are appended as they are added, so their offsets are known at once and a test
// can damage the bytes of one header before it writes the archive.
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace korvo::testing {

struct ZipMemberOptions {
  // 0 stores the data, 8 deflates it; any other method id stores the bytes under that id.
  uint16_t method = 8;
  int level = 6;
  uint16_t extraFlags = 0;  // OR-ed into the general-purpose flags
  bool utf8Name = false;    // sets flag 0x0800
  // Flag 0x0008: the local header carries zero sizes and a descriptor follows the data.
  bool dataDescriptor = false;
  bool descriptorSignature = true;  // "PK\7\8" before the descriptor (12 or 16 bytes)
  uint8_t hostSystem = 0;           // high byte of "version made by" in the central header
  std::string extraField;           // written after the name in the local header
  // Sizes and offset go in ZIP64 extra fields, the 32-bit fields saying 0xFFFFFFFF: in the local
  // header both sizes (zero with a data descriptor, which then holds 64-bit sizes), in the
  // central header both sizes and the offset.
  bool zip64 = false;
  // Values written in place of the true sizes, in the local header only.
  std::optional<uint32_t> localCompressedSize;
  std::optional<uint32_t> localUncompressedSize;
};

class ZipWriter {
 public:
  struct Entry {
    std::string name;
    uint64_t localOffset = 0;
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
  };

  // Appends a member and returns its index in Entries().
  size_t Add(const std::string& name, const std::string& data, const ZipMemberOptions& options = {});
  size_t AddStored(const std::string& name, const std::string& data);
  size_t AddDeflated(const std::string& name, const std::string& data, int level = 6);
  // A deflated member from data packed elsewhere (a stream of zeros too large to hold, say).
  size_t AddPrepacked(const std::string& name, const std::string& packed, uint64_t uncompressedSize, uint32_t crc,
                      const ZipMemberOptions& options = {});
  // A directory entry ("name/", stored, empty).
  size_t AddDirectory(const std::string& name, uint8_t hostSystem = 0);
  // A stored ZIP64 member of that many zero bytes, never held: they are a hole in the archive,
  // which then only WriteSparse writes (archives past 4 GiB on a small disk).
  size_t AddZeros(const std::string& name, uint64_t size);

  // The bytes written so far (local headers and data); tests may change them before Finish.
  std::string& Body() { return body_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  // The whole archive: the body, the central directory and its end record; with `zip64End` the
  // ZIP64 end record and its locator come first and the end record's fields say 0xFFFF...
  std::string Finish(const std::string& comment = std::string(), bool zip64End = false) const;
  // The same archive written to a file, the zeros of AddZeros left unwritten.
  void WriteSparse(const std::string& path, bool zip64End = false) const;

 private:
  // What follows the body: the central directory and the end records.
  std::string Tail(const std::string& comment, bool zip64End) const;
  uint64_t Offset() const { return body_.size() + holes_; }

  // The packed data is `packed` followed by a hole of `unwritten` bytes.
  size_t Write(const std::string& name, const std::string& packed, uint64_t uncompressedSize, uint32_t crc,
               const ZipMemberOptions& options, uint64_t unwritten = 0);

  std::vector<Entry> entries_;
  std::string body_;
  std::vector<std::pair<size_t, uint64_t>> holeAt_;  // where in body_ a hole comes, and its length
  uint64_t holes_ = 0;
  std::string central_;
};

// Raw deflate data (no zlib header), as ZIP members hold it.
std::string RawDeflate(const std::string& data, int level = 6);
// Raw deflate data of that many zero bytes, made without holding them.
std::string RawDeflateZeros(uint64_t count, int level = 1);

}  // namespace korvo::testing
