/*
 * Exercises the containers that take their memory from a PrivateHeap, and then the heap itself.
 * The tests watch what callers rely on when a container grows: records and strings keep their
 * addresses, map entries survive a larger bucket table, and a reallocated block keeps its bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "heap/chunked_array.h"
#include "heap/private_heap.h"
#include "heap/string_map.h"
#include "heap/string_pool.h"

namespace korvo {
namespace {

TEST(ChunkedArray, RecordsFillChunksOf1024AndNeverMove) {
  PrivateHeap heap;
  ChunkedArray array;
  array.Init(sizeof(uint32_t), &heap, false);
  std::vector<uint32_t*> addresses;
  // 20000 records need 20 chunks, as 19 hold only 19456.
  for (uint32_t i = 0; i < 20000; ++i) {  // past 16 chunks: the slot array grows
    auto* r = static_cast<uint32_t*>(array.Append());
    *r = i * 7;
    addresses.push_back(r);
  }
  EXPECT_EQ(array.Count(), 20000u);
  for (uint32_t i = 0; i < 20000; ++i) {
    // Addresses taken while appending must still be right after all the growth.
    ASSERT_EQ(array.At(i), addresses[i]);
    ASSERT_EQ(*static_cast<uint32_t*>(array.At(i)), i * 7);
  }
  // Record 1023 closes the first chunk; record 1024 opens the second.
  EXPECT_EQ(static_cast<char*>(array.At(1023)) - static_cast<char*>(array.At(0)), 1023 * 4);
  EXPECT_NE(static_cast<char*>(array.At(1024)) - static_cast<char*>(array.At(1023)), 4);
}

TEST(StringPool, StringsStayPutAndLongOnesGetTheirOwnBlock) {
  PrivateHeap heap;
  StringPool pool;
  pool.Init(&heap, 16, true);
  const char16_t* a = pool.Store(u"first", 5);
  std::u16string longText(100, u'x');
  // Far longer than the 16 given to Init, with short strings stored before and after it.
  const char16_t* b = pool.Store(longText.data(), 100);
  const char16_t* c = pool.Store(u"third", 5);
  EXPECT_EQ(std::u16string(a), u"first");
  EXPECT_EQ(std::u16string(b), longText);
  EXPECT_EQ(std::u16string(c), u"third");
  // The earlier pointers must not be read after this; the pool itself works on without another
  // Init.
  pool.FreeAll();
  const char16_t* d = pool.Store(u"again", 5);
  EXPECT_EQ(std::u16string(d), u"again");
}

TEST(StringMap, GrowsAtOneEntryPerThreeBucketsAndKeepsEveryKey) {
  PrivateHeap heap;
  StringMap map;
  map.Init(&heap, false);
  std::vector<std::u16string> keys;
  // The last character differs for each key, so the keys stay distinct when the letters wrap after
  // 26.
  for (int i = 0; i < 42; ++i) keys.push_back(u"id" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i));
  for (int i = 0; i < 42; ++i) map.Find(keys[i].c_str(), true, true)->value = i;
  EXPECT_EQ(map.BucketCount(), 128u);
  // 128 buckets divided by 3 gives 42, so the 43rd entry doubles the table.
  map.Find(u"the43rd", true, true)->value = 42;
  EXPECT_EQ(map.BucketCount(), 256u);
  for (int i = 0; i < 42; ++i) {
    int32_t v = -1;
    ASSERT_TRUE(map.Lookup(keys[i].c_str(), &v)) << i;
    EXPECT_EQ(v, i);
  }
  // Case matters, a failed look-up adds nothing, and copied keys do not point at the caller's.
  EXPECT_EQ(map.Find(u"IDA0", false, false), nullptr);
  map.Find(u"Note", true, true)->value = 1;
  map.Find(u"note", true, true)->value = 2;
  int32_t v = 0;
  EXPECT_TRUE(map.Lookup(u"Note", &v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(map.Lookup(u"NOTE", &v));
  // 42 keys, the 43rd, and two spellings of "note" make 45.
  EXPECT_EQ(map.Count(), 45u);
  EXPECT_EQ(StringMap::Hash(u""), 0u);
}

TEST(PrivateHeap, ReallocationKeepsContentsAndShrinkingStaysInPlace) {
  PrivateHeap heap(65536);
  auto* small = static_cast<char*>(heap.Allocate(10));
  std::memcpy(small, "0123456789", 10);
  // The old pointer must not be used after this, as growing may move the block.
  auto* grown = static_cast<char*>(heap.Reallocate(small, 5000));
  EXPECT_EQ(std::string(grown, 10), "0123456789");
  EXPECT_TRUE(heap.ShrinkInPlace(grown, 100));
  auto* big = static_cast<char*>(heap.Allocate(1 << 20));  // beyond an arena: a block of its own
  big[(1 << 20) - 1] = 'z';
  auto* bigger = static_cast<char*>(heap.Reallocate(big, 2 << 20));
  // The last byte of the old megabyte shows that the whole block was carried over.
  EXPECT_EQ(bigger[(1 << 20) - 1], 'z');
  heap.Free(bigger);
}

}  // namespace
}  // namespace korvo
