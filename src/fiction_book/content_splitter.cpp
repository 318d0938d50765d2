#include "fiction_book/content_splitter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvo {

namespace {

constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kAbove20 = 0x5F5F5F5F5F5F5F5Full;

// Adds up the eight byte counters of a word.
inline uint64_t SumBytes(uint64_t counters) {
  constexpr uint64_t kPairs = 0x00FF00FF00FF00FFull;
  const uint64_t lanes = (counters & kPairs) + ((counters >> 8) & kPairs);
  return (lanes * 0x0001000100010001ull) >> 48;
}

// What the walk of text/shown_text.h counts, soft hyphens counted, with bytes looked at eight
// at a time: a byte is text above 0x20 (white space below is the same in every encoding read
// here byte by byte); in UTF-8 a character starts at every byte that is not a continuation
// byte, and a four-byte character takes two units.
template <bool kUtf8>
ShownText MeasureBytes(const uint8_t* s, uint32_t n) {
  ShownText shown;
  if (n == 0) return shown;
  uint64_t units = 0;
  uint64_t words = 0;
  uint64_t previousText = 0;  // the text flag of the byte before, in bit 7
  uint32_t i = 0;
  while (i + 8 <= n) {
    // The per-byte counters grow by at most two a word: add them up before they overflow.
    uint64_t unitCounters = 0;
    uint64_t wordCounters = 0;
    for (int k = 0; k < 127 && i + 8 <= n; ++k, i += 8) {
      uint64_t x;
      std::memcpy(&x, s + i, 8);
      const uint64_t text = (((x & kLow7) + kAbove20) | x) & kHigh;
      if (kUtf8) {
        const uint64_t continuation = x & ~(x << 1) & kHigh;
        const uint64_t four = x & (x << 1) & (x << 2) & (x << 3) & kHigh;
        unitCounters += ((text & ~continuation) >> 7) + (four >> 7);
      } else {
        unitCounters += text >> 7;
      }
      wordCounters += (text & ~((text << 8) | previousText)) >> 7;
      previousText = text >> 56;
    }
    units += SumBytes(unitCounters);
    words += SumBytes(wordCounters);
  }
  for (; i < n; ++i) {
    const uint8_t b = s[i];
    const uint64_t text = IsWhiteSpace(b) ? 0 : 0x80;
    units += kUtf8 ? (text != 0) & ((b & 0xC0) != 0x80) : text != 0;
    if (kUtf8) units += b >= 0xF0;
    words += (text & ~previousText) != 0;
    previousText = text;
  }
  shown.length = words ? static_cast<uint32_t>(units + words - 1) : 0;
  shown.leadingWhite = IsWhiteSpace(s[0]);
  shown.trailingWhite = IsWhiteSpace(s[n - 1]);
  return shown;
}

ShownText MeasureUnits(const XmlText& text, const uint8_t* s, uint32_t n) {
  // UTF-16, or a byte map whose white space is not where ASCII has it: character by character.
  char16_t units[256];
  ShownCount count;
  ShownWalk<SoftHyphens::kCounted, ShownCount> walk(count);
  for (uint32_t at = 0; at < n;) {
    const uint32_t step = n - at < 256 ? n - at : 256;
    const uint32_t got = text.DecodePlain(s + at, step, units, 256);
    if (got == 0) break;
    walk.Walk(units, got);
    // A wide encoding decodes two bytes a unit; a byte map one.
    at += text.Encoding() == XmlEncoding::kUtf16Le || text.Encoding() == XmlEncoding::kUtf16Be ? 2 * got : got;
  }
  return ShownText{count.length, walk.LeadingWhite(), walk.TrailingWhite()};
}

// The first line break or (outside CDATA) "&" at or after `start`, else `end`; eight bytes
// at a time, with the lowest zero byte of (word ^ pattern) marking a match.
uint32_t FindBreak(const uint8_t* bytes, uint32_t start, uint32_t end, bool cdata) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  uint32_t i = start;
  for (; i + 8 <= end; i += 8) {
    uint64_t x;
    std::memcpy(&x, bytes + i, 8);
    uint64_t found = zeroBytes(x ^ (kOnes * '\r')) | zeroBytes(x ^ (kOnes * '\n'));
    if (!cdata) found |= zeroBytes(x ^ (kOnes * '&'));
    if (found) return i + static_cast<uint32_t>(__builtin_ctzll(found) >> 3);
  }
  for (; i < end; ++i) {
    const uint8_t b = bytes[i];
    if (b == '\r' || b == '\n' || (b == '&' && !cdata)) return i;
  }
  return end;
}

// Finds where a run of characters ends (a line break or, outside CDATA, "&") and measures
// it in the same pass, as MeasureBytes does: the common case, a paragraph's text, is looked
// at once, sixteen bytes at a time where the processor has SSE2, else eight.
template <bool kUtf8>
uint32_t ScanCharacters(const uint8_t* s, uint32_t start, uint32_t end, bool cdata, ShownText* shown) {
  uint64_t units = 0;
  uint64_t words = 0;
  uint32_t i = start;
  uint32_t stop = end;
  bool found = false;
  uint32_t previousText = 0;  // whether the byte before is text
#if defined(__SSE2__)
  {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i amp = _mm_set1_epi8(cdata ? '\r' : '&');
    const __m128i above20 = _mm_set1_epi8(0x21);
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i trail = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i lead4 = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i indices = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i zero = _mm_setzero_si128();
    __m128i previous = previousText ? _mm_set1_epi8(-1) : zero;
    auto sum = [&](__m128i counters) {
      const __m128i sums = _mm_sad_epu8(counters, zero);
      return static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    auto breaksIn = [&](__m128i x) {
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, amp));
    };
    while (!found && i + 16 <= end) {
      // Per-byte counters, each step adds at most two: add them up before they overflow.
      __m128i unitCounters = zero;
      __m128i wordCounters = zero;
      int k = 0;
      if (!kUtf8) {
        // Two at a time while neither holds a break: the usual inside a paragraph.
        for (; k < 126 && i + 32 <= end; k += 2, i += 32) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
          const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
          if (_mm_movemask_epi8(_mm_or_si128(breaksIn(x), breaksIn(y)))) break;
          const __m128i tx = _mm_cmpeq_epi8(_mm_max_epu8(x, above20), x);
          const __m128i ty = _mm_cmpeq_epi8(_mm_max_epu8(y, above20), y);
          unitCounters = _mm_sub_epi8(_mm_sub_epi8(unitCounters, tx), ty);
          const __m128i bx = _mm_or_si128(_mm_slli_si128(tx, 1), _mm_srli_si128(previous, 15));
          const __m128i by = _mm_or_si128(_mm_slli_si128(ty, 1), _mm_srli_si128(tx, 15));
          wordCounters = _mm_sub_epi8(_mm_sub_epi8(wordCounters, _mm_andnot_si128(bx, tx)), _mm_andnot_si128(by, ty));
          previous = ty;
        }
      }
      for (; k < 127 && i + 16 <= end; ++k, i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int mask = _mm_movemask_epi8(breaksIn(x));
        __m128i text = _mm_cmpeq_epi8(_mm_max_epu8(x, above20), x);
        if (mask) {
          const int at = __builtin_ctz(static_cast<unsigned>(mask));
          text = _mm_and_si128(text, _mm_cmplt_epi8(indices, _mm_set1_epi8(static_cast<char>(at))));
          stop = i + static_cast<uint32_t>(at);
          found = true;
        }
        __m128i counted = text;
        if (kUtf8) {
          const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(x, top2), trail);
          const __m128i four = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, lead4), x), text);
          counted = _mm_andnot_si128(continuation, text);
          unitCounters = _mm_sub_epi8(unitCounters, four);
        }
        unitCounters = _mm_sub_epi8(unitCounters, counted);
        const __m128i before = _mm_or_si128(_mm_slli_si128(text, 1), _mm_srli_si128(previous, 15));
        wordCounters = _mm_sub_epi8(wordCounters, _mm_andnot_si128(before, text));
        previous = text;
        if (found) break;
      }
      units += sum(unitCounters);
      words += sum(wordCounters);
    }
    if (!found && i < end && end - start >= 16) {
      // The last few bytes: sixteen ending at the end, those already counted masked off.
      const uint32_t base = end - 16;
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base));
      const __m128i fresh = _mm_cmpgt_epi8(indices, _mm_set1_epi8(static_cast<char>(i - base - 1)));
      __m128i valid = fresh;
      const __m128i breaks =
          _mm_and_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, amp)),
                        fresh);
      const int mask = _mm_movemask_epi8(breaks);
      if (mask) {
        const int at = __builtin_ctz(static_cast<unsigned>(mask));
        valid = _mm_and_si128(valid, _mm_cmplt_epi8(indices, _mm_set1_epi8(static_cast<char>(at))));
        stop = base + static_cast<uint32_t>(at);
      }
      found = true;
      const __m128i all = _mm_cmpeq_epi8(_mm_max_epu8(x, above20), x);  // the byte before counts too
      const __m128i text = _mm_and_si128(all, valid);
      __m128i counted = text;
      __m128i extra = zero;
      if (kUtf8) {
        const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(x, top2), trail);
        extra = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, lead4), x), text);
        counted = _mm_andnot_si128(continuation, text);
      }
      units += sum(_mm_sub_epi8(_mm_sub_epi8(zero, counted), extra));
      words += sum(_mm_sub_epi8(zero, _mm_andnot_si128(_mm_slli_si128(all, 1), text)));
    }
    previousText = static_cast<uint32_t>(_mm_movemask_epi8(previous)) >> 15;
  }
#else
  {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    uint64_t previous = previousText ? 0x80 : 0;
    while (!found && i + 8 <= end) {
      uint64_t unitCounters = 0;
      uint64_t wordCounters = 0;
      for (int k = 0; k < 127 && i + 8 <= end; ++k, i += 8) {
        uint64_t x;
        std::memcpy(&x, s + i, 8);
        uint64_t breaks = zeroBytes(x ^ (kOnes * '\r')) | zeroBytes(x ^ (kOnes * '\n'));
        if (!cdata) breaks |= zeroBytes(x ^ (kOnes * '&'));
        uint64_t present = kHigh;
        if (breaks) {
          const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(breaks) >> 3);
          present = at == 0 ? 0 : kHigh & (~0ull >> (64 - 8 * at));
          stop = i + at;
          found = true;
        }
        const uint64_t text = (((x & kLow7) + kAbove20) | x) & present;
        if (kUtf8) {
          const uint64_t continuation = x & ~(x << 1) & kHigh;
          const uint64_t four = x & (x << 1) & (x << 2) & (x << 3) & present;
          unitCounters += ((text & ~continuation) >> 7) + (four >> 7);
        } else {
          unitCounters += text >> 7;
        }
        wordCounters += (text & ~((text << 8) | previous)) >> 7;
        previous = text >> 56;
        if (found) break;
      }
      units += SumBytes(unitCounters);
      words += SumBytes(wordCounters);
    }
    previousText = previous != 0;
  }
#endif
  if (!found) {
    for (; i < end; ++i) {
      const uint8_t b = s[i];
      if (b == '\r' || b == '\n' || (b == '&' && !cdata)) {
        stop = i;
        break;
      }
      const uint32_t text = !IsWhiteSpace(b);
      units += kUtf8 ? text & ((b & 0xC0) != 0x80) : text;
      if (kUtf8) units += b >= 0xF0;
      words += text & !previousText;
      previousText = text;
    }
  }
  shown->length = words ? static_cast<uint32_t>(units + words - 1) : 0;
  shown->leadingWhite = stop > start && IsWhiteSpace(s[start]);
  shown->trailingWhite = stop > start && IsWhiteSpace(s[stop - 1]);
  return stop;
}

}  // namespace

ShownText MeasureUtf8(const uint8_t* bytes, uint32_t count) { return MeasureBytes<true>(bytes, count); }

ShownText Measure(const XmlText& text, const uint8_t* bytes, uint32_t count) {
  switch (text.Encoding()) {
    case XmlEncoding::kUtf8:
      return MeasureBytes<true>(bytes, count);
    case XmlEncoding::kLatin1:
    case XmlEncoding::kAscii:
      return MeasureBytes<false>(bytes, count);
    case XmlEncoding::kByteMap:
      if (text.AsciiWhiteSpace()) return MeasureBytes<false>(bytes, count);
      return MeasureUnits(text, bytes, count);
    default:
      return MeasureUnits(text, bytes, count);
  }
}

template <bool kWide>
bool ContentSplitter::NextPiece(ContentPiece* piece) {
  constexpr uint32_t kStep = kWide ? 2 : 1;
  const bool little = text_.Encoding() == XmlEncoding::kUtf16Le;
  // The ASCII character at a position, or 0x100 for anything else.
  auto at = [&](uint32_t i) -> uint32_t {
    if (!kWide) return bytes_[i];
    const uint8_t low = little ? bytes_[i] : bytes_[i + 1];
    const uint8_t high = little ? bytes_[i + 1] : bytes_[i];
    return high == 0 ? low : 0x100;
  };
  const uint32_t end = count_ - (count_ - at_) % kStep;  // a wide encoding's odd byte is no character
  if (at_ >= end) return false;
  const uint32_t start = at_;
  const uint32_t c = at(start);
  piece->offset = start;
  if (c == '\r' || c == '\n') {
    at_ = start + kStep;
    if (c == '\r' && at_ < end && at(at_) == '\n') at_ += kStep;
    piece->kind = ContentPiece::kLineBreak;
    piece->count = at_ - start;
    piece->characters[0] = u'\n';
    piece->characterCount = 1;
    return true;
  }
  if (c == '&' && !cdata_) {
    uint32_t stop = start + kStep;
    while (stop < end && at(stop) != ';' && stop - start < 64 * kStep) stop += kStep;
    at_ = stop < end && at(stop) == ';' ? stop + kStep : end;
    piece->kind = ContentPiece::kReference;
    piece->count = at_ - start;
    const int32_t n = text_.DecodeContent(bytes_ + start, piece->count, piece->characters, 2);
    piece->characterCount = n > 0 ? static_cast<uint32_t>(n) : 0;
    return true;
  }
  uint32_t stop = start;
  piece->measured = false;
  if (!kWide) {
    // Characters run up to a line break or a reference.
    const XmlEncoding e = text_.Encoding();
    if (e == XmlEncoding::kUtf8) {
      stop = ScanCharacters<true>(bytes_, start, end, cdata_, &piece->shown);
      piece->measured = true;
    } else if (text_.AsciiWhiteSpace()) {
      stop = ScanCharacters<false>(bytes_, start, end, cdata_, &piece->shown);
      piece->measured = true;
    } else {
      stop = FindBreak(bytes_, start, end, cdata_);
    }
  } else {
    while (stop < end) {
      const uint32_t d = at(stop);
      if (d == '\r' || d == '\n' || (d == '&' && !cdata_)) break;
      stop += kStep;
    }
  }
  at_ = stop;
  piece->kind = ContentPiece::kCharacters;
  piece->count = stop - start;
  piece->characterCount = 0;
  return true;
}

bool ContentSplitter::Next(ContentPiece* piece) {
  const XmlEncoding e = text_.Encoding();
  if (e == XmlEncoding::kUtf16Le || e == XmlEncoding::kUtf16Be) return NextPiece<true>(piece);
  return NextPiece<false>(piece);
}

}  // namespace korvo
