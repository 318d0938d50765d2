#pragma once
// A FictionBook 2.0 book. The parse fills compact tables once; a paragraph is rebuilt on
// demand by reading its byte ranges from the file again and decoding them, so a book of
// many megabytes costs a few bytes per paragraph and per run of text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "fiction_book/fiction_book_tables.h"
#include "pictures/picture_cache.h"
#include "fiction_book/xml_text.h"

namespace korvo {

class FictionBookDocument : public Document {
 public:
  FictionBookDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap,
                      int32_t format, int32_t encoding, BookRecord* record);
  ~FictionBookDocument() override;

  // Parses the file; `encoding` is a code page index or -1. False when the file is no book,
  // with the reason in `message` when there is one. `repairing` mends the markup as it is read.
  bool Load(int32_t encoding, std::u16string* message, bool repairing = false);
  // After a failed Load: the code page in which the file may load after all, or -1.
  int32_t RetryEncoding() const { return retryEncoding_; }
  // After a failed Load: whether a repairing Load may read the book after all.
  bool Repairable() const { return repairable_; }

  Paragraph GetParagraph(int32_t part, int32_t index) override;
  int32_t ParagraphCount(int32_t part) override;
  int32_t ParagraphLength(int32_t part, int32_t index) override;
  int32_t ParagraphStart(int32_t part, int32_t index) override;
  int32_t PartLength(int32_t part) override;
  int32_t FindParagraph(int32_t part, int32_t charOffset) override;
  bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                  int32_t orientation, PictureInfo* out) override;
  void DropPictures() override { pictures_.Drop(); }
  int32_t PartCount() override { return static_cast<int32_t>(tables_.parts.size()); }
  std::u16string PartName(int32_t part) override;
  bool FindAnchor(const std::u16string& name, TextPosition* position) override;
  // Also names the encodings expat decodes by itself.
  std::u16string EncodingName() override;
  // title-info/lang, as the book gives it.
  std::string DeclaredLanguage() override { return language_; }

  // The characters of a run as stored (a file run decoded, white space as it is); -1 when
  // its bytes cannot be read or decoded.
  int32_t RunText(uint32_t runIndex, std::vector<char16_t>* out);

  const FictionBookTables& Tables() const { return tables_; }
  const XmlText& Text() const { return text_; }

 protected:
  // For a format that fills the same store through a styled-text sink of its own.
  FictionBookTables& MutableTables() { return tables_; }

 private:
  std::string ReadLanguage(int64_t from, int64_t to);
  std::string language_;
  int32_t retryEncoding_ = -1;
  bool repairable_ = false;
  const PartEntry* Part(int32_t part) const;
  uint32_t OffsetAt(uint32_t record) const;
  // A file run's bytes into bytes_; false when they cannot be read.
  bool ReadFileRun(const TextRun& run);
  // The decoded text of a file run into units_, or -1.
  int32_t DecodeFileRun(const TextRun& run);

  FictionBookTables tables_;
  XmlText text_;
  PictureCache pictures_;
  std::vector<uint8_t> bytes_;
  std::vector<char16_t> units_;
  std::vector<const char16_t*> pictureIds_;  // of the paragraph being rebuilt
};

}  // namespace korvo
