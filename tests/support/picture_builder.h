#pragma once
// Small PNG and JPEG pictures made in memory with libpng and libjpeg, for the tests and the
// benchmarks, and a picture source over bytes in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_source.h"

namespace korvo::testing {

struct PngPicture {
  int width = 0;
  int height = 0;
  int colorType = 2;  // PNG_COLOR_TYPE_RGB
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> samples;  // rows top to bottom, packed as the file stores them (16-bit big-endian)
  std::vector<uint8_t> palette;  // red, green, blue per entry
  std::vector<uint8_t> alphas;   // tRNS of a palette picture
  bool hasBackground = false;
  uint16_t background[3] = {0, 0, 0};  // bKGD: red, green, blue (gray in [0], index in [0] for a palette)
};
std::string EncodePng(const PngPicture& picture);

// An 8-bit RGB picture from its pixels (red, green, blue, row by row); grey when `grey`.
std::string EncodeJpeg(int width, int height, const std::vector<uint8_t>& pixels, int quality = 95,
                       bool progressive = false, bool grey = false);

// Rewrites the size a JPEG's frame header declares.
void SetJpegSize(std::string& jpeg, int width, int height);
// A PNG whose header declares this size, with a little image data that ends too soon.
std::string PngDeclaring(uint32_t width, uint32_t height);

class MemoryPictureSource : public PictureSource {
 public:
  explicit MemoryPictureSource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace korvo::testing
