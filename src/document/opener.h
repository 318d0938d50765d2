#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/book_options.h"

namespace korvo {

class Book;

// What opening a path has to say besides the book.
struct OpenReport {
  // Why the path was refused, when there is a reason worth telling (empty otherwise).
  std::u16string reason;
  // What reading the file raised (a damaged PalmDOC or TCR table, XML that is not well
  // formed), in order, whether the book opened or not; the caller shows them.
  std::vector<std::u16string> messages;
};

// Opens a path as a book: "NUL" is the empty book; a path that does not open as a file is
// walked back until a prefix opens, which is then read as a ZIP archive holding the rest
// ("/books/a.zip/folder/b.txt"). PalmDOC and TCR files are unpacked on the fly. Null when
// the path cannot be opened; the caller shows its own message, with what the opener found in
// `report` when it asks for it.
std::unique_ptr<Book> OpenBook(const std::u16string& path, const BookOptions& options = BookOptions(),
                               OpenReport* report = nullptr);

// "Can't open file 'PATH'", followed by ": REASON" when there is a reason.
std::u16string CantOpenMessage(const std::u16string& path, const std::u16string& reason = std::u16string());

// The members of the ZIP archive a path names itself (not a path through one), as paths inside
// it ("novels/book.txt"), by name within each folder; the names are read as the options say.
// False when the path is not a file that reads as a ZIP archive, or when the archive is a book
// of its own (an EPUB); OpenBook would then read it as a book of its own. An archive that
// memory does not hold gives true, no members and
// `reason` ("out of memory"): it is neither listed nor a book.
bool ListArchiveMembers(const std::u16string& path, const BookOptions& options, std::vector<std::u16string>* members,
                        std::u16string* reason = nullptr);

}  // namespace korvo
