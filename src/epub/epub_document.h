#pragma once
// An EPUB book: the chapters of its spine in reading order (those out of the main flow after
// it), told by the chapter reader into the packed paragraph store the FictionBook document
// reads its paragraphs from; note bodies as the "notes" part, the package's metadata as the
// "#Description" part, and the navigation document's or NCX's contents as the record's
// contents entries. Pictures are read from the archive when they are shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "epub/epub_archive.h"
#include "epub/epub_package.h"
#include "fiction_book/fiction_book_document.h"
#include "pictures/picture_cache.h"

namespace korvo {

class StyledTextSink;
class ZipArchive;

class EpubDocument : public FictionBookDocument {
 public:
  // `archive` has read its directory; the document keeps it to read pictures from.
  EpubDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
               BookRecord* record, std::unique_ptr<ZipArchive> archive);
  ~EpubDocument() override;

  // Reads the book; false when it holds nothing to read or is protected, with the reason in
  // `reason`. What is wrong with the book goes to `messages` in any case.
  bool Load(bool bookStyles, std::u16string* reason, std::vector<std::u16string>* messages);

  bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                  int32_t orientation, PictureInfo* out) override;
  void DropPictures() override { pictures_.Drop(); }
  std::u16string EncodingName() override { return u"UTF-8"; }
  std::string DeclaredLanguage() override { return language_; }

  const EpubPackage& Package() const { return package_; }

 private:
  void WriteDescription(StyledTextSink& sink) const;

  std::unique_ptr<ZipArchive> zip_;
  std::unique_ptr<EpubArchive> archive_;
  EpubPackage package_;
  PictureCache pictures_;
  std::string language_;
};

}  // namespace korvo
