#pragma once
// The decoding of character content behind XmlText, over where its UTF-16 units go: into an
// array for DecodeContent, or straight into a paragraph being rebuilt, so that a run's text is
// walked as it is decoded instead of being stored once more on the way.
//
// A sink declares Room(n), whether n more units may come (a false ends the decode), and
// Unit(c), which takes one. One that sets kPlainUtf8 walks the plain stretches of UTF-8 text
// itself: PlainUtf8(p, end) takes what it can from p on and says where it stopped. The decode
// works on a copy of the sink, which the compiler can keep in registers, and hands it back.
#include <cstdint>

#include "fiction_book/xml_text.h"

namespace korvo {

namespace xml_content {

constexpr uint32_t kMaxReference = 64;  // longer than any reference worth resolving

// The character of a predefined entity, 0 for any other name.
char16_t Predefined(const uint32_t* name, uint32_t n);
// The value of a character reference's digits ("#x41" or "#65" without the "&" and ";"),
// or -1 when it names no XML character.
int64_t CharacterReference(const uint32_t* name, uint32_t n);

// Units into an array of `max`.
struct ArraySink {
  static constexpr bool kPlainUtf8 = false;
  const uint8_t* PlainUtf8(const uint8_t* p, const uint8_t*) { return p; }
  char16_t* out;
  uint32_t max;
  uint32_t written = 0;
  bool Room(uint32_t n) const { return written + n <= max; }
  void Unit(char16_t c) { out[written++] = c; }
};

// Hands a character to the sink as one or two UTF-16 units; false when it does not fit.
template <typename Sink>
inline bool Put(uint32_t c, Sink& sink) {
  if (c < 0x10000) {
    if (!sink.Room(1)) return false;
    sink.Unit(static_cast<char16_t>(c));
    return true;
  }
  if (!sink.Room(2)) return false;
  c -= 0x10000;
  sink.Unit(static_cast<char16_t>(0xD800 + (c >> 10)));
  sink.Unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  return true;
}

}  // namespace xml_content

template <XmlEncoding E>
inline uint32_t XmlText::Next(const uint8_t*& p, const uint8_t* end) const {
  if constexpr (E == XmlEncoding::kUtf8) {
    const uint8_t b = *p++;
    if (b < 0x80) return b;
    int more;
    uint32_t c;
    if (b >= 0xF0) {
      more = 3;
      c = b & 0x07;
    } else if (b >= 0xE0) {
      more = 2;
      c = b & 0x0F;
    } else if (b >= 0xC0) {
      more = 1;
      c = b & 0x1F;
    } else {
      return 0xFFFD;  // a stray continuation byte; expat never lets one through
    }
    for (; more > 0 && p < end && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    return more == 0 ? c : 0xFFFD;
  } else if constexpr (E == XmlEncoding::kUtf16Le || E == XmlEncoding::kUtf16Be) {
    if (end - p < 2) {
      p = end;
      return 0xFFFD;
    }
    auto unit = [&]() -> uint32_t {
      uint32_t u = E == XmlEncoding::kUtf16Le ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
      p += 2;
      return u;
    };
    uint32_t u = unit();
    if (u >= 0xD800 && u < 0xDC00 && end - p >= 2) {
      const uint8_t* keep = p;
      uint32_t low = unit();
      if (low >= 0xDC00 && low < 0xE000) return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      p = keep;
    }
    return u;
  } else if constexpr (E == XmlEncoding::kByteMap) {
    return map_[*p++];
  } else {
    return *p++;
  }
}

template <XmlEncoding E, typename Sink>
int32_t XmlText::Content(const uint8_t* bytes, uint32_t count, Sink& out) const {
  Sink sink = out;
  const uint8_t* p = bytes;
  const uint8_t* const end = bytes + count;
  bool failed = false;  // other markup or an invalid reference
  while (p < end && sink.Room(1)) {
    if constexpr (E == XmlEncoding::kUtf8 && Sink::kPlainUtf8) {
      p = sink.PlainUtf8(p, end);
      if (p == end) break;
    }
    uint32_t c;
    // Characters that are neither markup nor line breaks are the common case: ASCII and,
    // in UTF-8, two-byte sequences (most alphabets) are converted on the spot.
    const uint8_t b = *p;
    if ((E != XmlEncoding::kUtf16Le && E != XmlEncoding::kUtf16Be) && b < 0x80 && b != '&' && b != '<' &&
        b != '\r') {
      c = b;
      ++p;
    } else if (E == XmlEncoding::kUtf8 && (b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      c = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      p += 2;
    } else if ((E == XmlEncoding::kLatin1 || E == XmlEncoding::kAscii || E == XmlEncoding::kByteMap) &&
               b >= 0x80) {
      c = E == XmlEncoding::kByteMap ? map_[b] : b;
      ++p;
    } else {
      c = Next<E>(p, end);
      if (c == '<') {
        failed = true;
        break;
      }
      if (c == '\r') {
        const uint8_t* after = p;
        if (after < end && Next<E>(after, end) == '\n') p = after;
        c = '\n';
      } else if (c == '&') {
        uint32_t name[xml_content::kMaxReference];
        uint32_t n = 0;
        bool closed = false;
        while (p < end) {
          uint32_t d = Next<E>(p, end);
          if (d == ';') {
            closed = true;
            break;
          }
          if (n == xml_content::kMaxReference) break;
          name[n++] = d;
        }
        const int64_t value = closed && n > 0 && name[0] == '#' ? xml_content::CharacterReference(name, n) : 0;
        if (!closed || n == 0 || value < 0) {
          failed = true;
          break;
        }
        if (name[0] == '#') {
          c = static_cast<uint32_t>(value);
        } else {
          c = xml_content::Predefined(name, n);
          if (c == 0) continue;  // another entity: its text is not in these bytes
        }
      }
    }
    // One place hands units on, so that a sink's code is laid out once in the loop.
    if (c < 0x10000) {
      sink.Unit(static_cast<char16_t>(c));
    } else {
      if (!sink.Room(2)) break;
      c -= 0x10000;
      sink.Unit(static_cast<char16_t>(0xD800 + (c >> 10)));
      sink.Unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  out = sink;
  return failed ? -1 : 0;
}

template <typename Sink>
int32_t XmlText::DecodeContentTo(const uint8_t* bytes, uint32_t count, Sink& sink) const {
  switch (encoding_) {
    case XmlEncoding::kUtf8:
      return Content<XmlEncoding::kUtf8>(bytes, count, sink);
    case XmlEncoding::kUtf16Le:
      return Content<XmlEncoding::kUtf16Le>(bytes, count, sink);
    case XmlEncoding::kUtf16Be:
      return Content<XmlEncoding::kUtf16Be>(bytes, count, sink);
    case XmlEncoding::kByteMap:
      return Content<XmlEncoding::kByteMap>(bytes, count, sink);
    default:
      return Content<XmlEncoding::kLatin1>(bytes, count, sink);
  }
}

}  // namespace korvo
