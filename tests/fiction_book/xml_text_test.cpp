/*
 * Checks that raw bytes of an XML document can be decoded again into the text expat delivered for
 * them. Short inputs go straight to the decoder first, with the text or the failure expected. Then
 * whole documents run through expat in several encodings: handlers record each piece of text with
 * its byte position, and the same bytes are decoded afresh and compared. The decoder must know its
 * encoding before that, set directly or, for a code page, through the byte map made while expat
 * parses.
 */
#include "fiction_book/xml_text.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf.h"
#include "text/code_page.h"

namespace korvo {
namespace {

std::u16string Content(const XmlText& text, const std::string& bytes, int32_t* status = nullptr) {
  // One UTF-16 unit per input byte is enough in these encodings, so the room never limits the
  // result. The question marks would show up if the count returned were too large.
  std::u16string out(bytes.size() + 2, u'?');
  int32_t n = text.DecodeContent(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                 &out[0], static_cast<uint32_t>(out.size()));
  if (status) *status = n;
  // A negative count means the bytes were refused; the result is then empty and the caller learns
  // the reason from the status.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

TEST(XmlText, DecodesContentAsExpatDelivers) {
  XmlText utf8;
  // Both "\r\n" and a lone "\r" become one "\n". A named reference beyond the five built in is
  // left out without an error, so "x&other;y" gives "xy".
  struct Case {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"a\r\nb\rc\nd", u"a\nb\nc\nd"},
      {"&lt;&gt;&amp;&quot;&apos;", u"<>&\"'"},
      {"x&other;y", u"xy"},
      {"&#65;&#x42;&#x1F600;", u"AB\U0001F600"},
      {"\xD0\x96]", u"\u0416]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Content(utf8, c.bytes), c.text) << c.bytes;
  // Refused as a whole: a raw "<", numbers that are no XML character (zero, a surrogate, one past
  // U+10FFFF), and references without their semicolon.
  for (const char* bad : {"a<b", "&#0;", "&#xD800;", "&#12", "&", "&#x110000;"}) {
    int32_t status = 0;
    Content(utf8, bad, &status);
    EXPECT_EQ(status, -1) << bad;
  }
  // Output stops at the room given, never inside a surrogate pair.
  char16_t small[3];
  // "a" and "b" take two of the three units. The last character needs two more, so the third stays
  // unused and the count is 2.
  EXPECT_EQ(utf8.DecodeContent(reinterpret_cast<const uint8_t*>("ab\xF0\x9F\x98\x80"), 6, small, 3), 2);

  XmlText latin;
  latin.SetEncoding(XmlEncoding::kLatin1);
  EXPECT_EQ(Content(latin, "caf\xE9&amp;"), u"caf\u00E9&");
  XmlText wide;
  wide.SetEncoding(XmlEncoding::kUtf16Be);
  // The length is given because the text is full of zero bytes. An octal escape takes at most
  // three digits, so "\0004" is a zero followed by "4"; the whole reads &#x41; and then U+0416.
  EXPECT_EQ(Content(wide, std::string("\0&\0#\0x\0004\0001\0;\x04\x16", 14)), u"A\u0416");
  char16_t plain[8];
  // Plain decoding is for CDATA, where "<" and "&" are ordinary characters and no reference is
  // looked for.
  EXPECT_EQ(wide.DecodePlain(reinterpret_cast<const uint8_t*>("\0<\0&"), 4, plain, 8), 2u);
  EXPECT_EQ(std::u16string(plain, 2), u"<&");
}

TEST(XmlText, ExpatsEncodingFromTheFirstBytes) {
  struct Case {
    const char* head;
    const char* forced;
    const char* declared;
    XmlEncoding encoding;
  } cases[] = {
      {"<?xm", nullptr, nullptr, XmlEncoding::kUtf8},
      {"\xEF\xBB\xBF<", nullptr, "ISO-8859-1", XmlEncoding::kLatin1},
      {"<?xm", nullptr, "us-ascii", XmlEncoding::kAscii},
      {"<?xm", "ISO-8859-1", "UTF-8", XmlEncoding::kLatin1},  // a forced name wins
      {"\xFF\xFE<\0", nullptr, "UTF-16", XmlEncoding::kUtf16Le},
      {"\xFE\xFF\0<", nullptr, nullptr, XmlEncoding::kUtf16Be},
      {"<\0?\0", "UTF-8", nullptr, XmlEncoding::kUtf16Le},     // zero bytes win over the name
      {"\0<\0?", nullptr, nullptr, XmlEncoding::kUtf16Be},
  };
  for (const Case& c : cases) {
    // The length is passed as 4 since some heads contain zero bytes, and those bytes are what
    // tells UTF-16 from the rest.
    EXPECT_EQ(XmlText::ExpatEncoding(reinterpret_cast<const uint8_t*>(c.head), 4, c.forced, c.declared), c.encoding)
        << c.head;
  }
  EXPECT_TRUE(XmlText::IsExpatEncoding("utf-16le"));
  // Such a name has to go through expat's handler for unknown encodings, as the test further down
  // does.
  EXPECT_FALSE(XmlText::IsExpatEncoding("windows-1251"));
}

// What expat reported: the text of each character-data event and where it came from.
struct Event {
  std::u16string text;
  // Counted from the start of the document, even when it was fed in pieces.
  XML_Index index;
  int count;
  bool cdata;
  bool fromEntity;
};

struct Recorder {
  XML_Parser parser;
  XmlText text;
  std::vector<Event> events;
  bool cdata = false;
  bool inEntity = false;
};

void XMLCALL RecordText(void* data, const XML_Char* s, int length) {
  auto* r = static_cast<Recorder*>(data);
  // Expat's text is not zero-terminated and is valid only during the call, so it is copied. The
  // position, too, has to be asked for here, while this is the current event.
  r->events.push_back(Event{FromUtf8(std::string(s, static_cast<size_t>(length))), XML_GetCurrentByteIndex(r->parser),
                            XML_GetCurrentByteCount(r->parser), r->cdata,
                            EventFromInternalEntity(r->parser, r->text, r->cdata, s, length)});
}
// The same bytes mean different text inside CDATA, so each event has to remember which way it must
// be decoded.
void XMLCALL CdataOn(void* data) { static_cast<Recorder*>(data)->cdata = true; }
void XMLCALL CdataOff(void* data) { static_cast<Recorder*>(data)->cdata = false; }
int XMLCALL ByteMap(void* data, const XML_Char* name, XML_Encoding* info) {
  char16_t table[256];
  int index = FindCodePageByName(FromUtf8(name));
  // An error here makes expat give up with an unknown encoding, which is right for a page that one
  // table of 256 cannot describe.
  if (index < 0 || !SingleByteTable(index, table)) return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i) info->map[i] = table[i];
  info->data = nullptr;
  // No converter is needed because every byte stands for a whole character.
  info->convert = nullptr;
  info->release = nullptr;
  // Expat and the decoder get the same table, so a difference found later cannot come from the
  // mapping.
  static_cast<Recorder*>(data)->text.SetByteMap(table);
  return XML_STATUS_OK;
}

std::string Encode(const std::u16string& text, XmlEncoding encoding) {
  std::string out;
  for (char16_t c : text) {
    switch (encoding) {
      case XmlEncoding::kUtf16Le:
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
        break;
      case XmlEncoding::kUtf16Be:
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
        break;
      case XmlEncoding::kByteMap:  // windows-1251
        // The letters U+0410 to U+044F lie in one run from 0xC0 to 0xFF: U+041F becomes 0xCF.
        // Anything else is cut to its low byte, which holds for ASCII.
        out += static_cast<char>(c >= 0x410 && c <= 0x44F ? c - 0x410 + 0xC0 : c);
        break;
      default:
        out += static_cast<char>(c);
        break;
    }
  }
  return out;
}

TEST(XmlText, RedecodedEventsEqualWhatExpatDelivered) {
  // Of the four brackets, the first two belong to the CDATA text and the others close the section.
  const std::u16string body =
      u"<r>Line one\r\nline two\rthree &amp; &lt;four&gt; &#x41;&#66; &name; tail"
      u"<![CDATA[raw <text> & more\r\n]]]]><s>x</s>  spaced   out  \u00E9\u00E8</r>";
  // The accented letters of the other body do not exist in windows-1251, so that case has its own
  // text.
  const std::u16string cyrillic = u"<r>\u041F\u0440\u0438\u0432\u0435\u0442, &name; \u043C\u0438\u0440!\r\n</r>";
  struct Case {
    const char* label;
    XmlEncoding encoding;
    const char16_t* declaration;
    std::u16string body;
  } cases[] = {
      {"UTF-8", XmlEncoding::kUtf8, u"<?xml version=\"1.0\"?>", body},
      {"ISO-8859-1", XmlEncoding::kLatin1, u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", body},
      {"UTF-16LE", XmlEncoding::kUtf16Le, u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>", body},
      {"UTF-16BE", XmlEncoding::kUtf16Be, u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>", body},
      {"windows-1251", XmlEncoding::kByteMap, u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", cyrillic},
  };
  for (const Case& c : cases) {
    // The entity is declared inside the document, so expat expands it itself and reports text that
    // does not stand at that place in the bytes.
    std::u16string document = std::u16string(c.declaration) +
                              u"<!DOCTYPE r [<!ENTITY name \"entity text\">]>" + c.body;
    std::string bytes = c.encoding == XmlEncoding::kUtf8 ? ToUtf8(document) : Encode(document, c.encoding);
    Recorder r;
    r.parser = XML_ParserCreateNS(nullptr, '|');
    // For the code page the encoding is left unset: the handler sets it when expat meets the
    // declared name, and the check after parsing confirms it.
    if (c.encoding != XmlEncoding::kByteMap) r.text.SetEncoding(c.encoding);
    XML_SetUserData(r.parser, &r);
    XML_SetCharacterDataHandler(r.parser, RecordText);
    XML_SetCdataSectionHandler(r.parser, CdataOn, CdataOff);
    XML_SetUnknownEncodingHandler(r.parser, ByteMap, &r);
    // Small pieces, so that events are cut where buffers end.
    for (size_t at = 0; at < bytes.size(); at += 7) {
      ASSERT_EQ(XML_Parse(r.parser, bytes.data() + at, static_cast<int>(std::min<size_t>(7, bytes.size() - at)),
                          at + 7 >= bytes.size()),
                XML_STATUS_OK)
          << c.label << ": " << XML_ErrorString(XML_GetErrorCode(r.parser));
    }
    // The events own their text and the positions refer to bytes kept here, so the parser is no
    // longer needed.
    XML_ParserFree(r.parser);
    ASSERT_EQ(r.text.Encoding(), c.encoding) << c.label;
    int fromEntity = 0;
    for (const Event& e : r.events) {
      // Decoding the bytes of the reference could not give this text, so such events are told
      // apart and checked by themselves.
      if (e.fromEntity) {
        ++fromEntity;
        EXPECT_EQ(e.text, u"entity text") << c.label;
        continue;
      }
      const auto* start = reinterpret_cast<const uint8_t*>(bytes.data()) + e.index;
      std::u16string again(static_cast<size_t>(e.count) + 2, u'?');
      int32_t n = e.cdata ? static_cast<int32_t>(r.text.DecodePlain(start, static_cast<uint32_t>(e.count), &again[0],
                                                                    static_cast<uint32_t>(again.size())))
                          : r.text.DecodeContent(start, static_cast<uint32_t>(e.count), &again[0],
                                                 static_cast<uint32_t>(again.size()));
      ASSERT_GE(n, 0) << c.label;
      again.resize(static_cast<size_t>(n));
      // Expat turns a line break inside CDATA into a newline too.
      if (e.cdata && again == u"\r\n") again.assign(1, u'\n');
      EXPECT_EQ(again, e.text) << c.label << " at " << e.index;
    }
    EXPECT_EQ(fromEntity, 1) << c.label;
  }
}

TEST(XmlText, SingleByteTables) {
  char16_t table[256];
  ASSERT_TRUE(SingleByteTable(FindCodePage(1251), table));
  EXPECT_EQ(table[0xC0], u'\u0410');
  EXPECT_EQ(table[0x41], u'A');
  // UTF-8 has no table of single bytes, and -1 is how a page that was not found is passed on.
  EXPECT_FALSE(SingleByteTable(FindCodePage(65001), table));
  EXPECT_FALSE(SingleByteTable(-1, table));
  const int greek = FindCodePage(1253);  // converted by the platform, not built in
  // A platform without this page skips the check instead of failing it.
  if (greek >= 0) {
    ASSERT_TRUE(SingleByteTable(greek, table));
    EXPECT_EQ(table[0xC1], u'\u0391');
  }
  const int japanese = FindCodePage(932);
  if (japanese >= 0) {
    // This page has characters of two bytes, so a table must be refused.
    EXPECT_FALSE(SingleByteTable(japanese, table));
  }
}

}  // namespace
}  // namespace korvo
