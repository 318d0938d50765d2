#pragma once
#include <functional>
#include <string>

#include "document/text_position.h"

namespace korvo {

class Book;

// The report on an open book shown by the file information window (lines end in CR LF):
// file, size, paragraphs, format, encoding, compression and the reading position. A position
// outside the main text names its part ("Position: 1:0 in notes"). The names the book brings
// (its path, the part's name) pass through `shown` when there is one: a terminal needs their
// control characters written out.
using ShownName = std::function<std::u16string(const std::u16string&)>;
std::u16string FileReport(const Book& book, const TextPosition& position, const ShownName& shown = nullptr);

}  // namespace korvo
