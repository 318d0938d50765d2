// Recognising the encoding of an unlabelled text from its first bytes.
#include "text/builtin_tables.h"
#include "text/code_page.h"
#include "text/letter_pair_weights.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

constexpr uint32_t kSampleLimit = 1024;
constexpr uint32_t kMinimumScore = 5;
constexpr uint32_t kLatin = 1252;
constexpr uint32_t kUtf8 = 65001;

// How Russian the bytes look when read through this table. Row and column 0 of the
// weights are zero, so a non-letter on either side of a pair adds nothing.
uint32_t Score(const BuiltinTable& table, const uint8_t* bytes, uint32_t n) {
  uint32_t score = 0;
  uint8_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t letter = table.letterClass[bytes[i]];
    score += kLetterPairWeights[previous][letter];
    previous = letter;
  }
  return score;
}

int IndexOf(uint32_t id) {
  int index = FindCodePage(id);
  return index >= 0 ? index : FindCodePage(kLatin);
}

}  // namespace

int DetectCodePage(const uint8_t* bytes, uint32_t n) {
  if (!bytes || n < 3) return IndexOf(kLatin);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return IndexOf(kUtf8);
  if (n > kSampleLimit) n = kSampleLimit;
  if (LooksLikeUtf8(bytes, n)) return IndexOf(kUtf8);

  uint32_t bestId = kLatin;
  uint32_t bestScore = 0;
  for (const BuiltinTable& table : kBuiltinTables) {
    uint32_t score = Score(table, bytes, n);
    if (score > bestScore) {
      bestScore = score;
      bestId = table.id;
    }
  }
  return IndexOf(bestScore < kMinimumScore ? kLatin : bestId);
}

}  // namespace korvo
