#pragma once
// One opened file: its buffered stream, its document, and the record that remembers it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/book_options.h"
#include "document/book_record.h"
#include "document/document.h"

namespace korvo {

class BufferedStream;
class ByteStream;

class Book {
 public:
  // The record comes from the options' record factory; every build of the document reports
  // through their progress factory and decodes pictures as their picture options say.
  Book(std::unique_ptr<ByteStream> stream, const std::u16string& path, const BookOptions& options);
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  Document* DocumentFor(int32_t part) const;
  int32_t ParagraphCount(int32_t part) const { return DocumentFor(part)->ParagraphCount(part); }
  int32_t PartLength(int32_t part) const { return DocumentFor(part)->PartLength(part); }
  int32_t ParagraphLength(int32_t part, int32_t index) const;
  // The paragraph as layout takes it: never empty (a blank one is a single space) and
  // with the phonetic font set on IPA letters.
  Paragraph GetParagraph(int32_t part, int32_t index) const;
  int32_t AbsoluteOffset(const TextPosition& position) const;
  bool LookUpWord(const std::u16string& word, TextPosition* position) const;

  // (Re)builds the main document; false leaves the previous document and settings.
  bool BuildDocument(int32_t format, int32_t encoding, BookRecord* record);
  bool RebuildDocument();
  bool SavePosition(const TextPosition& position);  // true when there is no record to write
  // What the builds had to say (a file that is not well formed), oldest first, for the owner to
  // show; taking them empties the list.
  std::vector<std::u16string> TakeMessages();

  BufferedStream* Reader() const { return reader_.get(); }
  Document* MainDocument() const { return document_.get(); }
  BookRecord* Record() const { return record_.get(); }
  void SetDictionaryDocument(Document* document) { dictionaryDocument_ = document; }
  // New gamma or pixel format: the pictures already decoded are dropped and decoded again.
  void SetPictureOptions(const PictureOptions& options);
  const PictureOptions& Pictures() const { return pictures_; }
  Document* DictionaryDocument() const { return dictionaryDocument_; }
  int32_t Format() const { return format_; }
  int32_t Encoding() const { return encoding_; }
  const std::u16string& Path() const { return path_; }

 private:
  std::unique_ptr<BufferedStream> reader_;
  std::unique_ptr<Document> document_;
  std::unique_ptr<BookRecord> record_;  // destroyed first, so it is written before the document goes
  Document* dictionaryDocument_ = nullptr;
  int32_t encoding_ = -1;
  int32_t format_ = -1;
  std::u16string path_;
  ProgressFactory progressFactory_;
  PictureOptions pictures_;
  std::vector<std::u16string> messages_;
};

}  // namespace korvo
