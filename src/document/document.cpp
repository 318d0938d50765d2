#include "document/document.h"

#include <cstring>

#include "document/fiction_book_document.h"
#include "document/image_document.h"
#include "document/plain_text_document.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"

namespace korvo {

Document::Document(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
                   int32_t encoding, BookRecord* record)
    : reader(reader), format(format), encoding(encoding), progress(progress), record(record), heap(std::move(heap)) {
  if (progress) progress->Start(reader->Length());
}

Document::~Document() = default;

const char16_t* FormatName(int32_t id) {
  static const char16_t* const kNames[] = {u"Line per paragraph", u"Indented first line", u"MAC Line per paragraph",
                                           u"MAC Indented first line", u"XML", u"PNG", u"JPEG"};
  if (id < 0) return u"Auto";
  if (id > kFormatJpeg) return u"Invalid format ID";
  return kNames[id];
}

int32_t SniffFormat(BufferedStream& reader) {
  uint8_t sample[2048];
  reader.Seek(0);
  uint32_t n = reader.Read(sample, sizeof sample);
  if (n >= 9 && (std::memcmp(sample, "<?xml", 5) == 0 || std::memcmp(sample, "\xEF\xBB\xBF<?xml", 8) == 0)) {
    return kFormatXml;
  }
  if (n >= 4 && std::memcmp(sample, "\x89PNG", 4) == 0) return kFormatPng;
  if (n >= 10 && sample[0] == 0xFF && sample[1] == 0xD8 &&
      (std::memcmp(sample + 6, "JFIF", 4) == 0 || std::memcmp(sample + 6, "Exif", 4) == 0)) {
    return kFormatJpeg;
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
