#pragma once
// The XML layer beside expat: it knows which encoding expat read a file in, and decodes a
// byte range of that file again exactly as expat delivered it as character data, so that
// a FictionBook document keeps only byte ranges instead of text.
#include <expat.h>

#include <cstdint>

namespace korvo {

enum class XmlEncoding { kUtf8, kUtf16Le, kUtf16Be, kLatin1, kAscii, kByteMap };

class XmlText {
 public:
  XmlEncoding Encoding() const { return encoding_; }
  void SetEncoding(XmlEncoding encoding) { encoding_ = encoding; }
  // A single-byte encoding given by its 256 characters.
  void SetByteMap(const char16_t* table);
  // Whether white space (U+0000..U+0020) is exactly the bytes 0x00..0x20, as in ASCII.
  bool AsciiWhiteSpace() const { return encoding_ != XmlEncoding::kByteMap || asciiWhiteSpace_; }

  // The encoding expat settles on: from the encoding it was created with (may be null),
  // else from the first bytes and the name the XML declaration gives (may be null). Only
  // meaningful for encodings expat knows itself; a byte map comes from SetByteMap.
  static XmlEncoding ExpatEncoding(const uint8_t* head, uint32_t n, const char* forcedName,
                                   const char* declaredName);
  // Whether expat decodes an encoding of this name itself.
  static bool IsExpatEncoding(const char* name);

  // Character content: line breaks become U+000A, the five predefined entities and
  // character references their characters, other entity references nothing. -1 on other
  // markup or an invalid character reference. At most `max` units are written.
  int32_t DecodeContent(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const;
  // The same decode with each unit handed to `sink` (see xml_content.h, which defines it):
  // 0, or -1 where DecodeContent gives -1, after some units may have gone out.
  template <typename Sink>
  int32_t DecodeContentTo(const uint8_t* bytes, uint32_t count, Sink& sink) const;
  // The bytes as characters, no markup (CDATA content).
  uint32_t DecodePlain(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const;

  // Whether the bytes (the start of an event, `count` available) are a reference to an
  // entity that is neither predefined nor a character reference.
  bool IsEntityReference(const uint8_t* bytes, uint32_t count) const;

 private:
  template <XmlEncoding E, typename Sink>
  int32_t Content(const uint8_t* bytes, uint32_t count, Sink& sink) const;
  template <XmlEncoding E>
  uint32_t Plain(const uint8_t* bytes, uint32_t count, char16_t* out, uint32_t max) const;
  template <XmlEncoding E>
  uint32_t Next(const uint8_t*& p, const uint8_t* end) const;

  XmlEncoding encoding_ = XmlEncoding::kUtf8;
  char16_t map_[256] = {};
  bool asciiWhiteSpace_ = true;
};

// The test the parser needs beyond expat's interface: does the character data being reported
// (`delivered`, UTF-8) come from the replacement text of an internal entity, so that it has
// no bytes of its own? Expat then reports the entity reference as the event. Inside a CDATA
// section "&" is an ordinary character: there the event's bytes are compared with the text.
bool EventFromInternalEntity(XML_Parser parser, const XmlText& text, bool cdata, const char* delivered, int length);

}  // namespace korvo
