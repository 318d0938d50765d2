#pragma once
// Character content cut into the pieces expat reports it in: runs of characters, each line
// break alone, each reference alone. With it the parser reads text straight from the file's
// bytes between markup, in the file's own encoding, instead of having expat convert it.
#include <cstdint>

#include "fiction_book/xml_text.h"
#include "text/shown_text.h"

namespace korvo {

// How a piece of text shows, soft hyphens counted (SoftHyphens::kCounted).
ShownText MeasureUtf8(const uint8_t* bytes, uint32_t count);
// The bytes in the file's encoding.
ShownText Measure(const XmlText& text, const uint8_t* bytes, uint32_t count);

struct ContentPiece {
  enum Kind { kCharacters, kLineBreak, kReference };
  Kind kind = kCharacters;
  uint32_t offset = 0;  // bytes into the content
  uint32_t count = 0;
  char16_t characters[2] = {};  // a reference's character
  uint32_t characterCount = 0;  // 0 for a reference to an entity whose text is not here
  ShownText shown;              // of characters, when `measured`
  bool measured = false;
};

class ContentSplitter {
 public:
  // `cdata`: the bytes are inside a CDATA section, where "&" is an ordinary character.
  ContentSplitter(const XmlText& text, const uint8_t* bytes, uint32_t count, bool cdata)
      : text_(text), bytes_(bytes), count_(count), cdata_(cdata) {}
  bool Next(ContentPiece* piece);

 private:
  template <bool kWide>
  bool NextPiece(ContentPiece* piece);

  const XmlText& text_;
  const uint8_t* bytes_;
  uint32_t count_;
  uint32_t at_ = 0;
  bool cdata_;
};

}  // namespace korvo
