/*
 * Turns rotation into pointer arithmetic: the constructor picks a starting byte and two signed
 * steps, and each WriteRow packs one row along the first step, then moves by the second. Rows must
 * therefore arrive in order, and the bitmap's storage must stay in place while the writer is used.
 */
#include "pictures/picture_writer.h"

#include <cstring>

namespace korvo {

PictureWriter::PictureWriter(PictureBitmap* bitmap, int32_t width, int32_t height, int32_t orientation,
                             const uint8_t* gamma)
    : format_(bitmap->format), width_(width), height_(height) {
  if (gamma) {
    std::memcpy(gamma_, gamma, sizeof gamma_);
  } else {
    // An identity table spares Pack a test for missing gamma.
    for (int i = 0; i < 256; ++i) gamma_[i] = static_cast<uint8_t>(i);
  }
  const ptrdiff_t bytes = BitsPerPixel(format_) / 8;
  const ptrdiff_t stride = bitmap->stride;
  uint8_t* bits = bitmap->bits.data();
  // Row 0 of the storage is the bottom of the bitmap as seen.
  const ptrdiff_t lastRow = static_cast<ptrdiff_t>(bitmap->height - 1) * stride;
  const ptrdiff_t lastColumn = static_cast<ptrdiff_t>(bitmap->width - 1) * bytes;
  switch (orientation) {
    case 900:  // from the bottom-left corner upwards, rows going right
      // For a 3 x 2 picture at two bytes a pixel and a stride of 4, row 0 lands at bytes 0, 4, 8
      // and row 1 at 2, 6, 10.
      next_ = bits;
      pixelStep_ = stride;
      rowStep_ = bytes;
      break;
    case 1800:  // from the bottom-right corner leftwards, rows going up
      next_ = bits + lastColumn;
      pixelStep_ = -bytes;
      rowStep_ = stride;
      break;
    case 2700:  // from the top-right corner downwards, rows going left
      next_ = bits + lastRow + lastColumn;
      pixelStep_ = -stride;
      rowStep_ = -bytes;
      break;
    default:  // from the top-left corner rightwards, rows going down
      next_ = bits + lastRow;
      pixelStep_ = bytes;
      rowStep_ = -stride;
      break;
  }
}

template <PixelFormat F>
void PictureWriter::Pack(const uint8_t* rgb) {
  uint8_t* out = next_;
  for (int32_t x = 0; x < width_; ++x, rgb += 3, out += pixelStep_) {
    const unsigned r = gamma_[rgb[0]];
    const unsigned g = gamma_[rgb[1]];
    const unsigned b = gamma_[rgb[2]];
    if (F == PixelFormat::Rgb888) {
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(r);
    } else {
      // Red 255, green 128, blue 0 gives 0xFC00 in Rgb565 and 0x7E00 in Rgb555, stored low byte
      // first.
      const unsigned value = F == PixelFormat::Rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                      : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      out[0] = static_cast<uint8_t>(value);
      out[1] = static_cast<uint8_t>(value >> 8);
    }
  }
}

void PictureWriter::WriteRow(const uint8_t* rgb) {
  if (rows_ >= height_) return;
  switch (format_) {
    case PixelFormat::Rgb565:
      Pack<PixelFormat::Rgb565>(rgb);
      break;
    case PixelFormat::Rgb555:
      Pack<PixelFormat::Rgb555>(rgb);
      break;
    case PixelFormat::Rgb888:
      Pack<PixelFormat::Rgb888>(rgb);
      break;
  }
  // No step follows the last row, as it would take the pointer outside the bitmap.
  if (++rows_ < height_) next_ += rowStep_;
}

}  // namespace korvo
