#pragma once
// An EPUB book: the chapters of its spine in reading order (those out of the main flow after
// it), told by the chapter reader into the packed paragraph store the FictionBook document
// reads its paragraphs from; note bodies as the "notes" part, the package's metadata as the
// "#Description" part, and the navigation document's or NCX's contents as the record's
// contents entries. The main part's text is not kept: the book is measured once, and a
// chapter is read again from the archive when its paragraphs are shown (the last few read are
// kept). Pictures are read from the archive when they are shown.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "epub/epub_archive.h"
#include "epub/epub_package.h"
#include "fiction_book/fiction_book_document.h"
#include "pictures/picture_cache.h"

namespace korvo {

class ArchiveChapterResources;
class ChapterReader;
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

  Paragraph GetParagraph(int32_t part, int32_t index) override;

  bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                  int32_t orientation, PictureInfo* out) override;
  void DropPictures() override { pictures_.Drop(); }
  std::u16string EncodingName() override { return u"UTF-8"; }
  std::string DeclaredLanguage() override { return language_; }
  std::vector<std::u16string> ReportLines() const override { return reportLines_; }
  void SetReportLines(std::vector<std::u16string> lines) { reportLines_ = std::move(lines); }

  const EpubPackage& Package() const { return package_; }

 private:
  std::vector<std::u16string> reportLines_;
  // A chapter read again: its paragraphs in a store of their own.
  struct Chapter;
  // The chapter of `spine` read into a store; null when it no longer reads.
  const Chapter* ChapterAt(size_t spine);
  void WriteDescription(StyledTextSink& sink) const;

  std::unique_ptr<ArchiveChapterResources> resources_;
  std::unique_ptr<ChapterReader> chapters_;
  // The first paragraph record of each chapter of the spine, and the end of the last.
  std::vector<uint32_t> chapterStarts_;
  std::vector<size_t> chapterItems_;  // the manifest item of each
  std::vector<std::unique_ptr<Chapter>> recent_;  // the newest first
  // Link targets and picture names of every chapter read, so that they outlive its store.
  std::set<std::u16string> names_;

  std::unique_ptr<ZipArchive> zip_;
  std::unique_ptr<EpubArchive> archive_;
  EpubPackage package_;
  PictureCache pictures_;
  std::string language_;
};

}  // namespace korvo
