#pragma once
// The program's own UTF-8 decoder. It never produces replacement characters: an invalid
// lead byte is dropped and decoding goes on with the byte after it; a sequence cut by the
// end of the input is dropped. Characters beyond the Basic Multilingual Plane become
// surrogate pairs. Utf8DecodedLength counts exactly what Utf8Decode writes when the
// capacity is large enough.
#include <cstdint>

#include "text/code_page.h"

namespace korvo {

uint32_t Utf8DecodedLength(const uint8_t* bytes, uint32_t n);
// Writes at most outCapacity units; a surrogate pair that does not fit whole is not started.
// Returns the number of units written.
uint32_t Utf8Decode(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

// What the decoded text shows (text/shown_text.h, soft hyphens hidden), counted without
// writing it: the same as decoding the bytes and measuring the units.
uint32_t Utf8ShownLength(const uint8_t* bytes, uint32_t n);

// True when every multi-byte sequence of the sample is well formed (one cut by the end of
// the sample is allowed) and at least one complete multi-byte sequence is present.
bool LooksLikeUtf8(const uint8_t* bytes, uint32_t n);
// The same test for a whole text, such as a name: a sequence cut by its end makes it not UTF-8.
bool IsMultiByteUtf8(const uint8_t* bytes, uint32_t n);

// The shapes CodePage::decodedLength and CodePage::decode expect.
uint32_t Utf8PageDecodedLength(const CodePage& page, const uint8_t* bytes, uint32_t n);
void Utf8PageDecode(const CodePage& page, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

}  // namespace korvo
