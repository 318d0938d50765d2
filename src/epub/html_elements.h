#pragma once
// What the elements and attributes of a chapter mean beyond their look: the level of a
// heading, the markings of notes, the bullets and numbers of lists.
#include <cstdint>
#include <string>
#include <string_view>

#include "css/computed_style.h"

namespace korvo {

// 1 ... 6 for h1 ... h6 (the name in lower case), else 0.
int32_t HeadingLevel(std::string_view name);

// Elements whose text is never shown: the head, scripts, templates.
bool UnshownElement(std::string_view name);

enum class NoteMarking { kNone, kReference, kBody };

// What the element is to the book's notes, by its name (lower case), its "epub:type" and "role"
// attributes and its classes (any may be null). A reference is a link that opens a note; a
// body is the note itself.
NoteMarking NoteMarkingOf(std::string_view name, const char* type, const char* role, const char* classes);

// The bullet or number that begins the list item `number` (counted from 1), without the
// space after it; empty for none.
std::u16string ListMarker(css::ListStyle style, int32_t number);

}  // namespace korvo
