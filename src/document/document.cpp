#include "document/document.h"

#include <cstring>

#include "document/fiction_book_document.h"
#include "document/image_document.h"
#include "document/plain_text_document.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "sources/utf16_stream.h"
#include "text/code_page.h"

namespace korvo {

Document::Document(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
                   int32_t encoding, BookRecord* record)
    : reader(reader), format(format), encoding(encoding), progress(progress), record(record), heap(std::move(heap)) {
  if (progress) progress->Start(reader->Length());
}

Document::~Document() = default;

std::u16string Document::EncodingName() {
  const char16_t* name = encoding < 0 ? u"Auto" : CodePageName(encoding);
  return name ? name : u"";
}

const char16_t* FormatName(int32_t id) {
  static const char16_t* const kNames[] = {u"Line per paragraph", u"Indented first line", u"MAC Line per paragraph",
                                           u"MAC Indented first line", u"XML", u"PNG", u"JPEG"};
  if (id < 0) return u"Auto";
  if (id > kFormatJpeg) return u"Invalid format ID";
  return kNames[id];
}

namespace {

// "<?xml" as a file may begin with it: in single bytes, after the UTF-8 byte-order mark, or
// in UTF-16 of either byte order, with or without its mark.
bool BeginsWithXmlDeclaration(const uint8_t* s, uint32_t n) {
  static const char kXml[] = "<?xml";
  if (n >= 9 && (std::memcmp(s, kXml, 5) == 0 || std::memcmp(s, "\xEF\xBB\xBF<?xml", 8) == 0)) return true;
  auto wide = [&](uint32_t from, bool big) {
    if (n < from + 10) return false;
    for (uint32_t i = 0; i < 5; ++i) {
      const uint8_t* unit = s + from + 2 * i;
      if (unit[big ? 1 : 0] != static_cast<uint8_t>(kXml[i]) || unit[big ? 0 : 1] != 0) return false;
    }
    return true;
  };
  const Utf16Stream::ByteOrder order = Utf16Stream::OrderOf(s, n);
  if (order != Utf16Stream::kNotUtf16) return wide(2, order == Utf16Stream::kBigEndian);
  return wide(0, false) || wide(0, true);
}

}  // namespace

int32_t SniffFormat(BufferedStream& reader) {
  uint8_t bytes[2048];
  reader.Seek(0);
  uint32_t n = reader.Read(bytes, sizeof bytes);
  if (BeginsWithXmlDeclaration(bytes, n)) return kFormatXml;
  if (n >= 4 && std::memcmp(bytes, "\x89PNG", 4) == 0) return kFormatPng;
  if (n >= 10 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
      (std::memcmp(bytes + 6, "JFIF", 4) == 0 || std::memcmp(bytes + 6, "Exif", 4) == 0)) {
    return kFormatJpeg;
  }
  // UTF-16 text is judged by its lines as the plain-text document will read them.
  const uint8_t* sample = bytes;
  uint8_t decoded[sizeof bytes / 2 * 3];
  const Utf16Stream::ByteOrder order = Utf16Stream::OrderOf(bytes, n);
  if (order != Utf16Stream::kNotUtf16) {
    n = Utf16Stream::Encode(bytes + 2, n - 2, order, decoded);
    sample = decoded;
  }
  const bool hasLf = std::memchr(sample, 0x0A, n) != nullptr;
  const uint8_t lineEnd = hasLf ? 0x0A : 0x0D;
  const int32_t base = hasLf ? kFormatLinePerParagraph : kFormatMacLinePerParagraph;
  int lines = 0;
  int indented = 0;
  uint32_t lineStart = 0;
  for (uint32_t i = 0; i <= n && lines < 50; ++i) {
    if (i < n && sample[i] != lineEnd) continue;
    if (i == n && lineStart == n) break;  // nothing after the last line end
    // A long line after the first few means every line is a paragraph.
    if (i - lineStart > 80 && lines >= 6) return base;
    ++lines;
    if (i > lineStart && sample[lineStart] == ' ') ++indented;
    lineStart = i + 1;
  }
  if (lines < 11 || indented < 4) return base;
  return base + 1;
}

std::unique_ptr<Document> CreateDocument(LoadProgress* progress, BufferedStream* reader, int32_t format,
                                         int32_t encoding, BookRecord* record) {
  if (format < 0) return nullptr;
  auto heap = std::make_unique<PrivateHeap>();
  switch (format) {
    case kFormatLinePerParagraph:
    case kFormatIndentedFirstLine:
    case kFormatMacLinePerParagraph:
    case kFormatMacIndentedFirstLine:
      reader->Seek(0);
      return std::make_unique<PlainTextDocument>(progress, reader, std::move(heap), format, encoding, record);
    case kFormatXml: {
      auto document =
          std::make_unique<FictionBookDocument>(progress, reader, std::move(heap), format, encoding, record);
      document->SetFormat(kFormatXml);
      if (!document->Load(encoding)) return nullptr;
      return document;
    }
    case kFormatPng:
    case kFormatJpeg:
      return std::make_unique<ImageDocument>(progress, reader, std::move(heap), format, encoding, record);
    default:
      // FictionBook and picture documents are not part of this build yet.
      return nullptr;
  }
}

}  // namespace korvo
