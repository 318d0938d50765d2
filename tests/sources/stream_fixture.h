#pragma once
// What the packed-stream tests share: the smallest block grid (so that small fixtures span
// many blocks), files written to a temporary folder, and reading a stream back through the
// BufferedStream that every document reads through.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/file.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/byte_stream.h"
#include "support/temp_dir.h"

namespace korvo::testing {

class SmallBlockTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBlock = 8192;

  // Writes the bytes under a fresh name and opens them as the opener would.
  std::unique_ptr<File> WriteAndOpen(const std::string& bytes) {
    std::string path = dir.WriteFile("f" + std::to_string(++files_), bytes);
    auto file = std::make_unique<File>();
    EXPECT_TRUE(file->Open(FromUtf8(path)));
    lastPath = path;
    return file;
  }
  // The same, as the stream of a plain file on the small grid.
  std::unique_ptr<ByteStream> WriteAndStream(const std::string& bytes) {
    return std::make_unique<FileStream>(WriteAndOpen(bytes), kBlock);
  }

  TempDir dir;
  std::string lastPath;

 private:
  int files_ = 0;
};

inline std::string ReadAll(BufferedStream& reader) {
  std::string out;
  reader.Seek(0);
  char piece[3000];  // not a divisor of the block size, so copies straddle blocks
  for (uint32_t n; (n = reader.Read(piece, sizeof piece)) > 0;) out.append(piece, n);
  return out;
}

// Reads runs at scattered positions, forwards and backwards, and compares them with the
// text; returns the first position that differs, or -1.
inline int64_t FirstScatteredMismatch(BufferedStream& reader, const std::string& text, unsigned seed) {
  if (text.empty()) return -1;
  std::mt19937 random(seed);
  std::string got;
  for (int i = 0; i < 60; ++i) {
    uint32_t at = static_cast<uint32_t>(random() % text.size());
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(1 + random() % 20000, text.size() - at));
    got.resize(want);
    reader.Seek(at);
    uint32_t n = reader.Read(&got[0], want);
    if (n != want || got.compare(0, want, text, at, want) != 0) return at;
  }
  return -1;
}

// Text with what the packers care about: words and spaces, repeats, bytes above 0x7F and
// the control bytes 1..8.
inline std::string MixedText(size_t size, unsigned seed) {
  static const char* const words[] = {"the ",   "reader ", "Korvo ", "page ",   "\xCA\xED\xE8\xE3\xE0 ",
                                      "\x01\x02", "line\n", "zip ",  "\xFF\x80", "tab\t"};
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) {
    if (random() % 7 == 0) out.push_back(static_cast<char>(random() % 256));
    out += words[random() % 10];
  }
  out.resize(size);
  return out;
}

}  // namespace korvo::testing
