// Decoding pictures for the page: a 1600 x 1200 photograph into a 480 x 640 space (decoded
// at half scale, then shrunk), and a 700 x 476 PNG with an alpha channel, blended over the
// background (shrunk, and at its own size). The inputs are made once with libjpeg/libpng.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pictures/picture_decoder.h"
#include "support/picture_builder.h"

namespace korvo {
namespace {

// Smooth colour fields with a little grain, as a photograph has.
std::vector<uint8_t> PhotoPixels(int width, int height, int channels) {
  std::mt19937 random(11);
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const int grain = static_cast<int>(random() % 17) - 8;
      auto channel = [grain](double value) {
        const int c = static_cast<int>(value * 255) + grain;
        return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
      };
      pixels.push_back(channel(0.5 + 0.5 * std::sin(6 * u + 2 * v)));
      pixels.push_back(channel(0.5 + 0.5 * std::cos(4 * v - 3 * u)));
      pixels.push_back(channel(u * v));
      if (channels == 4) pixels.push_back(static_cast<uint8_t>(255 * (0.5 + 0.5 * std::sin(9 * u) * std::cos(7 * v))));
    }
  }
  return pixels;
}

const std::string& Jpeg() {
  static const std::string bytes = testing::EncodeJpeg(1600, 1200, PhotoPixels(1600, 1200, 3), 85);
  return bytes;
}

const std::string& RgbaPng() {
  static const std::string bytes = [] {
    testing::PngPicture p;
    p.width = 700;
    p.height = 476;
    p.colorType = 6;  // RGB with alpha
    p.samples = PhotoPixels(700, 476, 4);
    return testing::EncodePng(p);
  }();
  return bytes;
}

void Decode(benchmark::State& state, const std::string& bytes, const char* mime, int32_t maxWidth,
            int32_t maxHeight) {
  PictureOptions options;
  options.pixelFormat = state.range(0) ? PixelFormat::Rgb565 : PixelFormat::Rgb888;
  int32_t width = 0, height = 0;
  for (auto _ : state) {
    testing::MemoryPictureSource source(bytes);
    PictureBitmap bitmap;
    if (!DecodePicture(0xFFFFFF, mime, source, maxWidth, maxHeight, 0, options, &bitmap, &width, &height)) {
      state.SkipWithError("the picture did not decode");
      break;
    }
    benchmark::DoNotOptimize(bitmap.bits.data());
  }
  state.counters["width"] = width;
  state.counters["height"] = height;
  state.counters["file_KB"] = bytes.size() / 1024.0;
}

void BM_DecodeJpeg1600x1200Into480x640(benchmark::State& state) { Decode(state, Jpeg(), "image/jpeg", 480, 640); }
void BM_DecodePngRgba700x476Into480x640(benchmark::State& state) {
  Decode(state, RgbaPng(), "image/png", 480, 640);
}
void BM_DecodePngRgba700x476AtOwnSize(benchmark::State& state) { Decode(state, RgbaPng(), "image/png", 800, 600); }

// Argument 0: the 24-bit screen; 1: 5-6-5, with error diffusion.
BENCHMARK(BM_DecodeJpeg1600x1200Into480x640)->ArgName("rgb565")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngRgba700x476Into480x640)->ArgName("rgb565")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngRgba700x476AtOwnSize)->ArgName("rgb565")->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvo
