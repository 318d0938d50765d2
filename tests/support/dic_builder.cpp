/*
 * Packs test dictionaries into byte strings and writes the dictd kind to disk. For a ".dic",
 * AddBlock gathers entries into blocks, and Build then lays out header, block data, block table
 * and first keys, taking any override in place of the number it worked out. The compressors share
 * Deflate, which runs one step on a stream its caller sets up and ends. WriteDictd joins the
 * articles into one run of bytes, indexes them by offset and length, and packs the run through
 * DictzipPack when asked.
 */
#include "support/dic_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "text/text_collation.h"

namespace korvo::testing {

namespace {

// Low byte first, whatever the host's byte order: 0x0409 becomes 09 04 00 00.
void PutNumber(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *out += static_cast<char>((value >> shift) & 0xFF);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs a single deflate call, so the buffer must hold the whole result: 64 bytes over
// compressBound leave slack for a gzip wrapper or a flush marker. The stream keeps its state
// between calls, which lets DictzipPack feed it chunk by chunk.
std::string Deflate(const std::string& data, int flush, z_stream* z) {
  std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z->avail_in = static_cast<uInt>(data.size());
  z->next_out = reinterpret_cast<Bytef*>(&out[0]);
  z->avail_out = static_cast<uInt>(out.size());
  deflate(z, flush);
  out.resize(out.size() - z->avail_out);
  return out;
}

}  // namespace

std::string DicBuilder::Entry(const std::u16string& headword, const std::string& article) const {
  return SortKey(locale, headword) + '\0' + article + '\0';
}

// The reference points into the blocks vector, so the next AddBlock may invalidate it; make
// changes to a block before adding another.
DicBlock& DicBuilder::AddBlock(const std::vector<std::pair<std::u16string, std::string>>& entries, bool compress) {
  DicBlock block;
  for (const auto& entry : entries) block.content += Entry(entry.first, entry.second);
  block.compress = compress;
  blocks.push_back(block);
  return blocks.back();
}

std::string DicBuilder::Build() const {
  std::string data;
  std::string records;
  std::string keys;
  uint32_t entries = 0;
  for (const DicBlock& b : blocks) {
    const std::string stored = b.stored ? *b.stored : b.compress ? ZlibPack(b.content) : b.content;
    data += stored;
    uint32_t count = 0;
    uint32_t lineFeeds = 0;
    size_t at = 0;
    // Fields alternate between key (0) and article (1), and only articles count. The content "a",
    // zero, "x\ny", zero gives one entry and one line feed, so a line excess of 2. A last field
    // without its zero runs to the end of the content.
    for (int field = 0; at < b.content.size(); field ^= 1) {
      size_t zero = b.content.find('\0', at);
      if (zero == std::string::npos) zero = b.content.size();
      if (field == 1) {
        ++count;
        lineFeeds += static_cast<uint32_t>(std::count(b.content.begin() + at, b.content.begin() + zero, '\n'));
      }
      at = zero + 1;
    }
    const std::string key = b.key ? *b.key : b.content.substr(0, b.content.find('\0'));
    // The size comes from the content even when the stored bytes are replaced, while the stored
    // size follows the bytes really written.
    PutNumber(&records, b.size ? *b.size : static_cast<uint32_t>(b.content.size()));
    PutNumber(&records, b.storedSize ? *b.storedSize : static_cast<uint32_t>(stored.size()));
    PutNumber(&records, b.keyLength ? *b.keyLength : static_cast<uint32_t>(key.size()));
    PutNumber(&records, b.entryCount ? *b.entryCount : count);
    PutNumber(&records, b.lineExcess ? *b.lineExcess : count + lineFeeds);
    keys += key;
    // Adds the counted entries, so a block's false entryCount leaves the header's total true.
    entries += count;
  }
  std::string file = magic;
  PutNumber(&file, locale);
  PutNumber(&file, entryCount ? *entryCount : entries);
  PutNumber(&file, codePage);
  // The table starts at the block count, after the data. The 20 is a four-byte magic and four
  // numbers of four bytes each, so a magic of another length needs its own tableOffset.
  PutNumber(&file, tableOffset ? *tableOffset : static_cast<uint32_t>(20 + data.size()));
  file += data;
  PutNumber(&file, blockCount ? *blockCount : static_cast<uint32_t>(blocks.size()));
  return file + records + keys;
}

std::string ZlibPack(const std::string& data) {
  // Goes in as the room available and comes back as the length written, to which the string is
  // then cut.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(n);
  return out;
}

std::string GzipPack(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out = Deflate(data, Z_FINISH, &z);
  deflateEnd(&z);
  return out;
}

// The chunk length must be above zero, or the loop would not advance, and it has to fit the
// header's 16-bit field, as does each packed size.
std::string DictzipPack(const std::string& data, uint32_t chunkLength) {
  z_stream z{};
  // Negative window bits give raw deflate data, since the gzip header and trailer are put together
  // by hand below.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string packed;
  std::vector<uint32_t> sizes;
  for (size_t at = 0; at < data.size(); at += chunkLength) {
    // A full flush ends the chunk on a byte boundary and forgets earlier data, so that a reader
    // can start inflating at any chunk.
    const std::string chunk = Deflate(data.substr(at, chunkLength), Z_FULL_FLUSH, &z);
    sizes.push_back(static_cast<uint32_t>(chunk.size()));
    packed += chunk;
  }
  // As dictzip does it, the stream ends in a block of its own after the last chunk.
  packed += Deflate(std::string(), Z_FINISH, &z);
  deflateEnd(&z);
  std::string field = "RA";
  // Version, chunk length and chunk count take six bytes, then two for each size. With 130 bytes
  // in chunks of 64 there are three chunks, so this is 12 and the whole field 16.
  const uint32_t fieldLength = 6 + 2 * static_cast<uint32_t>(sizes.size());
  auto put16 = [](std::string* out, uint32_t v) {
    *out += static_cast<char>(v & 0xFF);
    *out += static_cast<char>((v >> 8) & 0xFF);
  };
  put16(&field, fieldLength);
  put16(&field, 1);
  put16(&field, chunkLength);
  put16(&field, static_cast<uint32_t>(sizes.size()));
  for (uint32_t size : sizes) put16(&field, size);
  std::string out = "\x1F\x8B\x08\x04";
  // The length is given because the literal begins with zeros, which would otherwise end it at
  // once.
  out += std::string("\0\0\0\0\x02\x03", 6);
  put16(&out, static_cast<uint32_t>(field.size()));
  out += field + packed;
  const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  PutNumber(&out, crc);
  PutNumber(&out, static_cast<uint32_t>(data.size()));
  return out;
}

std::string DictdNumber(uint64_t value) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Digits are found lowest first and put in front, so 64 becomes "BA". The test comes last so
  // that zero still yields "A".
  do {
    out.insert(out.begin(), kDigits[value % 64]);
    value /= 64;
  } while (value);
  return out;
}

std::string WriteDictd(const std::string& base, const std::vector<std::pair<std::string, std::string>>& entries,
                       bool dictzip, uint32_t chunkLength) {
  std::string index;
  std::string data;
  for (const auto& entry : entries) {
    // Offset and length refer to the unpacked articles, so the index is the same with or without
    // dictzip. The offset is taken before the article is appended: after one of 3 bytes, an
    // article of 5 gets "D" and "F".
    index += entry.first + "\t" + DictdNumber(data.size()) + "\t" + DictdNumber(entry.second.size()) + "\n";
    data += entry.second;
  }
  WriteBytes(base + ".index", index);
  if (dictzip) {
    WriteBytes(base + ".dict.dz", DictzipPack(data, chunkLength));
  } else {
    WriteBytes(base + ".dict", data);
  }
  return base + ".index";
}

}  // namespace korvo::testing
