// Code page detection and decoding, and the plain-text document over the bytes in each of its
// four format modes, every paragraph read.
#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "fuzz_target.h"
#include "memory_file.h"
#include "plain_text/plain_text_document.h"
#include "plain_text/plain_text_format.h"
#include "sources/buffered_stream.h"
#include "text/code_page.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "plain_text";

// Decodes twice into buffers filled differently beforehand: decode must write every unit that
// decodedLength counted, and only those.
void CheckDecoding(int index, const uint8_t* data, uint32_t n) {
  const uint32_t units = DecodedLength(index, data, n);
  std::vector<char16_t> zeros(units, 0);
  std::vector<char16_t> ones(units, 0xFFFF);
  Decode(index, data, n, zeros.data(), units);
  Decode(index, data, n, ones.data(), units);
  KORVO_CHECK(kTarget, zeros == ones);
  SharedArray<char16_t> text = DecodeToText(index, data, n);
  KORVO_CHECK(kTarget, text.Count() == units);
  KORVO_CHECK(kTarget, units == 0 || std::equal(zeros.begin(), zeros.end(), text.Data()));
}

void ReadDocument(Document& document) {
  const int32_t count = document.ParagraphCount(0);
  const int32_t total = document.PartLength(0);
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = document.ParagraphLength(0, i);
    KORVO_CHECK(kTarget, length >= 0);
    KORVO_CHECK(kTarget, document.ParagraphStart(0, i) == shown);
    Paragraph p = document.GetParagraph(0, i);
    KORVO_CHECK(kTarget, static_cast<int32_t>(p.length) == length);
    // What the scan counted is what the paragraph shows: one space between words, none at
    // either end, no control characters, no soft hyphens.
    for (uint32_t k = 0; k < p.length; ++k) {
      const char16_t c = p.text[k];
      const bool inner = k > 0 && k + 1 < p.length && p.text[k - 1] != u' ';
      KORVO_CHECK(kTarget, c != 0xAD && (c > 0x20 || (c == u' ' && inner)));
    }
    if (length > 0) KORVO_CHECK(kTarget, document.FindParagraph(0, shown) == i);
    shown += length;
  }
  KORVO_CHECK(kTarget, shown == total);
  KORVO_CHECK(kTarget, document.FindParagraph(0, total) == count);
  document.GetParagraph(0, count);
  document.GetParagraph(0, -1);
  document.FindParagraph(0, -1);
  document.EncodingName();
}

}  // namespace

KORVO_FUZZ_TARGET(plain_text) {
  static const bool registered = (RegisterPlainTextFormats(), true);
  (void)registered;
  const uint32_t n = static_cast<uint32_t>(size);
  const int detected = DetectCodePage(data, n);
  KORVO_CHECK(kTarget, CodePageAt(detected) != nullptr);
  const int chosen = size > 0 ? data[0] % CodePageCount() : 0;
  CheckDecoding(detected, data, n);
  if (chosen != detected) CheckDecoding(chosen, data, n);
  char16_t table[256];
  SingleByteTable(chosen, table);

  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(data, size);
  auto read = [&input](int32_t format, int32_t encoding) {
    BufferedStream reader(std::make_unique<FileStream>(input.Open(), 8192));
    // The smallest heap: the arena a book starts with costs a sanitized run more than the book does.
    PlainTextDocument document(nullptr, &reader, std::make_unique<PrivateHeap>(0), format, encoding, nullptr);
    ReadDocument(document);
  };
  {
    BufferedStream reader(std::make_unique<FileStream>(input.Open(), 8192));
    SniffFormat(reader);
  }
  for (int32_t format = kFormatLinePerParagraph; format <= kFormatMacIndentedFirstLine; ++format) read(format, -1);
  read(chosen & 3, chosen);
}
