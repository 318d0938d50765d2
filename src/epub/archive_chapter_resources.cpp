/*
 * Answers a chapter's questions from the EPUB archive: hrefs go to its lookup, style sheets to a
 * bounded read.
 */
#include "epub/archive_chapter_resources.h"

#include "epub/epub_archive.h"

namespace korvo {

EpubHref ArchiveChapterResources::Locate(const std::u16string& document, const std::string& href) const {
  return archive_.Locate(document, href);
}

bool ArchiveChapterResources::ReadSheet(const std::u16string& path, std::string* bytes) {
  bool cut = false;
  return archive_.Read(path, kLargestStyleSheet, bytes, &cut);
}

}  // namespace korvo
