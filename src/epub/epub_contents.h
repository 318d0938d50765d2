#pragma once
// The contents of an EPUB book: the EPUB 3 navigation document's "toc" nav (nested lists of
// links and headings), or the EPUB 2 NCX (nested navigation points), as one list of entries
// in the order of the book, each with its level.
#include <string>
#include <vector>

#include "epub/epub_package.h"
#include "epub/xml_reader.h"

namespace korvo {

class EpubArchive;

// `path` is the document's own member path: its hrefs are relative to its folder.
XmlOutcome ReadNavigationContents(const std::string& bytes, const std::u16string& path, const EpubArchive& archive,
                                  std::vector<EpubContentsEntry>* entries);
XmlOutcome ReadNcxContents(const std::string& bytes, const std::u16string& path, const EpubArchive& archive,
                           std::vector<EpubContentsEntry>* entries);

}  // namespace korvo
