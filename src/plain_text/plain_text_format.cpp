#include "plain_text/plain_text_format.h"

#include <cstring>

#include "document/format_table.h"
#include "plain_text/plain_text_document.h"
#include "sources/utf16_stream.h"

namespace korvo {

namespace {

// How the first lines divide the text: every line a paragraph, or paragraphs that begin with
// an indented line; Unix and old Mac line ends.
int32_t SniffPlainText(const uint8_t* bytes, uint32_t n) {
  if (n > 2048) n = 2048;
  // UTF-16 text is judged by its lines as the plain-text document will read them.
  const uint8_t* sample = bytes;
  uint8_t decoded[2048 / 2 * 3];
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

std::unique_ptr<Document> CreatePlainText(LoadProgress* progress, BufferedStream* reader,
                                          std::unique_ptr<PrivateHeap> heap, int32_t format, int32_t encoding,
                                          BookRecord* record, std::vector<std::u16string>* /*messages*/) {
  return std::make_unique<PlainTextDocument>(progress, reader, std::move(heap), format, encoding, record);
}

}  // namespace

void RegisterPlainTextFormats() {
  RegisterFormat({kFormatLinePerParagraph, u"Line per paragraph", &SniffPlainText, &CreatePlainText});
  RegisterFormat({kFormatIndentedFirstLine, u"Indented first line", nullptr, &CreatePlainText});
  RegisterFormat({kFormatMacLinePerParagraph, u"MAC Line per paragraph", nullptr, &CreatePlainText});
  RegisterFormat({kFormatMacIndentedFirstLine, u"MAC Indented first line", nullptr, &CreatePlainText});
}

}  // namespace korvo
