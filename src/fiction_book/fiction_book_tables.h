#pragma once
// The compact tables a FictionBook file is parsed into. Text of more than four characters
// stays in the file: a run records only where its bytes are, and the paragraph is rebuilt
// from them when it is shown. Runs and paragraphs are packed (paragraph_table.h, run_table.h):
// a short paragraph of one run costs a few bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "document/paragraph.h"
#include "fiction_book/paragraph_table.h"
#include "fiction_book/run_table.h"
#include "heap/chunked_array.h"
#include "heap/string_map.h"
#include "heap/string_pool.h"

namespace korvo {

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
  RunTable runs;
  ParagraphTable paragraphs;  // every part's, with one end record after each
  RecordTable<LinkRecord> links;
  RecordTable<BinaryRecord> binaries;
  RecordTable<const char16_t*> pictureNames;  // the ids of inline pictures and picture paragraphs
  StringPool strings;
  std::vector<PartEntry> parts;
  StringMap anchors;      // element id -> paragraph record
  StringMap binaryIndex;  // binary id -> binary record

  // What the records of runs, paragraphs, links, binaries and pictures take.
  uint64_t Bytes() const {
    return runs.Bytes() + paragraphs.Bytes() + uint64_t(links.Count()) * sizeof(LinkRecord) +
           uint64_t(binaries.Count()) * sizeof(BinaryRecord) + uint64_t(pictureNames.Count()) * sizeof(const char16_t*);
  }

  void Init(PrivateHeap* heap) {
    runs.Init(heap);
    paragraphs.Init(heap);
    links.Init(heap);
    binaries.Init(heap);
    pictureNames.Init(heap);
    strings.Init(heap, 4096, false);
    anchors.Init(heap, false);
    binaryIndex.Init(heap, false);
  }
};

}  // namespace korvo
