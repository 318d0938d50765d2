#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "heap/chunked_bytes.h"
#include "heap/private_heap.h"

namespace korvo {
namespace {

TEST(Varint, NumbersOfEverySizeComeBackInTheBytesTheyNeed) {
  const struct {
    uint32_t value;
    size_t bytes;
  } cases[] = {{0, 1},          {1, 1},           {0x7F, 1},       {0x80, 2},          {0x3FFF, 2},
               {0x4000, 3},     {0x1FFFFF, 3},    {0x200000, 4},   {0x0FFFFFFF, 4},    {0x10000000, 5},
               {0x80000000, 5}, {0xFFFFFFFE, 5},  {0xFFFFFFFF, 5}};
  for (const auto& c : cases) {
    uint8_t bytes[kMaxVarint + 1];
    std::memset(bytes, 0xAA, sizeof bytes);
    const uint8_t* end = PutVarint(bytes, c.value);
    EXPECT_EQ(static_cast<size_t>(end - bytes), c.bytes) << c.value;
    EXPECT_EQ(bytes[c.bytes], 0xAA) << c.value;  // nothing written past it
    const uint8_t* p = bytes;
    EXPECT_EQ(GetVarint(&p), c.value);
    EXPECT_EQ(p, end) << c.value;
  }
}

TEST(ChunkedBytes, RecordsStayWholeInAChunkAndABigOneGetsItsOwn) {
  PrivateHeap heap(0);
  ChunkedBytes bytes;
  bytes.Init(&heap);
  // Records of every size from 1 to 97 bytes, then one of 200000 among them: each is read
  // back whole from its place, walking on from the first.
  std::vector<ChunkedBytes::Place> places;
  std::vector<uint32_t> sizes;
  for (uint32_t i = 0; i < 3000; ++i) {
    const uint32_t size = i == 1500 ? 200000 : 1 + i % 97;
    uint8_t* p = bytes.Reserve(size + 8);  // room asked for is more than is taken
    places.push_back(bytes.Reserved());
    sizes.push_back(size);
    for (uint32_t k = 0; k < size; ++k) p[k] = static_cast<uint8_t>(i + k);
    bytes.Commit(p + size);
  }
  ChunkedBytes::Cursor walk = bytes.At(places[0]);
  for (uint32_t i = 0; i < places.size(); ++i) {
    bytes.Next(&walk);
    const ChunkedBytes::Cursor at = bytes.At(places[i]);
    ASSERT_EQ(walk.at, at.at) << i;
    ASSERT_EQ(walk.chunk, at.chunk) << i;
    for (uint32_t k = 0; k < sizes[i]; ++k) ASSERT_EQ(walk.at[k], static_cast<uint8_t>(i + k)) << i;
    walk.at += sizes[i];
  }
  EXPECT_EQ(places[1500].offset, 0u);
  EXPECT_NE(places[1501].chunk, places[1500].chunk);
  EXPECT_GT(places.back().chunk, places[1501].chunk);  // chunks grew past the first few
  EXPECT_GE(bytes.Bytes(), 200000u + 3000u * 49);
  EXPECT_LT(bytes.Bytes(), 200000u + 3000u * 49 + 200000u);
}

}  // namespace
}  // namespace korvo
