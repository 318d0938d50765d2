/*
 * Builds ZIP archives in memory byte by byte, with zlib supplying the deflate data and the CRCs.
 * The Add methods all end in Write, which appends the local header, data and descriptor to body_
 * and, in the same call, the matching record to central_. Finish and WriteSparse then put out the
 * body followed by Tail, which holds the directory and the end records. Zeros from AddZeros exist
 * only as places in holeAt_ and the total in holes_, so a member's offset in the archive is its
 * place in body_ plus the holes before it.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <fstream>
#include <initializer_list>
#include <stdexcept>

namespace korvo::testing {

namespace {

// ZIP numbers are little-endian, so the low byte goes first: 0x0800 becomes 00 08. Only the low 16
// bits are written, so a name, extra field or comment has to stay within 65535 bytes.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first, so the signature 0x04034B50 comes out as 50 4B 03 04, "PK" and the
// bytes 3 and 4.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// In a 32-bit size or offset field this value sends the reader to the ZIP64 records for the real
// number.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

// A ZIP64 extra field holding these values.
std::string Zip64Extra(std::initializer_list<uint64_t> values) {
  std::string extra;
  // The length after the id counts the values alone: two values give 16, three give 24. Readers go
  // by position, so callers pass the uncompressed size, the compressed size and then the offset.
  Put16(extra, 0x0001);
  Put16(extra, static_cast<uint32_t>(8 * values.size()));
  for (uint64_t v : values) Put64(extra, v);
  return extra;
}

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
  z_stream z{};
  // Negative window bits ask zlib for raw deflate, without its own header and checksum; a ZIP
  // member keeps its CRC in the ZIP headers.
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
    // All input is offered at once, so each call says Z_FINISH. When the piece fills before the
    // end, the result is not yet Z_STREAM_END and the loop offers the piece again. Empty data
    // still takes one turn, which yields a short final block.
    rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.append(piece, 0, piece.size() - z.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

namespace {

// One deflate call packs everything, as the output is sized beforehand from deflateBound. The
// flush decides how the result can be used: Z_FULL_FLUSH stops on a byte boundary with the stream
// still open, Z_FINISH closes it.
std::string DeflateZeros(size_t count, int level, int flush) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  const std::string zeros(count, '\0');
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
  // For 2.5 MiB the piece is used twice and the last 512 KiB are packed here. An exact multiple
  // still makes this call, with a count of 0, because Z_FINISH writes the final block that ends
  // the stream.
  return out + DeflateZeros(static_cast<size_t>(count % kPiece), level, Z_FINISH);
}

size_t ZipWriter::Add(const std::string& name, const std::string& data, const ZipMemberOptions& options) {
  const std::string packed = options.method == 8 ? RawDeflate(data, options.level) : data;
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return Write(name, packed, static_cast<uint32_t>(data.size()), crc, options);
}

size_t ZipWriter::AddPrepacked(const std::string& name, const std::string& packed, uint64_t uncompressedSize,
                               uint32_t crc, const ZipMemberOptions& options) {
  // The copy forces method 8 over whatever the options say. Size and CRC are written as given; the
  // data is not unpacked to compare them.
  ZipMemberOptions deflated = options;
  deflated.method = 8;
  return Write(name, packed, uncompressedSize, crc, deflated);
}

size_t ZipWriter::Write(const std::string& name, const std::string& packed, uint64_t uncompressedSize, uint32_t crc,
                        const ZipMemberOptions& options, uint64_t unwritten) {
  uint16_t flags = options.extraFlags;
  if (options.utf8Name) flags |= 0x0800;
  if (options.dataDescriptor) flags |= 0x0008;
  const uint16_t version = options.zip64 ? 45 : 20;

  Entry entry;
  entry.name = name;
  // Taken before the first header byte is appended, because Offset() moves with body_.
  entry.localOffset = Offset();
  entry.compressedSize = packed.size() + unwritten;
  entry.uncompressedSize = uncompressedSize;

  const bool zeroSizes = options.dataDescriptor;
  std::string localExtra = options.extraField;
  if (options.zip64) {
    localExtra = Zip64Extra({zeroSizes ? 0 : entry.uncompressedSize, zeroSizes ? 0 : entry.compressedSize}) +
                 localExtra;
  }
  // ZIP64 wins over the data descriptor: with both, these fields hold the marker and the zeros
  // stand in the extra field.
  const uint32_t localCompressed =
      options.zip64 ? kZip64Marker : zeroSizes ? 0 : static_cast<uint32_t>(entry.compressedSize);
  const uint32_t localUncompressed =
      options.zip64 ? kZip64Marker : zeroSizes ? 0 : static_cast<uint32_t>(entry.uncompressedSize);
  Put32(body_, 0x04034B50);
  Put16(body_, version);
  Put16(body_, flags);
  Put16(body_, options.method);
  Put16(body_, 0);  // time
  Put16(body_, 0x21);  // date: 1980-01-01
  Put32(body_, zeroSizes ? 0 : crc);
  // An override replaces even the ZIP64 marker, while the entry, the descriptor and the central
  // record keep the true sizes.
  Put32(body_, options.localCompressedSize.value_or(localCompressed));
  Put32(body_, options.localUncompressedSize.value_or(localUncompressed));
  Put16(body_, static_cast<uint32_t>(name.size()));
  Put16(body_, static_cast<uint32_t>(localExtra.size()));
  body_ += name;
  body_ += localExtra;
  entry.dataOffset = Offset();
  body_ += packed;
  if (unwritten > 0) {
    // The hole is noted by its place in body_, which does not grow for it; holes_ does, so later
    // offsets count the zeros.
    holeAt_.emplace_back(body_.size(), unwritten);
    holes_ += unwritten;
  }
  if (options.dataDescriptor) {
    if (options.descriptorSignature) Put32(body_, 0x08074B50);
    Put32(body_, crc);
    // The descriptor puts the compressed size first, the reverse of the extra field. The ZIP64
    // form takes 20 bytes, or 24 with the signature.
    if (options.zip64) {
      Put64(body_, entry.compressedSize);
      Put64(body_, entry.uncompressedSize);
    } else {
      Put32(body_, static_cast<uint32_t>(entry.compressedSize));
      Put32(body_, static_cast<uint32_t>(entry.uncompressedSize));
    }
  }

  const std::string centralExtra =
      options.zip64 ? Zip64Extra({entry.uncompressedSize, entry.compressedSize, entry.localOffset}) : std::string();
  Put32(central_, 0x02014B50);
  // The shift binds tighter than the OR: host 3 with version 20 gives 0x0314.
  Put16(central_, static_cast<uint32_t>(options.hostSystem) << 8 | version);
  Put16(central_, version);
  Put16(central_, flags);
  Put16(central_, options.method);
  Put16(central_, 0);
  Put16(central_, 0x21);
  Put32(central_, crc);
  Put32(central_, options.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.compressedSize));
  Put32(central_, options.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.uncompressedSize));
  Put16(central_, static_cast<uint32_t>(name.size()));
  Put16(central_, static_cast<uint32_t>(centralExtra.size()));
  Put16(central_, 0);  // comment
  Put16(central_, 0);  // disk
  Put16(central_, 0);  // internal attributes
  Put32(central_, 0);  // external attributes
  // Without zip64 the offset has to fit in 32 bits, so a small member added behind a hole of
  // several GiB needs options.zip64 too.
  Put32(central_, options.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.localOffset));
  central_ += name;
  central_ += centralExtra;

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
  // The final slash is what marks a directory, so it is added when missing: "docs" becomes
  // "docs/", and an empty name "/".
  return Add(name.empty() || name.back() != '/' ? name + "/" : name, std::string(), options);
}

size_t ZipWriter::AddZeros(const std::string& name, uint64_t size) {
  ZipMemberOptions options;
  options.method = 0;
  options.zip64 = true;
  return Write(name, std::string(), size, 0, options, size);
}

std::string ZipWriter::Finish(const std::string& comment, bool zip64End) const {
  // Offsets already count the holes that body_ lacks, so joining body_ and the tail would put
  // later records in the wrong place.
  if (holes_ > 0) throw std::logic_error("an archive with unwritten zeros is written by WriteSparse");
  return body_ + Tail(comment, zip64End);
}

void ZipWriter::WriteSparse(const std::string& path, bool zip64End) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  size_t from = 0;
  uint64_t at = 0;
  // `from` is a place in body_, `at` one in the file. With a hole of 5000 after 60 bytes, those 60
  // are written, the file moves to 5060 and body_ goes on from byte 60. The holes are in rising
  // order because Write notes them as body_ grows.
  for (const auto& [where, length] : holeAt_) {
    out.write(body_.data() + from, static_cast<std::streamsize>(where - from));
    at += where - from + length;
    out.seekp(static_cast<std::streamoff>(at));
    from = where;
  }
  out.write(body_.data() + from, static_cast<std::streamsize>(body_.size() - from));
  // The tail is at least the 22 bytes of an end record, so real bytes follow even a hole at the
  // very end and give the file its full length.
  const std::string tail = Tail(std::string(), zip64End);
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  // The stream keeps its error state, so this one check also catches a failed open, write or seek.
  if (!out.flush()) throw std::runtime_error("can't write " + path);
}

std::string ZipWriter::Tail(const std::string& comment, bool zip64End) const {
  std::string out;
  const uint64_t centralOffset = Offset();
  out += central_;
  if (zip64End) {
    const uint64_t recordOffset = centralOffset + central_.size();
    Put32(out, 0x06064B50);
    // Two versions of 2 bytes, two disk numbers of 4 and four values of 8 make 44; the signature
    // and this field itself are not counted.
    Put64(out, 44);  // the size of the rest of the record
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);  // this disk
    Put32(out, 0);  // the disk of the central directory
    Put64(out, entries_.size());
    Put64(out, entries_.size());
    Put64(out, central_.size());
    Put64(out, centralOffset);
    Put32(out, 0x07064B50);
    Put32(out, 0);
    // The locator follows the ZIP64 end record and gives its offset, by which a reader coming from
    // the end of the file finds it.
    Put64(out, recordOffset);
    Put32(out, 1);  // disks in all
  }
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, zip64End ? 0xFFFF : static_cast<uint32_t>(entries_.size()));
  Put16(out, zip64End ? 0xFFFF : static_cast<uint32_t>(entries_.size()));
  Put32(out, zip64End ? kZip64Marker : static_cast<uint32_t>(central_.size()));
  Put32(out, zip64End ? kZip64Marker : static_cast<uint32_t>(centralOffset));
  Put16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
  return out;
}

}  // namespace korvo::testing
