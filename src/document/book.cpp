/*
 * Turns a byte stream into a readable book and keeps its reader, document and record in step. The
 * constructor takes format and encoding from the record, builds the document over the buffered
 * stream, then has the record normalise its contents levels. Later builds replace the document
 * only once the new one exists. Paragraph queries go through DocumentFor, which picks the main or
 * the dictionary document.
 */
#include "document/book.h"

#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "text/code_page.h"

namespace korvo {

Book::Book(std::unique_ptr<ByteStream> stream, const std::u16string& path, const BookOptions& options)
    : path_(path), progressFactory_(options.progress), pictures_(options.pictures) {
  if (options.records) record_ = options.records(path);
  if (record_) {
    format_ = record_->Format();
    encoding_ = record_->Encoding();
  }
  // A stored format outside -1 to 4, such as 5 (PNG), becomes -1, so the file is sniffed instead.
  if (format_ < -1 || format_ >= FormatCount) format_ = -1;
  if (encoding_ < -1 || encoding_ >= CodePageCount()) encoding_ = -1;
  reader_ = std::make_unique<BufferedStream>(std::move(stream));
  if (record_) record_->LoadBookmarks();
  // The result is not checked here: a failed build leaves document_ null, which OpenBook tests.
  BuildDocument(format_, encoding_, record_.get());
  if (record_) record_->NormaliseContentsLevels();
}

Book::~Book() {
  record_.reset();
  // The document holds a raw pointer to the reader, so it must go first.
  document_.reset();
  reader_.reset();
}

Document* Book::DocumentFor(int32_t part) const {
  return part == -1 && dictionaryDocument_ ? dictionaryDocument_ : document_.get();
}

int32_t Book::ParagraphLength(int32_t part, int32_t index) const {
  int32_t n = DocumentFor(part)->ParagraphLength(part, index);
  // Must agree with GetParagraph, which gives a blank paragraph one space.
  return n == 0 ? 1 : n;
}

Paragraph Book::GetParagraph(int32_t part, int32_t index) const {
  Paragraph p = DocumentFor(part)->GetParagraph(part, index);
  if (p.length == 0) {
    const char16_t space = u' ';
    const uint16_t plain = 0;
    p.text = SharedArray<char16_t>(&space, 1);
    p.attrs = SharedArray<uint16_t>(&plain, 1);
    p.length = 1;
    return p;
  }
  for (uint32_t i = 0; i < p.length; ++i) {
    // Other attribute bits survive: for U+0259, 0x0040 (bold) becomes 0x0140.
    if (p.text[i] >= 0x0250 && p.text[i] <= 0x02AF) p.attrs[i] |= attr::kPhonetic;
  }
  return p;
}

int32_t Book::AbsoluteOffset(const TextPosition& position) const {
  return DocumentFor(position.part)->ParagraphStart(position.part, position.paragraph) + position.offset;
}

bool Book::LookUpWord(const std::u16string& word, TextPosition* position) const {
  if (!dictionaryDocument_ || !dictionaryDocument_->FindAnchor(word, position)) return false;
  // Part -1 makes DocumentFor send later calls with this position to the dictionary.
  position->part = -1;
  return true;
}

bool Book::BuildDocument(int32_t format, int32_t encoding, BookRecord* record) {
  std::unique_ptr<LoadProgress> progress;
  if (progressFactory_) progress = progressFactory_(path_);
  if (progress) progress->Start(reader_->Length());
  std::unique_ptr<Document> built;
  if (format < 0) {
    reader_->Seek(0);
    built = CreateDocument(progress.get(), reader_.get(), SniffFormat(*reader_), encoding, record, pictures_,
                           &messages_);
  } else if (document_ && document_->Format() == format && encoding == encoding_) {
    format_ = format;
    return true;
  } else {
    built = CreateDocument(progress.get(), reader_.get(), format, encoding, record, pictures_, &messages_);
  }
  if (!built) return false;
  document_ = std::move(built);
  // Stays -1 after sniffing, so the record keeps the automatic choice and not the detected id.
  format_ = format;
  encoding_ = encoding;
  if (record_) record_->SetFormatAndEncoding(format_, encoding_);
  return true;
}

bool Book::RebuildDocument() {
  // Under automatic choice the id detected earlier is reused without sniffing; with no document
  // either, -1 makes CreateDocument return null.
  int32_t format = format_ >= 0 || !document_ ? format_ : document_->Format();
  std::unique_ptr<LoadProgress> progress;
  if (progressFactory_) progress = progressFactory_(path_);
  if (progress) progress->Start(reader_->Length());
  std::unique_ptr<Document> built =
      CreateDocument(progress.get(), reader_.get(), format, encoding_, nullptr, pictures_, &messages_);
  if (!built) return false;
  document_ = std::move(built);
  return true;
}

bool Book::SavePosition(const TextPosition& position) {
  return !record_ || record_->SavePosition(position);
}

std::vector<std::u16string> Book::TakeMessages() {
  std::vector<std::u16string> messages;
  messages.swap(messages_);
  return messages;
}

void Book::SetPictureOptions(const PictureOptions& options) {
  pictures_ = options;
  if (!document_) return;
  document_->SetPictureOptions(options);
  document_->DropPictures();
}

}  // namespace korvo
