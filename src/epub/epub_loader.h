#pragma once
// Reads what an EPUB book is made of from its archive: container, package document, contents
// and encryption list. Chapters are not read here: they are read when they are shown.
#include <string>
#include <vector>

#include "epub/epub_package.h"

namespace korvo {

class EpubArchive;

// False when the archive holds no package document that could be read; `package` then has
// no manifest. What is wrong with the book, and what is missing from it, goes to
// `messages` in the reader's words. File read failures throw, as every read of a book does.
bool LoadEpubPackage(EpubArchive& archive, EpubPackage* package, std::vector<std::u16string>* messages);

}  // namespace korvo
