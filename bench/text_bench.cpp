// Decoding throughput of the program's own table and UTF-8 decoders, which a plain-text book
// runs over every paragraph, and the cost of detecting the encoding at each open.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/code_page.h"

namespace korvo {
namespace {

// Times decoding by turning short built-in passages into bytes, repeating them to about 4 MB and
// decoding the whole block in each iteration. The encoders here only prepare input and run outside
// the timed loops. Detection is timed apart, on a sample of 1024 bytes.
constexpr size_t kTextBytes = 4 << 20;

const std::u16string kProse =
    u"Вечером над рекой поднялся туман, и старый паромщик долго сидел на берегу, глядя, как "
    u"медленно гаснут огни деревни. Он думал о том, что завтра снова придётся переправлять "
    u"людей, телеги и скот, а лодка давно просит починки.\r\n";

const std::u16string kLatinProse =
    u"In the evening a mist rose over the river, and the old ferryman sat on the bank for a long "
    u"time, watching the lights of the village go out one by one.\r\n";

// Searches the decoding table backwards for each character, and writes '?' for one the table
// lacks. Up to 256 comparisons a character are affordable because only one passage is encoded
// before it is repeated.
std::vector<uint8_t> Encode1251(const std::u16string& text) {
  const BuiltinTable* table = GetBuiltinTable(FindCodePage(1251));
  std::vector<uint8_t> bytes;
  for (char16_t ch : text) {
    int byte = '?';
    for (int b = 0; b < 256; ++b)
      if (table->unicode[b] == ch) byte = b;
    bytes.push_back(static_cast<uint8_t>(byte));
  }
  return bytes;
}

// Encodes each UTF-16 unit by itself, so the text must hold no surrogate pairs. For example U+0412
// gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x12 = 0x92.
std::vector<uint8_t> EncodeUtf8(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t ch : text) {
    if (ch < 0x80) {
      bytes.push_back(static_cast<uint8_t>(ch));
    } else if (ch < 0x800) {
      bytes.push_back(static_cast<uint8_t>(0xC0 | (ch >> 6)));
      bytes.push_back(static_cast<uint8_t>(0x80 | (ch & 0x3F)));
    } else {
      bytes.push_back(static_cast<uint8_t>(0xE0 | (ch >> 12)));
      bytes.push_back(static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F)));
      bytes.push_back(static_cast<uint8_t>(0x80 | (ch & 0x3F)));
    }
  }
  return bytes;
}

// Adds whole copies only, so the result may run past total by less than one piece, which the
// reserve allows for. The piece must not be empty, or the loop would never end.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& piece, size_t total) {
  std::vector<uint8_t> bytes;
  bytes.reserve(total + piece.size());
  while (bytes.size() < total) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// What the plain-text document does per paragraph: size the buffer, then fill it.
void DecodeText(benchmark::State& state, uint32_t id, const std::vector<uint8_t>& bytes) {
  const int index = FindCodePage(id);
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // Allocated once, outside the timing; the loop measures the length again but reuses this buffer.
  std::vector<char16_t> out(DecodedLength(index, bytes.data(), n));
  for (auto _ : state) {
    uint32_t length = DecodedLength(index, bytes.data(), n);
    Decode(index, bytes.data(), n, out.data(), length);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // The rate is of encoded bytes, so a Russian letter counts once in windows-1251 and twice in
  // UTF-8.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_DecodeWindows1251(benchmark::State& state) {
  // Static, so the block is built once even when the library calls the function again to settle
  // the iteration count.
  static const std::vector<uint8_t> bytes = Repeat(Encode1251(kProse), kTextBytes);
  DecodeText(state, 1251, bytes);
}
BENCHMARK(BM_DecodeWindows1251)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8Russian(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = Repeat(EncodeUtf8(kProse), kTextBytes);
  DecodeText(state, 65001, bytes);
}
BENCHMARK(BM_DecodeUtf8Russian)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8Latin(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = Repeat(EncodeUtf8(kLatinProse), kTextBytes);
  DecodeText(state, 65001, bytes);
}
BENCHMARK(BM_DecodeUtf8Latin)->Unit(benchmark::kMillisecond);

void BM_DetectCodePage(benchmark::State& state) {
  std::vector<uint8_t> sample = Repeat(Encode1251(kProse), 1024);
  // Repeat stops at a whole passage, so the excess is cut off; with one byte a character no letter
  // is split.
  sample.resize(1024);
  for (auto _ : state) benchmark::DoNotOptimize(DetectCodePage(sample.data(), 1024));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_DetectCodePage);

}  // namespace
}  // namespace korvo
