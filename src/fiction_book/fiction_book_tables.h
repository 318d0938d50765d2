#pragma once
// The compact tables a FictionBook file is parsed into. Text of more than four characters
// stays in the file: a run records only where its bytes are, and the paragraph is rebuilt
// from them when it is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "heap/chunked_array.h"
#include "document/paragraph.h"
#include "heap/string_map.h"
#include "heap/string_pool.h"

namespace korvo {

// Run flags, in the high byte of TextRun::attrWord; the low 16 bits are the attribute word.
namespace run {
constexpr uint32_t kCdata = 0x01000000;
constexpr uint32_t kSpaceBefore = 0x02000000;  // one space before the run's text
constexpr uint32_t kPooled = 0x04000000;       // source: index into FictionBookTables::pooledTexts
constexpr uint32_t kInline = 0x08000000;       // source: the one or two characters themselves
constexpr uint32_t kSpaceAfter = 0x10000000;   // one space after the run's text
constexpr uint32_t kPicture = 0x80000000;      // source: index into FictionBookTables::pictureNames
constexpr uint32_t kAttrMask = 0xFFFF;
}  // namespace run

// A file run (no kPooled, kInline, kPicture) is `length` bytes at file offset `source`;
// the other kinds count `length` characters.
struct TextRun {
  uint32_t source;
  uint32_t length;
  uint32_t attrWord;
};
static_assert(sizeof(TextRun) == 12, "a run costs twelve bytes");

// One paragraph. `runs` and `links` hold the low 22 bits of the first index and the count
// (10 bits); the index's high bits sit in `format` (bits 8-17 for runs, 18-27 for links), so
// books of any size keep their records at twenty bytes. A picture paragraph has bit 31 of
// `format` set and `runs` is the index of its picture id in pooledTexts.
struct ParagraphRecord {
  uint32_t runs;
  uint32_t offset;  // characters of the part before this paragraph
  uint32_t links;
  uint32_t indents;  // right bits 0-9, left 10-19, first line 20-29
  uint32_t format;   // alignment in bits 0-7

  static constexpr uint32_t kPictureBit = 0x80000000u;
  static constexpr uint32_t kPictureLength = 32;  // the placeholder characters of a picture paragraph
  static constexpr uint32_t kMaxCount = 1023;

  bool IsPicture() const { return (format & kPictureBit) != 0; }
  uint8_t Alignment() const { return static_cast<uint8_t>(format & 0xFF); }
  uint32_t FirstRun() const { return (runs & 0x3FFFFF) | ((format >> 8) & 0x3FF) << 22; }
  uint32_t RunCount() const { return runs >> 22; }
  uint32_t FirstLink() const { return (links & 0x3FFFFF) | ((format >> 18) & 0x3FF) << 22; }
  uint32_t LinkCount() const { return links >> 22; }
  uint32_t RightIndent() const { return indents & 0x3FF; }
  uint32_t LeftIndent() const { return (indents >> 10) & 0x3FF; }
  uint32_t FirstIndent() const { return (indents >> 20) & 0x3FF; }

  static ParagraphRecord Empty(uint32_t offset) { return ParagraphRecord{0, offset, 0, 0, 0}; }
  static uint32_t PackIndents(int32_t left, int32_t right, int32_t first) {
    auto clamp = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 500 ? 500 : v); };
    return clamp(right) | clamp(left) << 10 | clamp(first) << 20;
  }
  static ParagraphRecord Text(uint32_t firstRun, uint32_t runCount, uint32_t offset, uint32_t firstLink,
                              uint32_t linkCount, uint32_t indents, uint8_t alignment) {
    return ParagraphRecord{(firstRun & 0x3FFFFF) | runCount << 22, offset, (firstLink & 0x3FFFFF) | linkCount << 22,
                           indents,
                           alignment | (firstRun >> 22) << 8 | (firstLink >> 22) << 18};
  }
};
static_assert(sizeof(ParagraphRecord) == 20, "a paragraph costs twenty bytes");

// The same layout as a Paragraph's Reference.
struct LinkRecord {
  int32_t start;
  int32_t length;
  const char16_t* target;
};
static_assert(sizeof(LinkRecord) == sizeof(Reference), "links are copied into references as they are");

struct BinaryRecord {
  const char16_t* id;
  const char16_t* contentType;
  uint32_t runCount;
  uint32_t firstRun;
};

struct PartEntry {
  int32_t firstParagraph;
  int32_t paragraphCount;
  std::u16string name;
};

struct FictionBookTables {
  RecordTable<TextRun> runs;
  RecordTable<ParagraphRecord> paragraphs;  // every part's, with one end record after each
  RecordTable<LinkRecord> links;
  RecordTable<BinaryRecord> binaries;
  RecordTable<const char16_t*> pictureNames;  // the ids of inline pictures
  RecordTable<const char16_t*> pooledTexts;   // texts of pooled runs and picture paragraph ids
  StringPool strings;
  std::vector<PartEntry> parts;
  StringMap anchors;      // element id -> paragraph record
  StringMap binaryIndex;  // binary id -> binary record

  void Init(PrivateHeap* heap) {
    runs.Init(heap);
    paragraphs.Init(heap);
    links.Init(heap);
    binaries.Init(heap);
    pictureNames.Init(heap);
    pooledTexts.Init(heap);
    strings.Init(heap, 4096, false);
    anchors.Init(heap, false);
    binaryIndex.Init(heap, false);
  }
};

}  // namespace korvo
