#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fiction_book/run_table.h"
#include "heap/private_heap.h"

namespace korvo {
namespace {

// A run as it was appended.
struct Stored {
  uint32_t source;
  uint32_t length;
  uint32_t attrWord;
  std::u16string text;  // of an inline or pooled run
};

void Append(RunTable* table, const Stored& run) {
  if (run.attrWord & (run::kInline | run::kPooled)) {
    table->AppendText(run.text.data(), static_cast<uint32_t>(run.text.size()), run.attrWord);
  } else {
    table->Append(run.source, run.length, run.attrWord);
  }
}

// What reading the run back must give: an inline run keeps its first two characters in
// `source`, low half first.
void ExpectRun(const TextRun& got, const Stored& want, uint32_t i) {
  ASSERT_EQ(got.attrWord, want.attrWord) << i;
  if (want.attrWord & run::kInline) {
    uint32_t source = 0;
    for (size_t k = 0; k < want.text.size() && k < 2; ++k) source |= static_cast<uint32_t>(want.text[k]) << (16 * k);
    ASSERT_EQ(got.source, source) << i;
    ASSERT_EQ(got.length, want.text.size()) << i;
  } else if (want.attrWord & run::kPooled) {
    ASSERT_EQ(got.length, want.text.size()) << i;
    for (uint32_t k = 0; k < got.length; ++k) ASSERT_EQ(got.Unit(k), want.text[k]) << i << " at " << k;
  } else {
    ASSERT_EQ(got.source, want.source) << i;
    ASSERT_EQ(got.length, want.length) << i;
  }
}

TEST(RunTable, EveryKindOfRunComesBackAsItWasStored) {
  const std::u16string longText(100000, u'\u0416');  // longer than a chunk of the table
  const std::vector<Stored> cases = {
      {100, 20, 0, {}},                                        // a file run
      {120, 7, 0x0003, {}},                                    // right after it, another attribute word
      {90, 5, 0x0003 | run::kSpaceBefore, {}},                 // before the end of the run before
      {0xFFFFFFF0u, 0x20, run::kCdata | run::kSpaceAfter, {}},  // near the end of 32 bits, wrapping past it
      {5, 0xFFFFFFFFu, 0, {}},                                 // back to the start, the longest length
      {0, 0, 0, u""},                                          // inline runs of 0, 1 and 2 characters
      {0, 0, run::kInline | 0x8000, u"a"},
      {0, 0, run::kInline | run::kSpaceBefore | run::kSpaceAfter, u"\uFFFF\u4000"},
      {0, 0, run::kInline, u"abc"},                            // only two characters are kept
      {0, 0, run::kPooled, u"abc"},                            // pooled in one byte a character,
      {0, 0, run::kPooled | 0x0100, u"d\u00FF\u0100e"},        // and in two
      {0, 0, run::kPooled | run::kCdata, longText},
      {0, 1, run::kPicture | 0x0200, {}},                      // pictures in turn,
      {1, 1, run::kPicture | 0x0200, {}},
      {7, 1, run::kPicture | 0x0200 | run::kSpaceBefore, {}},  // one further on,
      {2, 3, run::kPicture | 0x0200, {}},                      // one back, longer than 1
      {300, 10, 0x0200, {}},                                   // and a file run after them
  };
  PrivateHeap heap(0);
  RunTable table;
  table.Init(&heap);
  std::vector<Stored> stored;
  // Many times over, so that they fall on both sides of checkpoints and chunk ends.
  for (int round = 0; round < 40; ++round) {
    for (const Stored& c : cases) {
      if (round % 2 == 1 && &c == &cases[11]) continue;  // the long one now and then
      Append(&table, c);
      stored.push_back(c);
    }
  }
  ASSERT_EQ(table.Count(), stored.size());
  for (uint32_t i = 0; i < stored.size(); ++i) ExpectRun(table[i], stored[i], i);
  for (uint32_t i = static_cast<uint32_t>(stored.size()); i-- > 0;) ExpectRun(table[i], stored[i], i);
}

TEST(RunTable, RandomRunsReadInAnyOrder) {
  std::mt19937 random(19);
  PrivateHeap heap(0);
  RunTable table;
  table.Init(&heap);
  std::vector<Stored> stored;
  uint32_t at = 0;
  uint32_t picture = 0;
  for (uint32_t i = 0; i < 20000; ++i) {
    Stored run{0, 0, random() % 4 == 0 ? static_cast<uint32_t>(random() & 0xFFFF) : 0x0001, {}};
    if (random() % 3 == 0) run.attrWord |= run::kSpaceBefore;
    if (random() % 3 == 0) run.attrWord |= run::kSpaceAfter;
    if (random() % 9 == 0) run.attrWord |= run::kCdata;
    switch (random() % 6) {
      case 0:
        run.attrWord |= run::kInline;
        for (uint32_t k = random() % 3; k > 0; --k) run.text.push_back(static_cast<char16_t>(random()));
        break;
      case 1:
        run.attrWord |= run::kPooled;
        for (uint32_t k = 3 + random() % (random() % 50 == 0 ? 5000 : 4); k > 0; --k)
          run.text.push_back(static_cast<char16_t>(random() % 2 ? 'a' + random() % 26 : random()));
        break;
      case 2:
        run.attrWord |= run::kPicture;
        run.source = random() % 8 == 0 ? static_cast<uint32_t>(random()) : picture;
        picture = run.source + 1;
        run.length = random() % 8 == 0 ? static_cast<uint32_t>(random()) : 1;
        break;
      default:
        // Mostly a little further on through the file; now and then a long way, or back.
        at += random() % 40 == 0 ? static_cast<uint32_t>(random()) : random() % 100;
        run.source = at;
        run.length = random() % 30 == 0 ? static_cast<uint32_t>(random()) : random() % 600;
        at += run.length;
        break;
    }
    Append(&table, run);
    stored.push_back(run);
  }
  for (uint32_t i = 0; i < stored.size(); ++i) ExpectRun(table[i], stored[i], i);
  for (int k = 0; k < 5000; ++k) {
    const uint32_t i = random() % stored.size();
    ExpectRun(table[i], stored[i], i);
    if (i + 1 < stored.size()) ExpectRun(table[i + 1], stored[i + 1], i + 1);
  }
}

TEST(RunTable, TakingASpaceBackChangesThatRunAlone) {
  PrivateHeap heap(0);
  RunTable table;
  table.Init(&heap);
  const uint32_t flags = run::kSpaceBefore | run::kSpaceAfter | run::kCdata;
  for (uint32_t i = 0; i < 300; ++i) {
    if (i % 2) {
      table.Append(i * 10, 5, flags | 0x0004);
    } else {
      table.AppendText(u"xy", 2, flags | run::kInline | 0x0004);
    }
  }
  // Runs read before are read again as they are now.
  EXPECT_TRUE(table[3].attrWord & run::kSpaceAfter);
  EXPECT_TRUE(table[140].attrWord & run::kSpaceAfter);
  table.ClearSpaceAfter(299);  // the last run
  table.ClearSpaceAfter(130);  // one behind a checkpoint, read from there
  table.ClearSpaceAfter(3);
  for (uint32_t i = 0; i < 300; ++i) {
    const TextRun r = table[i];
    const bool cleared = i == 299 || i == 130 || i == 3;
    EXPECT_EQ(r.attrWord, (cleared ? flags & ~run::kSpaceAfter : flags) | 0x0004 | (i % 2 ? 0 : run::kInline)) << i;
    EXPECT_EQ(r.source, i % 2 ? i * 10 : (u'y' << 16 | u'x')) << i;
  }
}

}  // namespace
}  // namespace korvo
