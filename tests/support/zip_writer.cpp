/*
 * Writes ZIP archives in memory. Each way of adding a member ends in Write, which appends the
 * local header and data to body_ and the matching directory record to central_; Finish joins the
 * two and adds the end record. Offsets are fixed when a member is added, so a test may overwrite
 * bytes of the body, but inserting or removing some would leave later offsets pointing elsewhere.
 * The deflate helpers produce the packed data separately.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace korvo::testing {

namespace {

// Low byte first, as ZIP wants; higher bits are dropped. Through Put32, 0x04034B50 comes out as 50
// 4B 03 04, that is "PK" and 3, 4.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
  z_stream z{};
  // Negative window bits make zlib leave out its header and checksum.
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out;
  std::string piece(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(&piece[0]);
    z.avail_out = static_cast<uInt>(piece.size());
    // All input is offered at once, so another round only means that the output piece was full.
    // Each round appends just the part that was filled, until the stream end is reported.
    rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.append(piece, 0, piece.size() - z.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

namespace {

std::string DeflateZeros(size_t count, int level, int flush) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  const std::string zeros(count, '\0');
  // A single deflate call must be enough here, so the buffer is sized by deflateBound, with some
  // bytes to spare for the flush marker.
  std::string out(deflateBound(&z, static_cast<uLong>(count)) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(count);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string RawDeflateZeros(uint64_t count, int level) {
  // A full flush leaves no reference across it, so one packed mebibyte may simply repeat.
  constexpr size_t kPiece = 1 << 20;
  const std::string piece = DeflateZeros(kPiece, level, Z_FULL_FLUSH);
  std::string out;
  out.reserve(piece.size() * (count / kPiece) + 64);
  for (uint64_t i = 0; i < count / kPiece; ++i) out += piece;
  // The repeated pieces end on a byte boundary without a final block, so this tail has to close
  // the stream. For 2.5 MiB it packs the last 524288 zeros after two pieces; for an exact multiple
  // it packs none but still writes the final block.
  return out + DeflateZeros(static_cast<size_t>(count % kPiece), level, Z_FINISH);
}

size_t ZipWriter::Add(const std::string& name, const std::string& data, const ZipMemberOptions& options) {
  const std::string packed = options.method == 8 ? RawDeflate(data, options.level) : data;
  // The checksum is taken over the data before packing, whatever the method.
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return Write(name, packed, static_cast<uint32_t>(data.size()), crc, options);
}

size_t ZipWriter::AddPrepacked(const std::string& name, const std::string& packed, uint32_t uncompressedSize,
                               uint32_t crc, const ZipMemberOptions& options) {
  // The method is forced to 8 whatever the options say. Size and checksum must describe the
  // unpacked data, as they are written unchecked.
  ZipMemberOptions deflated = options;
  deflated.method = 8;
  return Write(name, packed, uncompressedSize, crc, deflated);
}

size_t ZipWriter::Write(const std::string& name, const std::string& packed, uint32_t uncompressedSize, uint32_t crc,
                        const ZipMemberOptions& options) {
  uint16_t flags = options.extraFlags;
  if (options.utf8Name) flags |= 0x0800;
  if (options.dataDescriptor) flags |= 0x0008;

  Entry entry;
  entry.name = name;
  // Taken before the header is written, and dataOffset after the name and extra field: for a first
  // member "a.txt" without extra field they are 0 and 30 + 5 = 35.
  entry.localOffset = body_.size();
  entry.compressedSize = static_cast<uint32_t>(packed.size());
  entry.uncompressedSize = uncompressedSize;

  const bool zeroSizes = options.dataDescriptor;
  Put32(body_, 0x04034B50);
  Put16(body_, 20);
  Put16(body_, flags);
  Put16(body_, options.method);
  Put16(body_, 0);  // time
  // DOS dates hold years since 1980 from bit 9, the month from bit 5 and the day below: 0 + 32 + 1
  // = 0x21.
  Put16(body_, 0x21);  // date: 1980-01-01
  Put32(body_, zeroSizes ? 0 : crc);
  // An explicit local size wins even over the zero that goes with a descriptor. The central record
  // below keeps the entry's own sizes.
  Put32(body_, options.localCompressedSize.value_or(zeroSizes ? 0 : entry.compressedSize));
  Put32(body_, options.localUncompressedSize.value_or(zeroSizes ? 0 : entry.uncompressedSize));
  Put16(body_, static_cast<uint32_t>(name.size()));
  Put16(body_, static_cast<uint32_t>(options.extraField.size()));
  body_ += name;
  body_ += options.extraField;
  entry.dataOffset = body_.size();
  body_ += packed;
  if (options.dataDescriptor) {
    if (options.descriptorSignature) Put32(body_, 0x08074B50);
    Put32(body_, crc);
    Put32(body_, entry.compressedSize);
    Put32(body_, entry.uncompressedSize);
  }

  Put32(central_, 0x02014B50);
  // The shift binds before the OR: host 3 gives 0x0314, with 20 for version 2.0 in the low byte.
  Put16(central_, static_cast<uint32_t>(options.hostSystem) << 8 | 20);
  Put16(central_, 20);
  Put16(central_, flags);
  Put16(central_, options.method);
  Put16(central_, 0);
  Put16(central_, 0x21);
  Put32(central_, crc);
  Put32(central_, entry.compressedSize);
  Put32(central_, entry.uncompressedSize);
  Put16(central_, static_cast<uint32_t>(name.size()));
  Put16(central_, 0);  // extra
  Put16(central_, 0);  // comment
  Put16(central_, 0);  // disk
  Put16(central_, 0);  // internal attributes
  Put32(central_, 0);  // external attributes
  Put32(central_, static_cast<uint32_t>(entry.localOffset));
  central_ += name;

  entries_.push_back(entry);
  return entries_.size() - 1;
}

size_t ZipWriter::AddStored(const std::string& name, const std::string& data) {
  ZipMemberOptions options;
  options.method = 0;
  return Add(name, data, options);
}

size_t ZipWriter::AddDeflated(const std::string& name, const std::string& data, int level) {
  ZipMemberOptions options;
  options.level = level;
  return Add(name, data, options);
}

size_t ZipWriter::AddDirectory(const std::string& name, uint8_t hostSystem) {
  ZipMemberOptions options;
  options.method = 0;
  options.hostSystem = hostSystem;
  // The trailing slash is what marks a directory, so it is added when absent, also to an empty
  // name.
  return Add(name.empty() || name.back() != '/' ? name + "/" : name, std::string(), options);
}

std::string ZipWriter::Finish(const std::string& comment) const {
  std::string out = body_;
  // The body opens the archive, so its length is where the directory starts. It is measured here,
  // after any change to the body. Nothing in the writer is altered, so members can still be added
  // and Finish called again.
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central_;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  // The count appears twice, for this disk and for the whole archive, which are the same here.
  Put16(out, static_cast<uint32_t>(entries_.size()));
  Put16(out, static_cast<uint32_t>(entries_.size()));
  Put32(out, static_cast<uint32_t>(central_.size()));
  Put32(out, centralOffset);
  Put16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
  return out;
}

}  // namespace korvo::testing
