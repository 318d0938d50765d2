#include "text/utf8_decoder.h"

#include <cstring>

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
  while (p < end) {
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
  uint32_t written = 0;
  uint32_t Room() const { return UINT32_MAX; }
  void Ascii(const uint8_t*, uint32_t k) { written += k; }
  void Unit(char16_t) { ++written; }
};

struct Writer {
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
