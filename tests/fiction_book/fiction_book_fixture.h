#pragma once
// FictionBook files written by the tests themselves, opened the way a book opens them.
#include <memory>
#include <string>
#include <vector>

#include "document/book_record.h"
#include "document/document.h"
#include "fiction_book/fiction_book_document.h"
#include "platform/file.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/byte_stream.h"
#include "support/temp_dir.h"

namespace korvo::testing {

constexpr char kFictionBookOpen[] =
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">";

// A whole file: declaration, root, an optional description, one body holding `body`, then
// `after` (further bodies, binaries) inside the root.
inline std::string FictionBook(const std::string& body, const std::string& after = "",
                               const std::string& description = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + kFictionBookOpen + "<description>" +
         description + "</description><body>" + body + "</body>" + after + "</FictionBook>";
}

// Remembers the contents entries a document adds.
class ContentsLog : public BookRecord {
 public:
  struct Entry {
    int32_t paragraph, count, part, level;
    bool operator==(const Entry& o) const {
      return paragraph == o.paragraph && count == o.count && part == o.part && level == o.level;
    }
  };
  int32_t Format() const override { return -1; }
  int32_t Encoding() const override { return -1; }
  void SetFormatAndEncoding(int32_t, int32_t) override {}
  void LoadBookmarks() override {}
  void AddContentsEntry(int32_t paragraph, int32_t count, int32_t part, int32_t level) override {
    entries.push_back(Entry{paragraph, count, part, level});
  }
  void NormaliseContentsLevels() override {}
  TextPosition Position() const override { return TextPosition(); }
  bool SavePosition(const TextPosition&) override { return true; }
  std::vector<Entry> entries;
};

struct OpenedBook {
  TempDir dir;
  std::unique_ptr<BufferedStream> reader;
  std::unique_ptr<Document> document;
  std::vector<std::u16string> messages;  // what the build had to say

  FictionBookDocument* Fb() const { return dynamic_cast<FictionBookDocument*>(document.get()); }
  std::u16string Text(int32_t part, int32_t index) const {
    Paragraph p = document->GetParagraph(part, index);
    return std::u16string(p.text.Data(), p.length);
  }
  std::vector<std::u16string> Texts(int32_t part = 0) const {
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < document->ParagraphCount(part); ++i) texts.push_back(Text(part, i));
    return texts;
  }
};

// Opens the bytes as format 4; `document` is null when the build fails.
inline std::unique_ptr<OpenedBook> OpenFictionBook(const std::string& bytes, int32_t encoding = -1,
                                                   BookRecord* record = nullptr) {
  auto book = std::make_unique<OpenedBook>();
  auto file = std::make_unique<File>();
  file->Open(book->dir.WriteFile16("book.fb2", bytes));
  book->reader = std::make_unique<BufferedStream>(std::make_unique<FileStream>(std::move(file)));
  book->document = CreateDocument(nullptr, book->reader.get(), kFormatXml, encoding, record, PictureOptions(),
                                  &book->messages);
  return book;
}

// An entity declared makes the parser take a file's text from expat's character-data handler
// instead of from the file's bytes; a comment of the same length keeps the other way's bytes
// where they were, so that both ways see the file's blocks end at the same places.
constexpr char kEntityDeclared[] = "\n<!DOCTYPE FictionBook [<!ENTITY unused \"x\">]>";
constexpr char kSameLengthComment[] = "\n<!--                                      -->";
static_assert(sizeof kEntityDeclared == sizeof kSameLengthComment, "the two preludes take the same room");

inline std::string AfterDeclaration(const std::string& file, const char* prelude) {
  const size_t end = file.find("?>") + 2;
  return file.substr(0, end) + prelude + file.substr(end);
}
inline std::string WithEntityDeclared(const std::string& file) { return AfterDeclaration(file, kEntityDeclared); }
inline std::string WithComment(const std::string& file) { return AfterDeclaration(file, kSameLengthComment); }

}  // namespace korvo::testing
