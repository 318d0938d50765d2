#pragma once
// Puts decoded rows into a picture bitmap: each row of the upright picture is laid down in
// the direction that makes it upright on a page turned by the orientation, and its pixels
// are packed for the bitmap's format.
#include <cstddef>
#include <cstdint>

#include "platform/pixel_buffer.h"

namespace korvo {

class PictureWriter {
 public:
  // `bitmap` is already allocated for the rotated size of a `width` x `height` picture
  // (width and height exchanged for 900 and 2700). `gamma` is the 256-entry table every
  // channel passes through; null when the rows arrive already corrected.
  PictureWriter(PictureBitmap* bitmap, int32_t width, int32_t height, int32_t orientation, const uint8_t* gamma);

  // The next row from the top: `width` pixels of red, green and blue. Rows past the
  // picture's height are ignored.
  void WriteRow(const uint8_t* rgb);
  int32_t RowsWritten() const { return rows_; }

 private:
  template <PixelFormat F>
  void Pack(const uint8_t* rgb);

  PixelFormat format_;
  int32_t width_;
  int32_t height_;
  int32_t rows_ = 0;
  uint8_t* next_;             // where the first pixel of the next row goes
  ptrdiff_t pixelStep_;       // from one pixel of a row to the next
  ptrdiff_t rowStep_;         // from the first pixel of a row to that of the next row
  uint8_t gamma_[256];
};

}  // namespace korvo
