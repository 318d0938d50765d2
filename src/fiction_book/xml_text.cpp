#include "fiction_book/xml_text.h"

#include <cstring>
#include <vector>

#include "text/code_page.h"
#include "text/shown_text.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr uint32_t kMaxReference = 64;  // longer than any reference worth resolving

// The character of a predefined entity, 0 for any other name.
char16_t Predefined(const uint32_t* name, uint32_t n) {
  auto is = [&](const char* word) {
    uint32_t i = 0;
    for (; i < n && word[i]; ++i)
      if (name[i] != static_cast<unsigned char>(word[i])) return false;
    return i == n && word[i] == 0;
  };
  if (is("lt")) return u'<';
  if (is("gt")) return u'>';
  if (is("amp")) return u'&';
  if (is("quot")) return u'"';
  if (is("apos")) return u'\'';
  return 0;
}

// The value of a character reference's digits ("#x41" or "#65" without the "&" and ";"),
// or -1 when it names no XML character.
int64_t CharacterReference(const uint32_t* name, uint32_t n) {
  if (n < 2 || name[0] != '#') return -1;
  const bool hex = name[1] == 'x';
  uint32_t i = hex ? 2 : 1;
  if (i >= n) return -1;
  int64_t value = 0;
  for (; i < n; ++i) {
    uint32_t c = name[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<int>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<int>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<int>(c - 'A' + 10);
    } else {
      return -1;
    }
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return -1;
  }
  return IsXmlChar(static_cast<uint32_t>(value)) ? value : -1;
}

// Writes a character as one or two UTF-16 units; false when it does not fit.
inline bool Put(uint32_t c, char16_t* out, uint32_t max, uint32_t& written) {
  if (c < 0x10000) {
    if (written >= max) return false;
    out[written++] = static_cast<char16_t>(c);
    return true;
  }
  if (written + 2 > max) return false;
  c -= 0x10000;
  out[written++] = static_cast<char16_t>(0xD800 + (c >> 10));
  out[written++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return true;
}

}  // namespace

void XmlText::SetByteMap(const char16_t* table) {
  encoding_ = XmlEncoding::kByteMap;
  std::memcpy(map_, table, sizeof map_);
  asciiWhiteSpace_ = true;
  for (int b = 0; b < 256; ++b) asciiWhiteSpace_ = asciiWhiteSpace_ && IsWhiteSpace(map_[b]) == IsWhiteSpace(b);
}

bool XmlText::IsExpatEncoding(const char* name) {
  static const char* const kNames[] = {"ISO-8859-1", "US-ASCII", "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE"};
  for (const char* known : kNames)
    if (SameNameIgnoringCase(name, known)) return true;
  return false;
}

XmlEncoding XmlText::ExpatEncoding(const uint8_t* head, uint32_t n, const char* forcedName,
                                   const char* declaredName) {
  // Expat's own rules for a document: a byte-order mark or a zero byte among the first two
  // picks UTF-16 whatever name it was given; an 8-bit file is read in the forced encoding,
  // else in the one its declaration names, else in UTF-8.
  if (n >= 2) {
    const uint8_t b0 = head[0];
    const uint8_t b1 = head[1];
    if ((b0 == 0xFE && b1 == 0xFF) || b0 == 0) return XmlEncoding::kUtf16Be;
    if ((b0 == 0xFF && b1 == 0xFE) || b1 == 0) return XmlEncoding::kUtf16Le;
  }
  const char* name = forcedName ? forcedName : declaredName;
  if (!name) return XmlEncoding::kUtf8;
  if (SameNameIgnoringCase(name, "ISO-8859-1")) return XmlEncoding::kLatin1;
  if (SameNameIgnoringCase(name, "US-ASCII")) return XmlEncoding::kAscii;
  if (SameNameIgnoringCase(name, "UTF-16") || SameNameIgnoringCase(name, "UTF-16BE")) return XmlEncoding::kUtf16Be;
  if (SameNameIgnoringCase(name, "UTF-16LE")) return XmlEncoding::kUtf16Le;
  return XmlEncoding::kUtf8;
}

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

template <XmlEncoding E>
int32_t XmlText::Content(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  const uint8_t* p = bytes;
  const uint8_t* const end = bytes + count;
  uint32_t written = 0;
  while (p < end && written < max) {
    if constexpr (E != XmlEncoding::kUtf16Le && E != XmlEncoding::kUtf16Be) {
      // Characters that are neither markup nor line breaks are the common case: ASCII and,
      // in UTF-8, two-byte sequences (most alphabets) are converted on the spot.
      const uint8_t b = *p;
      if (b < 0x80) {
        if (b != '&' && b != '<' && b != '\r') {
          out[written++] = b;
          ++p;
          continue;
        }
      } else if constexpr (E == XmlEncoding::kUtf8) {
        if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
          out[written++] = static_cast<char16_t>((b & 0x1F) << 6 | (p[1] & 0x3F));
          p += 2;
          continue;
        }
      } else {
        out[written++] = E == XmlEncoding::kByteMap ? map_[b] : b;
        ++p;
        continue;
      }
    }
    uint32_t c = Next<E>(p, end);
    if (c == '<') return -1;
    if (c == '\r') {
      const uint8_t* after = p;
      if (after < end && Next<E>(after, end) == '\n') p = after;
      c = '\n';
    } else if (c == '&') {
      uint32_t name[kMaxReference];
      uint32_t n = 0;
      bool closed = false;
      while (p < end) {
        uint32_t d = Next<E>(p, end);
        if (d == ';') {
          closed = true;
          break;
        }
        if (n == kMaxReference) return -1;
        name[n++] = d;
      }
      if (!closed || n == 0) return -1;
      if (name[0] == '#') {
        int64_t value = CharacterReference(name, n);
        if (value < 0) return -1;
        c = static_cast<uint32_t>(value);
      } else {
        c = Predefined(name, n);
        if (c == 0) continue;  // another entity: its text is not in these bytes
      }
    }
    if (!Put(c, out, max, written)) break;
  }
  return static_cast<int32_t>(written);
}

template <XmlEncoding E>
uint32_t XmlText::Plain(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  const uint8_t* p = bytes;
  const uint8_t* const end = bytes + count;
  uint32_t written = 0;
  while (p < end && written < max) {
    if (!Put(Next<E>(p, end), out, max, written)) break;
  }
  return written;
}

int32_t XmlText::DecodeContent(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  switch (encoding_) {
    case XmlEncoding::kUtf8:
      return Content<XmlEncoding::kUtf8>(bytes, count, out, max);
    case XmlEncoding::kUtf16Le:
      return Content<XmlEncoding::kUtf16Le>(bytes, count, out, max);
    case XmlEncoding::kUtf16Be:
      return Content<XmlEncoding::kUtf16Be>(bytes, count, out, max);
    case XmlEncoding::kByteMap:
      return Content<XmlEncoding::kByteMap>(bytes, count, out, max);
    default:
      return Content<XmlEncoding::kLatin1>(bytes, count, out, max);
  }
}

uint32_t XmlText::DecodePlain(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  switch (encoding_) {
    case XmlEncoding::kUtf8:
      return Plain<XmlEncoding::kUtf8>(bytes, count, out, max);
    case XmlEncoding::kUtf16Le:
      return Plain<XmlEncoding::kUtf16Le>(bytes, count, out, max);
    case XmlEncoding::kUtf16Be:
      return Plain<XmlEncoding::kUtf16Be>(bytes, count, out, max);
    case XmlEncoding::kByteMap:
      return Plain<XmlEncoding::kByteMap>(bytes, count, out, max);
    default:
      return Plain<XmlEncoding::kLatin1>(bytes, count, out, max);
  }
}

bool XmlText::IsEntityReference(const uint8_t* bytes, uint32_t count) const {
  // The reference is decoded as content: a declared entity writes nothing, a predefined
  // one or a character reference writes its character.
  uint32_t step = encoding_ == XmlEncoding::kUtf16Le || encoding_ == XmlEncoding::kUtf16Be ? 2 : 1;
  if (count < step) return false;
  const bool ampersand = step == 1 ? bytes[0] == '&'
                                   : (encoding_ == XmlEncoding::kUtf16Le ? bytes[0] == '&' && bytes[1] == 0
                                                                         : bytes[0] == 0 && bytes[1] == '&');
  if (!ampersand) return false;
  // Find the ";" that ends the reference, within what a reference may span.
  uint32_t limit = count < (kMaxReference + 2) * 4 ? count : (kMaxReference + 2) * 4;
  char16_t decoded[4];
  for (uint32_t end = step; end + step <= limit; end += step) {
    const bool semicolon = step == 1 ? bytes[end] == ';'
                                     : (encoding_ == XmlEncoding::kUtf16Le ? bytes[end] == ';' && bytes[end + 1] == 0
                                                                           : bytes[end] == 0 && bytes[end + 1] == ';');
    if (!semicolon) continue;
    return DecodeContent(bytes, end + step, decoded, 4) == 0;
  }
  return true;  // no end in sight: do not trust these bytes
}

bool EventFromInternalEntity(XML_Parser parser, const XmlText& text, bool cdata, const char* delivered, int length) {
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(parser, &offset, &size);
  const int count = XML_GetCurrentByteCount(parser);
  if (!context || offset < 0 || offset >= size || count <= 0 || count > size - offset) return true;  // keep a copy
  const auto* bytes = reinterpret_cast<const uint8_t*>(context) + offset;
  if (!text.IsEntityReference(bytes, static_cast<uint32_t>(size - offset))) return false;
  if (!cdata) return true;
  std::vector<char16_t> file(static_cast<size_t>(count));
  file.resize(text.DecodePlain(bytes, static_cast<uint32_t>(count), file.data(), static_cast<uint32_t>(count)));
  std::vector<char16_t> reported(static_cast<size_t>(length) + 1);
  reported.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(delivered), static_cast<uint32_t>(length),
                             reported.data(), static_cast<uint32_t>(reported.size())));
  return file != reported;
}

}  // namespace korvo
