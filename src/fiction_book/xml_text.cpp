/*
 * Turns the raw bytes of an XML file into UTF-16 and tells whether text that expat reported can be
 * decoded again from those bytes. The encoding is settled first, by expat's rules or by a byte
 * map; the decoders then switch on it once per call and run a loop compiled for that encoding.
 * Content decoding resolves references and line breaks, plain decoding takes characters as they
 * stand. EventFromInternalEntity uses both to decide whether a reported text must be copied.
 */
#include "fiction_book/xml_text.h"

#include "fiction_book/xml_content.h"

#include <cstring>
#include <vector>

#include "text/code_page.h"
#include "text/shown_text.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

// Folds ASCII letters only, so the locale plays no part. The loop stops at the shorter name's end,
// and the last comparison holds only if both ended there.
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

}  // namespace

namespace xml_content {

// The name is an array of code points without a terminator, so a match needs both sides to end
// together: "amp" matches, "am" and "amps" do not. A result of 0 makes Content write nothing and
// go on.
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

int64_t CharacterReference(const uint32_t* name, uint32_t n) {
  if (n < 2 || name[0] != '#') return -1;
  // Only a small "x" marks hexadecimal; in "#X41" the "X" is taken for a decimal digit and
  // refused.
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
    // Checked after each digit, so the value cannot overflow however long the reference is. "#x41"
    // goes 4, then 4 * 16 + 1 = 65, the letter A.
    if (value > 0x10FFFF) return -1;
  }
  // Zero and the surrogates are refused here, so "#0" and "#xD800" give -1 and make the content
  // decode fail.
  return IsXmlChar(static_cast<uint32_t>(value)) ? value : -1;
}

}  // namespace xml_content

void XmlText::SetByteMap(const char16_t* table) {
  encoding_ = XmlEncoding::kByteMap;
  std::memcpy(map_, table, sizeof map_);
  asciiWhiteSpace_ = true;
  // One byte that differs from its mapped character in being white space is enough to clear the
  // flag.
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
    // A file that starts with "<" and has no mark shows the order by its zero byte: 00 3C is
    // big-endian, 3C 00 little-endian.
    if ((b0 == 0xFE && b1 == 0xFF) || b0 == 0) return XmlEncoding::kUtf16Be;
    if ((b0 == 0xFF && b1 == 0xFE) || b1 == 0) return XmlEncoding::kUtf16Le;
  }
  const char* name = forcedName ? forcedName : declaredName;
  if (!name) return XmlEncoding::kUtf8;
  if (SameNameIgnoringCase(name, "ISO-8859-1")) return XmlEncoding::kLatin1;
  if (SameNameIgnoringCase(name, "US-ASCII")) return XmlEncoding::kAscii;
  // With neither a mark nor a zero byte to go by, plain "UTF-16" is read as big-endian.
  if (SameNameIgnoringCase(name, "UTF-16") || SameNameIgnoringCase(name, "UTF-16BE")) return XmlEncoding::kUtf16Be;
  if (SameNameIgnoringCase(name, "UTF-16LE")) return XmlEncoding::kUtf16Le;
  // Any name not listed above ends here too; kByteMap is never returned, as it is set through
  // SetByteMap.
  return XmlEncoding::kUtf8;
}

template <XmlEncoding E>
uint32_t XmlText::Plain(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  const uint8_t* p = bytes;
  const uint8_t* const end = bytes + count;
  xml_content::ArraySink sink{out, max};
  while (p < end && sink.Room(1)) {
    // Put refuses a character whose two units do not both fit, so the output never ends in half a
    // pair it split.
    if (!xml_content::Put(Next<E>(p, end), sink)) break;
  }
  return sink.written;
}

// Returns -1 for a "<" or an invalid reference, when `out` may already hold some units. A full
// `out` is no failure: the decode stops and the count so far is returned.
int32_t XmlText::DecodeContent(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const {
  xml_content::ArraySink sink{out, max};
  if (DecodeContentTo(bytes, count, sink) < 0) return -1;
  return static_cast<int32_t>(sink.written);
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
    // US-ASCII shares the Latin-1 loop, where each byte is its own character.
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
  uint32_t limit = count < (xml_content::kMaxReference + 2) * 4 ? count : (xml_content::kMaxReference + 2) * 4;
  char16_t decoded[4];
  // Stepping by whole units keeps a ";" byte inside some other UTF-16 unit from ending the search.
  for (uint32_t end = step; end + step <= limit; end += step) {
    const bool semicolon = step == 1 ? bytes[end] == ';'
                                     : (encoding_ == XmlEncoding::kUtf16Le ? bytes[end] == ';' && bytes[end + 1] == 0
                                                                           : bytes[end] == 0 && bytes[end + 1] == ';');
    if (!semicolon) continue;
    // Only a count of 0 means an entity: "&nbsp;" writes nothing, while "&amp;" writes one unit
    // and "&#0;" gives -1.
    return DecodeContent(bytes, end + step, decoded, 4) == 0;
  }
  return true;  // no end in sight: do not trust these bytes
}

// True means the delivered text cannot be had again from the file's bytes at the event's position,
// so the caller needs its own copy.
bool EventFromInternalEntity(XML_Parser parser, const XmlText& text, bool cdata, const char* delivered, int length) {
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(parser, &offset, &size);
  const int count = XML_GetCurrentByteCount(parser);
  // Expat reports a byte count of 0 for an event inside an internal entity. Comparing with size -
  // offset avoids a sum that could overflow.
  if (!context || offset < 0 || offset >= size || count <= 0 || count > size - offset) return true;  // keep a copy
  const auto* bytes = reinterpret_cast<const uint8_t*>(context) + offset;
  if (!text.IsEntityReference(bytes, static_cast<uint32_t>(size - offset))) return false;
  // In a CDATA section "&name;" is literal text, so looking like a reference proves nothing; the
  // bytes are decoded as they stand and compared with what expat delivered.
  if (!cdata) return true;
  // One unit per byte is enough in every encoding handled here: even a four-byte UTF-8 sequence
  // makes only two.
  std::vector<char16_t> file(static_cast<size_t>(count));
  file.resize(text.DecodePlain(bytes, static_cast<uint32_t>(count), file.data(), static_cast<uint32_t>(count)));
  std::vector<char16_t> reported(static_cast<size_t>(length) + 1);
  reported.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(delivered), static_cast<uint32_t>(length),
                             reported.data(), static_cast<uint32_t>(reported.size())));
  return file != reported;
}

}  // namespace korvo
