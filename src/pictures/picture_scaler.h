#pragma once
// Shrinks a picture row by row to its target size by area averaging, blends transparent
// pixels over a background, and reduces the colours to the screen format with error
// diffusion before handing each finished row to the row writer. Only three working rows
// are held, never the whole picture.
#include <cstdint>
#include <vector>

#include "platform/pixel_buffer.h"

namespace korvo {

class PictureWriter;

class PictureScaler {
 public:
  // The target is not larger than the source in either direction. `gamma` is applied
  // before the colours are reduced, so the diffused error is that of the shown colour.
  PictureScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight,
                PixelFormat format, const uint8_t* gamma, PictureWriter* writer);

  // Rows carry a fourth, alpha, channel and are blended over `background` (0x00BBGGRR).
  void BlendOver(uint32_t background);
  // The next source row from the top: red, green, blue (and alpha after BlendOver).
  void AddRow(const uint8_t* pixels);

 private:
  struct Span {  // a source pixel's share of one target pixel
    uint32_t source;
    uint32_t target;
    uint32_t weight;
  };

  void EmitRow();
  void Diffuse();

  int32_t sourceWidth_;
  int32_t sourceHeight_;
  int32_t targetWidth_;
  int32_t targetHeight_;
  PictureWriter* writer_;
  uint8_t gamma_[256];
  uint8_t keep_[3];       // the bits of each channel the screen shows
  bool diffuse_;
  bool alpha_ = false;
  uint8_t background_[3] = {0, 0, 0};
  uint64_t reciprocal_;   // 2^32 / (sourceWidth x sourceHeight), rounded up

  std::vector<Span> spans_;
  std::vector<uint8_t> blended_;    // an alpha row after blending
  std::vector<uint32_t> across_;    // the current source row, averaged across
  std::vector<uint64_t> down_;      // the target row being gathered from source rows
  std::vector<uint8_t> out_;        // a finished target row
  std::vector<int32_t> error_;      // error owed to the current row, in sixteenths
  std::vector<int32_t> nextError_;  // error owed to the row below it
  uint64_t sourceRowUnits_ = 0;     // where the next source row starts, in vertical units
  bool leftToRight_ = true;
};

}  // namespace korvo
