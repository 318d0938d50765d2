#pragma once
// META-INF/container.xml: where the package document is. A container may list several
// renditions; the first that is a package document is the book.
#include <string>

#include "epub/xml_reader.h"

namespace korvo {

// The "full-path" of the chosen rootfile as written (a path from the archive's root), or empty.
XmlOutcome ReadContainer(const std::string& bytes, std::string* packagePath);

}  // namespace korvo
