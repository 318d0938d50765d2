#include "fiction_book/fiction_book_format.h"

#include <cstring>

#include "document/format_table.h"
#include "fiction_book/fiction_book_document.h"
#include "sources/utf16_stream.h"

namespace korvo {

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

int32_t SniffFictionBook(const uint8_t* bytes, uint32_t n) {
  return BeginsWithXmlDeclaration(bytes, n) ? kFormatXml : kFormatAuto;
}

std::unique_ptr<Document> CreateFictionBook(LoadProgress* progress, BufferedStream* reader,
                                            std::unique_ptr<PrivateHeap> heap, int32_t format, int32_t encoding,
                                            BookRecord* record, std::vector<std::u16string>* messages) {
  auto document = std::make_unique<FictionBookDocument>(progress, reader, std::move(heap), format, encoding, record);
  document->SetFormat(kFormatXml);
  std::u16string message;
  if (!document->Load(encoding, &message)) {
    if (!message.empty()) messages->push_back(message);
    return nullptr;
  }
  return document;
}

}  // namespace

void RegisterFictionBookFormat() { RegisterFormat({kFormatXml, u"XML", &SniffFictionBook, &CreateFictionBook}); }

}  // namespace korvo
