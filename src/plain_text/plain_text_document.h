#pragma once
// Plain text in any code page. The file is scanned once into 12-byte paragraph records
// (where the bytes start, how many there are, how many characters they show); a
// paragraph's text is decoded again from the file whenever layout asks for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "heap/chunked_array.h"
#include "document/document.h"
#include "text/shown_bytes.h"

namespace korvo {

struct CodePage;

class PlainTextDocument : public Document {
 public:
  // Reads the stream from its current position (the factory seeks to 0).
  // With the encoding automatic, a text that begins with a UTF-16 byte-order mark is read
  // through a stream that decodes it (block by block, positions counted in what it delivers).
  PlainTextDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
                    int32_t encoding, BookRecord* record);
  ~PlainTextDocument() override;

  Paragraph GetParagraph(int32_t part, int32_t index) override;
  int32_t ParagraphCount(int32_t part) override;
  int32_t ParagraphLength(int32_t part, int32_t index) override;
  int32_t ParagraphStart(int32_t part, int32_t index) override;
  int32_t PartLength(int32_t part) override;
  int32_t FindParagraph(int32_t part, int32_t charOffset) override;
  std::u16string EncodingName() override;

  // How many characters this text shows (text/shown_text.h).
  static int32_t ShownLength(const char16_t* text, uint32_t n);
  // The same for single-byte text decoded through a 256-entry table.
  static int32_t ShownLength(const char16_t* table, const uint8_t* bytes, uint32_t n);

 private:
  struct Record {
    uint32_t start;
    int32_t charsBefore;
    int32_t byteLength;
  };
  static_assert(sizeof(Record) == 12, "a paragraph costs twelve bytes");

  void Scan();
  void ScanSingleByte(const ShownBytes& shown);
  bool EndsParagraph(uint32_t window) const {
    return (window & 0xFFFF) == 0x0A0A || (window & 0xFFFF) == 0x0D0D || window == 0x0D0A0D0A ||
           (window & mask_) == value_;
  }
  void AddParagraph(const uint8_t* bytes, uint32_t n, uint32_t start);
  void AddRecord(uint32_t start, uint32_t n, int32_t shown) {
    *static_cast<Record*>(paragraphs_.Append()) = Record{start, total_, static_cast<int32_t>(n)};
    total_ += shown;
  }
  void AddAutomaticContents();
  const Record& At(int32_t i) const { return *static_cast<const Record*>(paragraphs_.At(static_cast<uint32_t>(i))); }
  const char16_t* DecodeBytes(const uint8_t* bytes, uint32_t n, uint32_t* length);

  std::unique_ptr<BufferedStream> decoded_;  // the UTF-16 text as the document reads it
  std::u16string decodedFrom_;                // and the name of its encoding
  ChunkedArray paragraphs_;
  uint32_t mask_;
  uint32_t value_;
  const CodePage* codePage_ = nullptr;
  int32_t total_ = 0;
  std::vector<char16_t> scratch_;
};

}  // namespace korvo
