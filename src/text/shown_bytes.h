#pragma once
// What a text in a code page of one character per byte shows (text/shown_text.h), counted
// straight from its bytes: whether a byte is white space, a soft hyphen or a character shown
// depends on the byte alone, so nothing needs decoding. Where white space is exactly the bytes
// up to 0x20 (every code page but EBCDIC) the count goes sixteen bytes at a time (eight
// without SSE2).
#include <cstdint>
#include <cstring>

#include "text/shown_text.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvo {

class ShownBytes {
 public:
  // table: the character of each byte.
  explicit ShownBytes(const char16_t table[256]);

  // A text's count so far. It holds the characters shown plus the words begun, a word
  // beginning at a character shown with white space or the text's start before it (soft
  // hyphens are passed over): every word but the first has one space before it.
  struct Tally {
    uint32_t sum = 0;
    uint32_t afterWhite = 1;
    uint32_t Shown() const { return sum - (sum != 0); }
    void AddCharacter(char16_t c) {
      const uint32_t shown = !IsWhiteSpace(c) && c != kSoftHyphen;
      sum += shown + (shown & afterWhite);
      if (c != kSoftHyphen) afterWhite = IsWhiteSpace(c);
    }
  };

  void Add(uint8_t byte, Tally* tally) const {
    const uint8_t c = classes_[byte];
    const uint32_t shown = c & kShown;
    tally->sum += shown + (shown & tally->afterWhite);
    if (!(c & kSoft)) tally->afterWhite = (c & kWhite) >> 1;
  }

  // Adds the bytes from `from` up to the first line feed or carriage return or up to `to`,
  // whichever comes first, and returns where it stopped.
  uint32_t CountToLineEnd(const uint8_t* bytes, uint32_t from, uint32_t to, Tally* tally) const {
    uint32_t j = from;
    if (wordwise_) j = CountWords(bytes, j, to, tally);
    while (j < to && !(classes_[bytes[j]] & kLineEnd)) Add(bytes[j++], tally);
    return j;
  }

  // Adds n bytes, line ends and all.
  void Add(const uint8_t* bytes, uint32_t n, Tally* tally) const;
  uint32_t Count(const uint8_t* bytes, uint32_t n) const;

 private:
  enum : uint8_t { kShown = 1, kWhite = 2, kSoft = 4, kLineEnd = 8 };

#if defined(__SSE2__)
  // Sixteen bytes at a time while none is a soft hyphen; a piece that holds one goes byte by
  // byte. Stops at a line end, or short of `to` by less than a piece.
  uint32_t CountWords(const uint8_t* bytes, uint32_t j, uint32_t to, Tally* tally) const {
    const __m128i lf = _mm_set1_epi8(0x0A);
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i soft = _mm_set1_epi8(static_cast<char>(softByte_));
    const int softBits = hasSoft_ ? 0xFFFF : 0;
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i indices = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint32_t sum = tally->sum;
    uint32_t afterWhite = tally->afterWhite;
    while (j + 16 <= to) {
      // Per-byte counters; each piece adds at most two, so they are added up before they overflow.
      __m128i counters = zero;
      __m128i previous = afterWhite ? _mm_set1_epi8(-1) : zero;  // its last byte: white before the piece
      for (int k = 0; k < 127 && j + 16 <= to; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
        const __m128i white = _mm_cmpeq_epi8(_mm_min_epu8(x, space), x);
        const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)));
        const int softs = _mm_movemask_epi8(_mm_cmpeq_epi8(x, soft)) & softBits;
        if (softs) {
          // A soft hyphen is passed over, which the bytes around it must see: byte by byte.
          sum += Sum(counters);
          counters = zero;
          tally->sum = sum;
          tally->afterWhite = static_cast<uint32_t>(_mm_movemask_epi8(previous)) >> 15;
          for (const uint32_t end = j + 16; j < end; ++j) {
            if (classes_[bytes[j]] & kLineEnd) return j;
            Add(bytes[j], tally);
          }
          sum = tally->sum;
          previous = tally->afterWhite ? _mm_set1_epi8(-1) : zero;
          continue;
        }
        // A character shown counts one, and one more when white space comes before it.
        __m128i shown = _mm_andnot_si128(white, one);
        const __m128i before = _mm_or_si128(_mm_slli_si128(white, 1), _mm_srli_si128(previous, 15));
        if (ends) {
          // Only the bytes before the line end.
          const int take = __builtin_ctz(static_cast<unsigned>(ends));
          shown = _mm_and_si128(shown, _mm_cmplt_epi8(indices, _mm_set1_epi8(static_cast<char>(take))));
          counters = _mm_add_epi8(counters, _mm_add_epi8(shown, _mm_and_si128(shown, before)));
          // The line end is white space itself, so what came before it needs no keeping.
          tally->sum = sum + Sum(counters);
          return j + static_cast<uint32_t>(take);
        }
        counters = _mm_add_epi8(counters, _mm_add_epi8(shown, _mm_and_si128(shown, before)));
        previous = white;
        j += 16;
      }
      sum += Sum(counters);
      afterWhite = static_cast<uint32_t>(_mm_movemask_epi8(previous)) >> 15;
    }
    tally->sum = sum;
    tally->afterWhite = afterWhite;
    return j;
  }
  static uint32_t Sum(__m128i counters) {
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#else
  static constexpr uint64_t kOnes = 0x0101010101010101ULL;
  static constexpr uint64_t kHigh = 0x8080808080808080ULL;
  // The high bit of every byte up to 0x20, or of every zero byte; exact per byte, since
  // nothing carries from one byte into the next.
  static uint64_t WhiteBytes(uint64_t x) { return ~(((x & ~kHigh) + kOnes * (0x80 - 0x21)) | x) & kHigh; }
  static uint64_t ZeroBytes(uint64_t x) { return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh; }

  // Eight bytes at a time while none is a soft hyphen; a word that holds one goes byte by
  // byte. Stops at a line end, or short of `to` by less than a word.
  uint32_t CountWords(const uint8_t* bytes, uint32_t j, uint32_t to, Tally* tally) const {
    const uint64_t softWord = kOnes * softByte_;
    const uint64_t softBits = hasSoft_ ? kHigh : 0;
    uint64_t sum = tally->sum;
    uint64_t afterWhite = tally->afterWhite;
    while (j + 8 <= to) {
      uint64_t x;
      std::memcpy(&x, bytes + j, 8);
      const uint64_t white = WhiteBytes(x);
      const uint64_t ends = ZeroBytes(x ^ (kOnes * 0x0A)) | ZeroBytes(x ^ (kOnes * 0x0D));
      if (ZeroBytes(x ^ softWord) & softBits) {
        tally->sum = static_cast<uint32_t>(sum);
        tally->afterWhite = static_cast<uint32_t>(afterWhite);
        for (const uint32_t end = j + 8; j < end; ++j) {
          if (classes_[bytes[j]] & kLineEnd) return j;
          Add(bytes[j], tally);
        }
        sum = tally->sum;
        afterWhite = tally->afterWhite;
        continue;
      }
      // The bytes before a line end, or all eight. A character shown counts one, and one
      // more when white space comes before it.
      const unsigned take = ends ? static_cast<unsigned>(__builtin_ctzll(ends)) >> 3 : 8;
      const uint64_t keep = take == 8 ? ~0ULL : (1ULL << (8 * take)) - 1;
      const uint64_t shown = ~white & kHigh & keep;
      const uint64_t begun = shown & ((white << 8) | (afterWhite << 7));
      sum += (((shown >> 7) + (begun >> 7)) * kOnes) >> 56;
      if (take < 8) {
        // The line end is white space itself, so what comes before it needs no keeping.
        j += take;
        break;
      }
      afterWhite = white >> 63;
      j += 8;
    }
    tally->sum = static_cast<uint32_t>(sum);
    tally->afterWhite = static_cast<uint32_t>(afterWhite);
    return j;
  }

#endif

  uint8_t classes_[256];
  bool wordwise_ = false;
  uint8_t softByte_ = 0;
  bool hasSoft_ = false;
};

}  // namespace korvo
