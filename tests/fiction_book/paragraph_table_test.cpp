#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fiction_book/paragraph_table.h"
#include "heap/private_heap.h"

namespace korvo {
namespace {

void ExpectRecord(const ParagraphRecord& got, const ParagraphRecord& want, uint32_t i) {
  ASSERT_EQ(got.kind, want.kind) << i;
  ASSERT_EQ(got.offset, want.offset) << i;
  if (want.kind == ParagraphRecord::kEmpty) {
    // An empty record has nothing but its offset.
    ASSERT_EQ(got.runCount + got.linkCount + got.indents + got.alignment, 0u) << i;
    return;
  }
  ASSERT_EQ(got.indents, want.indents) << i;
  ASSERT_EQ(got.alignment, want.alignment) << i;
  if (want.kind == ParagraphRecord::kPicture) {
    ASSERT_EQ(got.picture, want.picture) << i;
    return;
  }
  ASSERT_EQ(got.firstRun, want.firstRun) << i;
  ASSERT_EQ(got.runCount, want.runCount) << i;
  ASSERT_EQ(got.firstLink, want.firstLink) << i;
  ASSERT_EQ(got.linkCount, want.linkCount) << i;
}

// The records of a book of short paragraphs with all the rest now and then: long ones, many
// runs and links, runs and links no paragraph took, empty lines, pictures, changes of
// indents and alignment, and parts whose offsets restart at 0.
std::vector<ParagraphRecord> Records(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<ParagraphRecord> records;
  uint32_t offset = 0, run = 0, link = 0, picture = 0;
  uint32_t indents = ParagraphRecord::PackIndents(0, 0, 75);
  uint8_t alignment = 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t dice = random() % 100;
    if (dice < 3) {
      indents = ParagraphRecord::PackIndents(random() % 600, random() % 600, random() % 600);
      alignment = static_cast<uint8_t>(random() % 256);
    }
    if (dice == 3) offset = 0;  // a new part
    if (dice == 4) offset += static_cast<uint32_t>(random());  // far on
    if (dice < 12 && dice >= 5) {
      records.push_back(ParagraphRecord::Empty(offset));
      continue;
    }
    if (dice == 12) {
      records.push_back(ParagraphRecord::Picture(random() % 2 ? picture++ : static_cast<uint32_t>(random()), offset,
                                                 indents, alignment));
      offset += ParagraphRecord::kPictureLength;
      continue;
    }
    if (dice == 13) run += random() % 5;  // runs no paragraph took
    if (dice == 14) link += 1 + random() % 3;
    const uint32_t runs = dice < 20 ? random() % 1024 : dice < 30 ? 1 + random() % 8 : 1;
    const uint32_t links = dice < 25 ? random() % 1024 : dice < 35 ? random() % 3 : 0;
    records.push_back(ParagraphRecord::Text(run, runs, offset, link, links, indents, alignment));
    run += runs;
    link += links;
    // Lengths about the short form's limit of 63, and now and then long ones.
    offset += dice < 90 ? random() % 70 : static_cast<uint32_t>(random() % 100000);
  }
  return records;
}

TEST(ParagraphTable, RecordsOfEveryKindComeBackAsTheyWereStored) {
  PrivateHeap heap(0);
  ParagraphTable table;
  table.Init(&heap);
  const std::vector<ParagraphRecord> records = Records(30000, 6);
  for (const ParagraphRecord& r : records) table.Append(r);
  ASSERT_EQ(table.Count(), records.size());
  for (uint32_t i = 0; i < records.size(); ++i) ExpectRecord(table[i], records[i], i);
  // Backwards, a paragraph and the one after it in turn, then anywhere.
  for (uint32_t i = static_cast<uint32_t>(records.size()); i-- > 0;) ExpectRecord(table[i], records[i], i);
  for (uint32_t i = 0; i + 1 < records.size(); ++i) {
    ExpectRecord(table[i + 1], records[i + 1], i + 1);
    ExpectRecord(table[i], records[i], i);
    ExpectRecord(table[i + 1], records[i + 1], i + 1);
  }
  std::mt19937 random(8);
  for (int k = 0; k < 20000; ++k) {
    const uint32_t i = random() % records.size();
    ExpectRecord(table[i], records[i], i);
  }
}

TEST(ParagraphTable, EdgesOfTheShortForms) {
  // The distances and counts where a record's form changes, around a checkpoint.
  std::vector<ParagraphRecord> records;
  const uint32_t indents = ParagraphRecord::PackIndents(0, 0, 0);
  uint32_t offset = 0, run = 0;
  for (uint32_t distance : {0u, 62u, 63u, 64u, 65u, 127u, 128u, 0xFFFFFFFFu}) {
    for (uint32_t runs : {0u, 1u, 6u, 7u, 8u, 1023u, 1024u}) {
      records.push_back(ParagraphRecord::Text(run, runs, offset, 0, 0, indents, 0));
      run += runs;
      offset += distance;
      records.push_back(ParagraphRecord::Empty(offset));
      offset += distance;
    }
  }
  PrivateHeap heap(0);
  ParagraphTable table;
  table.Init(&heap);
  for (const ParagraphRecord& r : records) table.Append(r);
  for (uint32_t i = 0; i < records.size(); ++i) ExpectRecord(table[i], records[i], i);
  for (uint32_t i = static_cast<uint32_t>(records.size()); i-- > 0;) ExpectRecord(table[i], records[i], i);
}

}  // namespace
}  // namespace korvo
