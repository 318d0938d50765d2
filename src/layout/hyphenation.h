#pragma once
// Hyphenation points of Cyrillic words, marked in a paragraph's attribute words so that line
// breaking may end a line inside a word with an added hyphen.
#include "document/paragraph.h"

namespace korvo {

// Marks every Cyrillic word of four letters or more, in place in the paragraph's shared
// attribute buffer (bit attr::kHyphenPoint on the letter that would start the next line).
// Sets para::kHyphenated on the value and does nothing when it is already set; the marks
// themselves are the same however often a paragraph is marked.
void MarkHyphenation(Paragraph& paragraph);

}  // namespace korvo
