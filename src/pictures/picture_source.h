#pragma once
// Where the decoder gets the encoded bytes of a picture from: a picture file opened as a
// book reads its stream, a FictionBook book reads the decoded Base64 of an embedded binary.
#include <cstdint>

namespace korvo {

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Copies up to `count` bytes into `buffer`; fewer only at the end of the picture.
  virtual uint32_t Read(uint8_t* buffer, uint32_t count) = 0;
};

}  // namespace korvo
