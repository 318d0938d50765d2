#pragma once
// The package document (OPF) of EPUB 2 and 3: the book's description, its manifest, its spine
// and what names the cover and the contents.
#include <string>
#include <vector>

#include "epub/epub_package.h"
#include "epub/xml_reader.h"

namespace korvo {

class EpubArchive;

// Fills `package` from the document at `packagePath`, its hrefs found in `archive`; what was
// wrong with it is added to `messages`.
XmlOutcome ReadPackageDocument(const std::string& bytes, const std::u16string& packagePath, const EpubArchive& archive,
                               EpubPackage* package, std::vector<std::u16string>* messages);

}  // namespace korvo
