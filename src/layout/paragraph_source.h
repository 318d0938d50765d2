#pragma once
// What page layout reads of a book: paragraphs by part and index, their counts and lengths,
// and pictures. A Book answers through BookParagraphs; tests hand in paragraphs of their own.
#include <cstdint>
#include <string>

#include "document/book.h"
#include "document/document.h"
#include "document/paragraph.h"

namespace korvo {

class ParagraphSource {
 public:
  virtual ~ParagraphSource() = default;
  virtual int32_t PartCount() = 0;
  virtual int32_t ParagraphCount(int32_t part) = 0;
  // Never below 1.
  virtual int32_t ParagraphLength(int32_t part, int32_t index) = 0;
  // Never empty: a blank paragraph arrives as one space.
  virtual Paragraph GetParagraph(int32_t part, int32_t index) = 0;
  // Pictures always come from the book's main document, whatever part is being laid out.
  virtual bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                          int32_t orientation, PictureInfo* out) = 0;
  // The language the book names for itself, or its code page implies; empty when neither.
  virtual std::string Language() { return std::string(); }
};

class BookParagraphs final : public ParagraphSource {
 public:
  explicit BookParagraphs(Book* book) : book_(book) {}

  int32_t PartCount() override { return book_->MainDocument()->PartCount(); }
  // Part -1 is laid out only as the dictionary, never as the book standing in for it.
  int32_t ParagraphCount(int32_t part) override {
    return part == -1 && !book_->DictionaryDocument() ? 0 : book_->ParagraphCount(part);
  }
  int32_t ParagraphLength(int32_t part, int32_t index) override { return book_->ParagraphLength(part, index); }
  Paragraph GetParagraph(int32_t part, int32_t index) override { return book_->GetParagraph(part, index); }
  bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                  int32_t orientation, PictureInfo* out) override {
    return book_->MainDocument()->GetPicture(name, background, maxWidth, maxHeight, orientation, out);
  }
  std::string Language() override { return book_->MainDocument()->Language(); }

 private:
  Book* book_;
};

}  // namespace korvo
