#pragma once
#include <string>

#include "document/text_position.h"

namespace korvo {

class Book;

// The report on an open book shown by the file information window (lines end in CR LF):
// file, size, paragraphs, format, encoding, compression and the reading position.
std::u16string FileReport(const Book& book, const TextPosition& position);

}  // namespace korvo
