#pragma once
// The book around a chapter, as the EPUB archive has it: hrefs found in the archive by the
// member names it holds, style sheets read from it within a bound.
#include <cstdint>
#include <string>

#include "epub/chapter_reader.h"

namespace korvo {

class EpubArchive;

// Larger sheets are read up to this: what a book needs of its styles comes well before.
constexpr uint32_t kLargestStyleSheet = 4u << 20;

class ArchiveChapterResources : public ChapterResources {
 public:
  explicit ArchiveChapterResources(EpubArchive& archive) : archive_(archive) {}
  EpubHref Locate(const std::u16string& document, const std::string& href) const override;
  bool ReadSheet(const std::u16string& path, std::string* bytes) override;

 private:
  EpubArchive& archive_;
};

}  // namespace korvo
