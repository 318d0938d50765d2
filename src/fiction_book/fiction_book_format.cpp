#include "fiction_book/fiction_book_format.h"

#include <cctype>
#include <cstring>

#include "document/format_table.h"
#include "fiction_book/fiction_book_document.h"
#include "sources/utf16_stream.h"

namespace korvo {

namespace {

bool IsXmlSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "<?xml" as a file may begin with it: in single bytes, after the UTF-8 byte-order mark, or
// in UTF-16 of either byte order, with or without its mark; white space may come first.
bool BeginsWithXmlDeclaration(const uint8_t* s, uint32_t n) {
  static const char kXml[] = "<?xml";
  // The declaration in units of `width` bytes (the low byte first unless `big`) from `from`.
  auto declaration = [&](uint32_t from, uint32_t width, bool big) {
    auto unit = [&](uint32_t i) -> uint32_t {
      return width == 1 ? s[i] : big ? s[i] << 8 | s[i + 1] : s[i] | s[i + 1] << 8;
    };
    while (from + width <= n && IsXmlSpace(unit(from))) from += width;
    if (n < from + 5 * width) return false;
    for (uint32_t i = 0; i < 5; ++i)
      if (unit(from + width * i) != static_cast<uint8_t>(kXml[i])) return false;
    return true;
  };
  if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) return declaration(3, 1, false);
  const Utf16Stream::ByteOrder order = Utf16Stream::OrderOf(s, n);
  if (order != Utf16Stream::kNotUtf16) return declaration(2, 2, order == Utf16Stream::kBigEndian);
  return declaration(0, 1, false) || declaration(0, 2, false) || declaration(0, 2, true);
}

// Books made by hand or by old converters often leave out the declaration, or put white
// space or only the byte-order mark before the root: the root itself, prefixed or not, tells
// them apart from text.
bool BeginsWithRoot(const uint8_t* s, uint32_t n) {
  uint32_t i = n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (i < n && IsXmlSpace(s[i])) ++i;
  if (i >= n || s[i] != '<') return false;
  ++i;
  static const char kRoot[] = "FictionBook";
  const uint32_t rootLength = sizeof kRoot - 1;
  for (uint32_t prefix = i; prefix < n && prefix - i <= 32; ++prefix) {
    const uint8_t c = s[prefix];
    if (prefix == i || c == ':') {
      const uint32_t from = c == ':' ? prefix + 1 : prefix;
      if (n - from > rootLength && std::memcmp(s + from, kRoot, rootLength) == 0) {
        const uint8_t after = s[from + rootLength];
        if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n') {
          return true;
        }
      }
      if (c == ':') return false;
    }
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return false;
}

int32_t SniffFictionBook(const uint8_t* bytes, uint32_t n) {
  return BeginsWithXmlDeclaration(bytes, n) || BeginsWithRoot(bytes, n) ? kFormatXml : kFormatAuto;
}

std::unique_ptr<Document> CreateFictionBook(LoadProgress* progress, BufferedStream* reader,
                                            std::unique_ptr<PrivateHeap> heap, int32_t format, int32_t encoding,
                                            BookRecord* record, std::vector<std::u16string>* messages) {
  auto document = std::make_unique<FictionBookDocument>(progress, reader, std::move(heap), format, encoding, record);
  document->SetFormat(kFormatXml);
  std::u16string message;
  if (document->Load(encoding, &message)) return document;
  int32_t used = encoding;
  if (const int32_t retry = document->RetryEncoding(); retry >= 0) {
    // Not the encoding it declares: read again in the one its text is in, from scratch.
    document.reset();
    document = std::make_unique<FictionBookDocument>(progress, reader, std::make_unique<PrivateHeap>(), format,
                                                     retry, record);
    document->SetFormat(kFormatXml);
    std::u16string ignored;
    if (document->Load(retry, &ignored)) return document;
    used = retry;
  }
  if (document->Repairable()) {
    // Markup a person can still read past: read again with it mended, from scratch.
    document.reset();
    document = std::make_unique<FictionBookDocument>(progress, reader, std::make_unique<PrivateHeap>(), format,
                                                     used, record);
    document->SetFormat(kFormatXml);
    std::u16string ignored;
    if (document->Load(used, &ignored, true)) return document;
  }
  if (!message.empty()) messages->push_back(message);
  return nullptr;
}

}  // namespace

void RegisterFictionBookFormat() { RegisterFormat({kFormatXml, u"XML", &SniffFictionBook, &CreateFictionBook}); }

}  // namespace korvo
