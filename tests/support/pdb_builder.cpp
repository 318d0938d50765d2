/*
 * Builds PalmDOC books as PDB bytes. BuildPdb cuts the text into pieces, compresses each on its
 * own if asked, and hands them to BuildPdbFromRecords, which writes the database header, the
 * record list and the records, noting every offset. The setters then overwrite single numbers in
 * finished bytes, finding their places through the same layout constants. Numbers are stored high
 * byte first.
 */
#include "support/pdb_builder.h"

#include <algorithm>
#include <cstring>

namespace korvo::testing {

namespace {

constexpr uint32_t kHeaderSize = 78;
constexpr uint32_t kEntrySize = 8;
// A match packs into two bytes: 11 bits of distance and 3 bits of length less three, hence 2047
// and lengths 3 to 10.
constexpr uint32_t kLongestDistance = 2047;
constexpr uint32_t kShortestMatch = 3;
constexpr uint32_t kLongestMatch = 10;
constexpr uint32_t kHashSize = 1 << 12;
constexpr int kChainSteps = 32;

void Put16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<char>(v & 0xFF);
}
void Put32(std::string& out, size_t at, uint32_t v) {
  Put16(out, at, v >> 16);
  Put16(out, at + 2, v & 0xFFFF);
}
uint32_t Get32(const std::string& in, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Bytes 1 to 8 announce a run of literals and those from 0x80 up are codes, so such text bytes
// can't stand for themselves.
bool NeedsEscape(unsigned char c) { return (c >= 0x01 && c <= 0x08) || c >= 0x80; }

// Different triples may share a hash; the compressor compares the actual bytes afterwards.
uint32_t Hash3(const unsigned char* p) { return ((p[0] << 8) ^ (p[1] << 4) ^ p[2]) & (kHashSize - 1); }

}  // namespace

std::string PalmDocCompress(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const uint32_t n = static_cast<uint32_t>(text.size());
  // The newest position for each hash, with previous linking to the older ones; -1 ends a chain.
  std::vector<int32_t> head(kHashSize, -1);
  std::vector<int32_t> previous(n, -1);
  auto insert = [&](uint32_t at) {
    // The last two positions have no three bytes to hash.
    if (at + kShortestMatch > n) return;
    uint32_t h = Hash3(s + at);
    previous[at] = head[h];
    head[h] = static_cast<int32_t>(at);
  };

  std::string out;
  out.reserve(n);
  uint32_t i = 0;
  while (i < n) {
    uint32_t bestLength = 0;
    uint32_t bestDistance = 0;
    if (i + kShortestMatch <= n) {
      int steps = kChainSteps;
      for (int32_t c = head[Hash3(s + i)]; c >= 0 && steps-- > 0; c = previous[c]) {
        const uint32_t distance = i - static_cast<uint32_t>(c);
        // Chains run from newest to oldest, so all that follow are farther still.
        if (distance > kLongestDistance) break;
        uint32_t length = 0;
        // Stops at the end of the text, but a match may overlap the current position: "aaaaa"
        // becomes "a" and a copy of four from distance 1, the pair 0x8009.
        const uint32_t limit = std::min(kLongestMatch, n - i);
        while (length < limit && s[c + length] == s[i + length]) ++length;
        // Being strict, this keeps the nearest of equally long matches.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == kLongestMatch) break;
        }
      }
    }
    if (bestLength >= kShortestMatch) {
      const uint32_t pair = 0x8000 | bestDistance << 3 | (bestLength - kShortestMatch);
      out.push_back(static_cast<char>(pair >> 8));
      out.push_back(static_cast<char>(pair & 0xFF));
      // Positions inside the match are entered too, so that later text can match from them.
      for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else if (s[i] == ' ' && i + 1 < n && s[i + 1] >= 0x40 && s[i + 1] <= 0x7F) {
      // A space and the character after it share one byte: space and "a" (0x61) give 0xE1.
      out.push_back(static_cast<char>(s[i + 1] ^ 0x80));
      insert(i);
      insert(i + 1);
      i += 2;
    } else if (NeedsEscape(s[i])) {
      uint32_t run = 1;
      while (run < 8 && i + run < n && NeedsEscape(s[i + run])) ++run;
      // The count comes before the raw bytes, at most eight: C3 A9 is written as 02 C3 A9.
      out.push_back(static_cast<char>(run));
      out.append(text, i, run);
      for (uint32_t k = 0; k < run; ++k) insert(i + k);
      i += run;
    } else {
      out.push_back(static_cast<char>(s[i]));
      insert(i);
      ++i;
    }
  }
  return out;
}

// Takes the records as they are, already compressed or deliberately malformed; textLength is
// written unchecked.
PdbFile BuildPdbFromRecords(const std::vector<std::string>& records, const PdbOptions& options,
                            uint32_t textLength) {
  const uint32_t textRecords = static_cast<uint32_t>(records.size());
  // The header record and trailing records count here, but not in the text record count at offset
  // 8 of the header record.
  const uint32_t databaseRecords = 1 + textRecords + options.trailingRecords;
  PdbFile pdb;
  // Two zero bytes follow the record list. With three records in all, the first starts at 78 + 24
  // + 2 = 104 and, after the 16-byte header record, the second at 120.
  pdb.bytes.assign(kHeaderSize + kEntrySize * databaseRecords + 2, '\0');
  std::string name = "Korvo fixture";
  std::memcpy(&pdb.bytes[0], name.data(), name.size());
  std::memcpy(&pdb.bytes[60], options.type.data(), std::min<size_t>(4, options.type.size()));
  std::memcpy(&pdb.bytes[64], options.creator.data(), std::min<size_t>(4, options.creator.size()));
  Put16(pdb.bytes, 76, databaseRecords);

  std::string header(16, '\0');
  // The override changes only the number, not how the records were packed.
  Put16(header, 0, options.compressionField.value_or(options.compressed ? 2 : 1));
  Put32(header, 4, textLength);
  Put16(header, 8, textRecords);
  Put16(header, 10, options.recordSize);

  std::vector<std::string> all;
  all.push_back(header);
  all.insert(all.end(), records.begin(), records.end());
  for (uint32_t k = 0; k < options.trailingRecords; ++k) all.push_back(std::string(8, static_cast<char>(0xEE)));

  for (uint32_t r = 0; r < all.size(); ++r) {
    // Taken before the record is appended, so it is where the record starts.
    const uint32_t offset = static_cast<uint32_t>(pdb.bytes.size());
    pdb.recordOffsets.push_back(offset);
    Put32(pdb.bytes, kHeaderSize + kEntrySize * r, offset);
    Put32(pdb.bytes, kHeaderSize + kEntrySize * r + 4, r);  // attributes and unique id
    pdb.bytes += all[r];
  }
  return pdb;
}

PdbFile BuildPdb(const std::string& text, const PdbOptions& options) {
  std::vector<std::string> records;
  // The record size must be above zero for the loop to advance. Each piece is compressed alone, so
  // no match reaches into another record.
  for (size_t at = 0; at < text.size(); at += options.recordSize) {
    std::string piece = text.substr(at, options.recordSize);
    records.push_back(options.compressed ? PalmDocCompress(piece) : piece);
  }
  // The length given is that of the text before compression.
  return BuildPdbFromRecords(records, options, static_cast<uint32_t>(text.size()));
}

uint32_t RecordOffset(const std::string& pdb, uint32_t index) { return Get32(pdb, kHeaderSize + kEntrySize * index); }

void SetRecordOffset(std::string& pdb, uint32_t index, uint32_t offset) {
  Put32(pdb, kHeaderSize + kEntrySize * index, offset);
}

void SetDatabaseRecordCount(std::string& pdb, uint16_t count) { Put16(pdb, 76, count); }

// Finds the header record through the list, so call it before moving record 0 with
// SetRecordOffset.
void SetTextRecordCount(std::string& pdb, uint16_t count) { Put16(pdb, RecordOffset(pdb, 0) + 8, count); }

}  // namespace korvo::testing
