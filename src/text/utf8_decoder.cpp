#include "text/utf8_decoder.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/shown_bytes.h"

namespace korvo {

namespace {

inline bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// True when every byte from `from` to the end of the input is a continuation byte: the
// sequence was cut by the end rather than broken, so it is dropped whole.
inline bool IsCutSequence(const uint8_t* from, const uint8_t* end) {
  for (; from < end; ++from)
    if (!IsContinuation(*from)) return false;
  return true;
}

// One walk serves counting, decoding and measuring what the text shows, so they can never
// disagree. Where the units go is `out`'s: Room() says how many more it takes, Ascii() is
// handed a run of ASCII bytes (as many units), Unit() one unit.
template <typename Out>
void Run(const uint8_t* p, uint32_t n, Out& out) {
  const uint8_t* const end = p + n;
  const uint8_t* tryWide = p;  // where a sink that takes many bytes at a time may try again
  while (p < end) {
    if (Out::kWide && p >= tryWide && end - p >= 16) {
      const uint32_t took = out.Wide(p);
      if (took > 0) {
        p += took;
        continue;
      }
      tryWide = p + 16;
    }
    const uint8_t lead = *p;
    if (lead < 0x80) {
      const uint32_t room = out.Room();
      if (room == 0) break;
      const uint8_t* runEnd = static_cast<uint32_t>(end - p) > room ? p + room : end;
      const uint8_t* q = p + 1;
      // A lone space between Cyrillic words is the common case; longer runs of ASCII are
      // looked at eight bytes at a time.
      if (q < runEnd && *q < 0x80) {
        while (runEnd - q >= 8) {
          uint64_t word;
          std::memcpy(&word, q, 8);
          if (word & 0x8080808080808080ull) break;
          q += 8;
        }
        while (q < runEnd && *q < 0x80) ++q;
      }
      out.Ascii(p, static_cast<uint32_t>(q - p));
      p = q;
      continue;
    }
    const uint32_t following = static_cast<uint32_t>(end - p - 1);
    uint32_t unit;
    if (lead < 0xE0) {
      if (following == 0) break;
      if (!(p[1] & 0x80)) {
        ++p;
        continue;
      }
      unit = ((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      p += 2;
    } else if (lead < 0xF0) {
      if (following < 2) {
        if (IsCutSequence(p + 1, end)) break;
        ++p;
        continue;
      }
      if (!IsContinuation(p[1]) || !IsContinuation(p[2])) {
        ++p;
        continue;
      }
      unit = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      p += 3;
    } else {
      if (lead > 0xF4) {
        ++p;
        continue;
      }
      if (following < 3) {
        if (IsCutSequence(p + 1, end)) break;
        ++p;
        continue;
      }
      if (!IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
        ++p;
        continue;
      }
      uint32_t code = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      if (code < 0x10000 || code > 0x10FFFF) {
        ++p;
        continue;
      }
      if (out.Room() < 2) break;
      code -= 0x10000;
      out.Unit(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.Unit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
      p += 4;
      continue;
    }
    if (out.Room() == 0) break;
    out.Unit(static_cast<char16_t>(unit));
  }
}

struct Counter {
  static constexpr bool kWide = false;
  uint32_t Wide(const uint8_t*) { return 0; }
  uint32_t written = 0;
  uint32_t Room() const { return UINT32_MAX; }
  void Ascii(const uint8_t*, uint32_t k) { written += k; }
  void Unit(char16_t) { ++written; }
};

struct Writer {
  static constexpr bool kWide = false;
  uint32_t Wide(const uint8_t*) { return 0; }
  char16_t* out;
  uint32_t capacity;
  uint32_t written = 0;
  uint32_t Room() const { return capacity - written; }
  void Ascii(const uint8_t* p, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) out[written + i] = p[i];
    written += k;
  }
  void Unit(char16_t c) { out[written++] = c; }
};

// Counts what the text shows (text/shown_text.h) as ShownBytes does for single-byte text;
// ASCII is the same in every such code page, so long runs of it go eight or sixteen at a time.
struct ShownCounter {
  const ShownBytes& ascii;
  ShownBytes::Tally tally;
#if defined(__SSE2__)
  // Takes sixteen bytes (or the fourteen or fifteen before a sequence they cut) when they are
  // ASCII and whole two- and three-byte sequences with the leads C3-DF and E1-EF, whose
  // characters are never white space nor a soft hyphen. Their units are the ASCII bytes and
  // the lead bytes; a continuation byte is no unit and no white space, which is all the count
  // needs to know of the unit before the next one. Takes nothing from other bytes.
  static constexpr bool kWide = true;
  uint32_t Wide(const uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i flipped = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));  // signed order
    auto within = [flipped](int low, int high) {
      return _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(static_cast<char>((low - 1) ^ 0x80))),
                           _mm_cmplt_epi8(flipped, _mm_set1_epi8(static_cast<char>((high + 1) ^ 0x80))));
    };
    const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xC0))),
                                                _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i lead2 = within(0xC3, 0xDF);
    const __m128i lead3 = within(0xE1, 0xEF);
    const uint32_t ascii = ~static_cast<uint32_t>(_mm_movemask_epi8(x)) & 0xFFFF;
    const uint32_t follows = static_cast<uint32_t>(_mm_movemask_epi8(continuation));
    const uint32_t two = static_cast<uint32_t>(_mm_movemask_epi8(lead2));
    const uint32_t three = static_cast<uint32_t>(_mm_movemask_epi8(lead3));
    if ((ascii | follows | two | three) != 0xFFFF) return 0;
    // Every continuation byte where a lead calls for one, and none elsewhere; a sequence that
    // goes on past the sixteen bytes is left for the next time.
    if (follows != ((((two | three) << 1) | (three << 2)) & 0xFFFF)) return 0;
    const uint32_t take = (two | three) & 0x8000 ? 15 : three & 0x4000 ? 14 : 16;
    const __m128i white = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x20)), x);
    const __m128i indices = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i kept = _mm_cmplt_epi8(indices, _mm_set1_epi8(static_cast<char>(take)));
    const __m128i units = _mm_and_si128(_mm_andnot_si128(_mm_or_si128(white, continuation), kept), _mm_set1_epi8(1));
    const __m128i before =
        _mm_or_si128(_mm_slli_si128(white, 1), _mm_cvtsi32_si128(tally.afterWhite ? 0xFF : 0));
    const __m128i sums = _mm_sad_epu8(_mm_add_epi8(units, _mm_and_si128(units, before)), _mm_setzero_si128());
    tally.sum += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    tally.afterWhite = (static_cast<uint32_t>(_mm_movemask_epi8(white)) >> (take - 1)) & 1;
    return take;
  }
#else
  static constexpr bool kWide = false;
  uint32_t Wide(const uint8_t*) { return 0; }
#endif
  uint32_t Room() const { return UINT32_MAX; }
  void Ascii(const uint8_t* p, uint32_t k) {
    if (k < 16) {
      for (uint32_t i = 0; i < k; ++i) ascii.Add(p[i], &tally);
    } else {
      ascii.Add(p, k, &tally);
    }
  }
  void Unit(char16_t c) { tally.AddCharacter(c); }
};

const ShownBytes& Latin1() {
  static const ShownBytes latin1 = [] {
    char16_t table[256];
    for (uint32_t b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
    return ShownBytes(table);
  }();
  return latin1;
}

// Strict well-formedness (no overlong forms, no surrogates, nothing above U+10FFFF): a
// single-byte text that happens to pass is then very unlikely.
struct LeadRule {
  uint8_t length;
  uint8_t low;   // range of the second byte
  uint8_t high;
};

inline LeadRule RuleFor(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool HoldsUtf8Sequences(const uint8_t* bytes, uint32_t n, bool cutEndAllowed) {
  bool sawSequence = false;
  uint32_t i = 0;
  while (i < n) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    LeadRule rule = RuleFor(bytes[i]);
    if (rule.length == 0) return false;
    for (uint32_t k = 1; k < rule.length; ++k) {
      if (i + k >= n) return cutEndAllowed && sawSequence;
      uint8_t b = bytes[i + k];
      uint8_t low = k == 1 ? rule.low : 0x80;
      uint8_t high = k == 1 ? rule.high : 0xBF;
      if (b < low || b > high) return false;
    }
    sawSequence = true;
    i += rule.length;
  }
  return sawSequence;
}

}  // namespace

uint32_t Utf8DecodedLength(const uint8_t* bytes, uint32_t n) {
  if (!bytes) return 0;
  Counter counter;
  Run(bytes, n, counter);
  return counter.written;
}

uint32_t Utf8Decode(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity) {
  if (!bytes || !out) return 0;
  Writer writer{out, outCapacity};
  Run(bytes, n, writer);
  return writer.written;
}

uint32_t Utf8ShownLength(const uint8_t* bytes, uint32_t n) {
  if (!bytes) return 0;
  ShownCounter counter{Latin1(), {}};
  Run(bytes, n, counter);
  return counter.tally.Shown();
}

// A sequence cut by the end of a sample is no evidence either way: "café" in windows-1252
// ends in what looks like the start of a three-byte sequence.
bool LooksLikeUtf8(const uint8_t* bytes, uint32_t n) { return HoldsUtf8Sequences(bytes, n, true); }

bool IsMultiByteUtf8(const uint8_t* bytes, uint32_t n) { return HoldsUtf8Sequences(bytes, n, false); }

uint32_t Utf8PageDecodedLength(const CodePage&, const uint8_t* bytes, uint32_t n) {
  return Utf8DecodedLength(bytes, n);
}

void Utf8PageDecode(const CodePage&, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity) {
  Utf8Decode(bytes, n, out, outCapacity);
}

}  // namespace korvo
