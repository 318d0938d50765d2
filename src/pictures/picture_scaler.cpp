#include "pictures/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "pictures/picture_writer.h"

namespace korvo {

PictureScaler::PictureScaler(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight,
                             PixelFormat format, const uint8_t* gamma, PictureWriter* writer)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      writer_(writer),
      diffuse_(format != PixelFormat::Rgb888) {
  std::memcpy(gamma_, gamma, sizeof gamma_);
  keep_[0] = 0xF8;
  keep_[1] = format == PixelFormat::Rgb565 ? 0xFC : 0xF8;
  keep_[2] = 0xF8;
  const uint64_t area = static_cast<uint64_t>(sourceWidth) * static_cast<uint64_t>(sourceHeight);
  // Rounded up, so that an area of one colour averages back to exactly that colour.
  reciprocal_ = ((uint64_t{1} << 32) + area - 1) / area;

  // A source pixel is targetWidth units wide, a target pixel sourceWidth units: the
  // overlaps are exact, and a source pixel shares itself among the target pixels it spans.
  spans_.reserve(static_cast<size_t>(sourceWidth) + static_cast<size_t>(targetWidth));
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceWidth); ++i) {
    uint64_t start = static_cast<uint64_t>(i) * static_cast<uint64_t>(targetWidth);
    const uint64_t end = start + static_cast<uint64_t>(targetWidth);
    while (start < end) {
      const uint64_t k = start / static_cast<uint64_t>(sourceWidth);
      const uint64_t boundary = (k + 1) * static_cast<uint64_t>(sourceWidth);
      const uint64_t piece = std::min(end, boundary) - start;
      spans_.push_back(Span{i, static_cast<uint32_t>(k), static_cast<uint32_t>(piece)});
      start += piece;
    }
  }
  const size_t channels = static_cast<size_t>(targetWidth) * 3;
  across_.assign(channels, 0);
  down_.assign(channels, 0);
  out_.assign(channels, 0);
  if (diffuse_) {
    error_.assign(channels + 6, 0);  // one spare pixel at either end takes what falls off
    nextError_.assign(channels + 6, 0);
  }
}

void PictureScaler::BlendOver(uint32_t background) {
  alpha_ = true;
  background_[0] = static_cast<uint8_t>(background);
  background_[1] = static_cast<uint8_t>(background >> 8);
  background_[2] = static_cast<uint8_t>(background >> 16);
  blended_.assign(static_cast<size_t>(sourceWidth_) * 3, 0);
}

void PictureScaler::AddRow(const uint8_t* pixels) {
  if (sourceRowUnits_ >= static_cast<uint64_t>(sourceHeight_) * static_cast<uint64_t>(targetHeight_)) return;
  if (alpha_) {
    uint8_t* out = blended_.data();
    for (int32_t x = 0; x < sourceWidth_; ++x, pixels += 4, out += 3) {
      const unsigned a = pixels[3];
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>((background_[c] * (255 - a) + pixels[c] * a + 127) / 255);
      }
    }
    pixels = blended_.data();
  }
  if (sourceWidth_ == targetWidth_ && sourceHeight_ == targetHeight_) {  // only blended: nothing to average
    const size_t channels = out_.size();
    for (size_t c = 0; c < channels; ++c) out_[c] = gamma_[pixels[c]];
    sourceRowUnits_ += static_cast<uint64_t>(targetHeight_);
    if (diffuse_) Diffuse();
    writer_->WriteRow(out_.data());
    return;
  }
  std::fill(across_.begin(), across_.end(), 0);
  uint32_t* across = across_.data();
  for (const Span& span : spans_) {
    const uint8_t* in = pixels + static_cast<size_t>(span.source) * 3;
    uint32_t* sum = across + static_cast<size_t>(span.target) * 3;
    sum[0] += in[0] * span.weight;
    sum[1] += in[1] * span.weight;
    sum[2] += in[2] * span.weight;
  }
  // A source row is targetHeight units high, a target row sourceHeight units.
  uint64_t start = sourceRowUnits_;
  const uint64_t end = start + static_cast<uint64_t>(targetHeight_);
  const size_t channels = across_.size();
  while (start < end) {
    const uint64_t boundary = (start / static_cast<uint64_t>(sourceHeight_) + 1) * static_cast<uint64_t>(sourceHeight_);
    const uint64_t piece = std::min(end, boundary) - start;
    uint64_t* down = down_.data();
    for (size_t c = 0; c < channels; ++c) down[c] += static_cast<uint64_t>(across[c]) * piece;
    start += piece;
    if (start == boundary) EmitRow();
  }
  sourceRowUnits_ = end;
}

void PictureScaler::EmitRow() {
  const size_t channels = down_.size();
  for (size_t c = 0; c < channels; ++c) {
    const uint64_t value = (down_[c] * reciprocal_) >> 32;
    out_[c] = gamma_[value > 255 ? 255 : value];
    down_[c] = 0;
  }
  if (diffuse_) Diffuse();
  writer_->WriteRow(out_.data());
}

// Floyd-Steinberg, in alternating directions: 7/16 of a pixel's error goes on along the
// row, 3/16, 5/16 and 1/16 to the pixels below behind it, under it and ahead of it.
void PictureScaler::Diffuse() {
  const int32_t width = targetWidth_;
  const int step = leftToRight_ ? 1 : -1;
  int32_t* here = error_.data() + 3;  // pixel x owes here[3x..3x+2]; -1 and width are spare
  int32_t* below = nextError_.data() + 3;
  for (int32_t i = 0; i < width; ++i) {
    const int32_t x = leftToRight_ ? i : width - 1 - i;
    uint8_t* pixel = out_.data() + static_cast<size_t>(x) * 3;
    const ptrdiff_t at = static_cast<ptrdiff_t>(x) * 3;
    const ptrdiff_t ahead = at + step * 3;
    const ptrdiff_t behind = at - step * 3;
    for (int c = 0; c < 3; ++c) {
      int32_t value = pixel[c] + ((here[at + c] + 8) >> 4);
      value = value < 0 ? 0 : value > 255 ? 255 : value;
      const int32_t shown = value & keep_[c];
      const int32_t error = value - shown;
      pixel[c] = static_cast<uint8_t>(shown);
      here[ahead + c] += error * 7;
      below[behind + c] += error * 3;
      below[at + c] += error * 5;
      below[ahead + c] += error;
    }
  }
  error_.swap(nextError_);
  std::fill(nextError_.begin(), nextError_.end(), 0);
  leftToRight_ = !leftToRight_;
}

}  // namespace korvo
