#pragma once
// Pixels of pictures, ready to be copied to the screen: rows bottom-up, each padded to four
// bytes, in one of the three screen formats.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvo {

enum class PixelFormat {
  Rgb565,  // 16 bits: red 0xF800, green 0x07E0, blue 0x001F
  Rgb555,  // 16 bits: red 0x7C00, green 0x03E0, blue 0x001F
  Rgb888,  // 24 bits: bytes blue, green, red
};

inline int BitsPerPixel(PixelFormat format) { return format == PixelFormat::Rgb888 ? 24 : 16; }

struct PictureBitmap {
  PixelFormat format = PixelFormat::Rgb888;
  int32_t width = 0;   // of the bitmap as stored (already rotated)
  int32_t height = 0;
  int32_t stride = 0;  // bytes per row, a multiple of four
  std::vector<uint8_t> bits;  // row 0 is the bottom row

  void Allocate(PixelFormat pixelFormat, int32_t w, int32_t h) {
    format = pixelFormat;
    width = w;
    height = h;
    stride = ((w * BitsPerPixel(pixelFormat) / 8) + 3) & ~3;
    bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  }
  // The row that shows `y` lines from the top.
  uint8_t* RowFromTop(int32_t y) { return bits.data() + static_cast<size_t>(height - 1 - y) * stride; }
};

}  // namespace korvo
