/*
 * Checks that PNG and JPEG bytes come out as the right bitmap: size, scaling, dithering, gamma,
 * rotation, packing, transparency, and the handling of damaged, failing or oversized input. Most
 * tests build a picture in memory, encode it with the support builders, pass it through Decode and
 * read pixels back with Decoded::At. The expected values are worked out by hand or taken from a
 * second decode of the same picture. Tests share no state: random data comes from fixed seeds, and
 * each decode gets a source of its own, since reading uses a source up.
 */
#include "pictures/picture_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/picture_builder.h"

namespace korvo {
namespace {

using testing::EncodeJpeg;
using testing::EncodePng;
using testing::MemoryPictureSource;
using testing::PngPicture;

// Result of one decode. Check ok before calling At, which indexes straight into the bitmap with no
// range check.
struct Decoded {
  bool ok = false;
  PictureBitmap bitmap;
  int32_t width = 0;
  int32_t height = 0;

  // 0xRRGGBB of a 24-bit bitmap, the packed 16-bit value otherwise; y counts from the top.
  uint32_t At(int32_t x, int32_t y) {
    // Going through RowFromTop keeps the tests independent of the order in which rows are stored.
    // The byte step is 3 for 24-bit pixels and 2 for 16-bit ones.
    const uint8_t* p = bitmap.RowFromTop(y) + x * (BitsPerPixel(bitmap.format) / 8);
    // Bytes lie in memory as blue, green, red, so red is the third byte and moves to the top of
    // the result.
    if (bitmap.format == PixelFormat::Rgb888) return p[2] << 16 | p[1] << 8 | p[0];
    // Packed 16-bit pixels are stored low byte first.
    return p[0] | p[1] << 8;
  }
};

// The defaults mean an unturned page, a white device background and the default options, so a test
// names only what it varies. The background is given as 0x00BBGGRR, the reverse of what At
// returns; white hides the difference. Orientation counts tenths of a degree.
Decoded Decode(const std::string& bytes, const char* mime, int32_t maxWidth, int32_t maxHeight,
               int32_t orientation = 0, uint32_t background = 0xFFFFFF,
               const PictureOptions& options = PictureOptions()) {
  Decoded d;
  MemoryPictureSource source(bytes);
  d.ok = DecodePicture(background, mime, source, maxWidth, maxHeight, orientation, options, &d.bitmap, &d.width,
                       &d.height);
  return d;
}

PictureOptions InFormat(PixelFormat format) {
  PictureOptions options;
  options.pixelFormat = format;
  return options;
}

// Takes three bytes per pixel, row by row from the top. Colour type and bit depth stay at
// PngPicture's defaults; tests that need another kind set those fields themselves.
PngPicture Rgb(int width, int height, std::vector<uint8_t> samples) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.samples = std::move(samples);
  return p;
}

PngPicture Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> samples;
  for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), {r, g, b});
  return Rgb(width, height, samples);
}

// The C++ standard fixes the output of mt19937 for a given seed, so the same bytes appear on every
// platform. Noise hardly compresses, which the tests that cut or fail half way rely on: half of
// the file then holds roughly half of the rows.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class PictureDecoderTest : public ::testing::Test {};

TEST(PictureSize, TargetSizeAndJpegScale) {
  // The smaller of the two ratios scales both sides. For 2000 x 1000 in 240 x 320 they are 0.12
  // and 0.32, so 0.12 gives 240 x 120. For 10000 x 1 the height would be 0.01 and is raised to 1.
  struct {
    int32_t w, h, maxW, maxH, fitW, fitH;
  } fits[] = {
      {100, 50, 240, 320, 100, 50},     // fits: kept
      {240, 320, 240, 320, 240, 320},   // exactly the space
      {2000, 1000, 240, 320, 240, 120}, // wide: the width decides
      {1000, 2000, 240, 320, 160, 320}, // tall: the height decides
      {800, 600, 480, 640, 480, 360},
      {10000, 1, 100, 100, 100, 1},     // never below one pixel
  };
  for (const auto& c : fits) {
    int32_t w = 0, h = 0;
    FitPictureSize(c.w, c.h, c.maxW, c.maxH, &w, &h);
    EXPECT_EQ(w, c.fitW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.fitH) << c.w << "x" << c.h;
  }
  // The denominator is a power of two, at most 8, and the reduced width must not drop below the
  // space, so that the scaler only ever has to shrink. 1600 / 480 is 3.3, which gives 2; 959
  // halved would be under 480 and stays at 1, while 960 halved is exactly 480. A picture narrower
  // than the space also gives 1.
  struct {
    int32_t width, maxWidth, denominator;
  } scales[] = {{2000, 240, 8}, {1600, 480, 2}, {959, 480, 1}, {960, 480, 2}, {100000, 10, 8}, {100, 1000, 1}};
  for (const auto& c : scales) EXPECT_EQ(JpegScaleDenominator(c.width, c.maxWidth), c.denominator) << c.width;
}

// Takes both reduction steps: the denominator for 2000 in 240 is 8, so the JPEG decodes to 250 x
// 125, and the scaler then brings it to 240 x 120.
TEST_F(PictureDecoderTest, LargeJpegIsShrunkToTheSpace) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 1000; ++y) {
    // Red rises from 0 to 249 across the width, since 1999 / 8 is 249, and so never wraps around
    // in a byte.
    for (int x = 0; x < 2000; ++x) pixels.insert(pixels.end(), {static_cast<uint8_t>(x / 8), 100, 50});
  }
  Decoded d = Decode(EncodeJpeg(2000, 1000, pixels), "image/jpeg", 240, 320);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 240);
  EXPECT_EQ(d.height, 120);
  EXPECT_EQ(d.bitmap.width, 240);
  EXPECT_EQ(d.bitmap.height, 120);
  // The red ramp survives the reduced decode and the shrinking.
  EXPECT_NEAR(static_cast<int>(d.At(0, 60) >> 16), 4, 6);
  // The last target column covers about the last eight source columns, where red is 249. The
  // tolerance leaves room for JPEG loss.
  EXPECT_NEAR(static_cast<int>(d.At(239, 60) >> 16), 246, 6);
}

TEST_F(PictureDecoderTest, AreaAveragingIsExact) {
  // 3 x 3 into 2 x 2: each target pixel takes two thirds of one source pixel and a third
  // of the next, across and down.
  PngPicture p;
  p.width = 3;
  p.height = 3;
  p.colorType = PNG_COLOR_TYPE_GRAY;
  // The first two rows are equal, so the upper target row shows the averaging across alone. The
  // third row is 60 brighter and brings in the averaging down: 110 below 50 gives (50 + 2 * 110) /
  // 3 = 90. Every result is a whole number, so the test does not depend on rounding.
  p.samples = {30, 90, 150, 30, 90, 150, 90, 150, 210};
  Decoded d = Decode(EncodePng(p), "image/png", 2, 2);
  ASSERT_TRUE(d.ok);
  // Multiplying copies the value into all three channels: 50 is 0x32 and becomes 0x323232.
  auto grey = [](uint32_t v) { return v * 0x010101; };
  EXPECT_EQ(d.At(0, 0), grey(50));   // (2*30 + 90) / 3
  EXPECT_EQ(d.At(1, 0), grey(130));  // (90 + 2*150) / 3
  EXPECT_EQ(d.At(0, 1), grey(90));   // (50 + 2 * (2*90 + 150)/3) / 3
  EXPECT_EQ(d.At(1, 1), grey(170));  // (130 + 2 * (150 + 2*210)/3) / 3
}

TEST_F(PictureDecoderTest, ColoursAreDiffusedOnlyWhenScaledOrBlended) {
  // Red 12 cannot be shown in five bits: undithered every pixel shows 8, dithered some show 16.
  PngPicture plain = Uniform(16, 16, 12, 12, 12);
  PngPicture withAlpha = plain;
  withAlpha.colorType = PNG_COLOR_TYPE_RGBA;
  withAlpha.samples.clear();
  // Every pixel is opaque, so blending leaves the colours as they were; the mere presence of an
  // alpha channel is what turns dithering on.
  for (int i = 0; i < 256; ++i) withAlpha.samples.insert(withAlpha.samples.end(), {12, 12, 12, 255});
  struct {
    const char* name;
    const PngPicture& picture;
    int32_t space;
    bool dithered;
  } cases[] = {{"fits", plain, 16, false}, {"shrunk", plain, 8, true}, {"alpha", withAlpha, 16, true}};
  for (const auto& c : cases) {
    Decoded d = Decode(EncodePng(c.picture), "image/png", c.space, c.space, 0, 0xFFFFFF, InFormat(PixelFormat::Rgb565));
    ASSERT_TRUE(d.ok) << c.name;
    int brighter = 0;
    int sum = 0;
    for (int y = 0; y < d.bitmap.height; ++y) {
      for (int x = 0; x < d.bitmap.width; ++x) {
        // The top five bits of a 565 pixel are red. 12 lies between level 1, which stands for 8,
        // and level 2, which stands for 16; any other level would be an error and not diffusion.
        const uint32_t red = d.At(x, y) >> 11;
        ASSERT_TRUE(red == 1 || red == 2) << c.name;
        brighter += red == 2;
        sum += red * 8;
      }
    }
    EXPECT_EQ(brighter > 0, c.dithered) << c.name;
    if (c.dithered) {
      // Diffusion must keep the average colour. The mean is 8 plus 8 times the share of brighter
      // pixels, so a tolerance of 1 accepts a share from 3/8 to 5/8 around the ideal half.
      EXPECT_NEAR(sum / double(d.bitmap.width * d.bitmap.height), 12.0, 1.0) << c.name;
    }
  }
}

TEST_F(PictureDecoderTest, GammaIsClampedToOneToFive) {
  PngPicture p;
  p.width = 1;
  p.height = 1;
  p.colorType = PNG_COLOR_TYPE_GRAY;
  p.samples = {128};
  const std::string png = EncodePng(p);
  // Gamma is given in millionths. The expected values follow 255 * (128 / 255) ^ (2.2 / gamma),
  // rounded down: gamma 1 gives 55.98 and so 55, gamma 5 gives 188.3 and so 188. The first and
  // last cases lie outside the range and must match its ends.
  struct {
    int32_t gamma;
    uint32_t shown;
  } cases[] = {{500000, 55}, {1000000, 55}, {2200000, 128}, {5000000, 188}, {9000000, 188}};
  for (const auto& c : cases) {
    PictureOptions options;
    options.gamma = c.gamma;
    Decoded d = Decode(png, "image/png", 10, 10, 0, 0xFFFFFF, options);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(0, 0), c.shown * 0x010101) << c.gamma;
  }
  uint8_t table[256];
  BuildGammaTable(2200000, table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << "the default is the identity";
}

TEST_F(PictureDecoderTest, RotationsKeepThePictureUprightOnTheTurnedPage) {
  // A B C
  // D E F     each pixel's red is its letter
  std::vector<uint8_t> samples;
  for (char letter : std::string("ABCDEF")) samples.insert(samples.end(), {static_cast<uint8_t>(letter), 0, 0});
  const std::string png = EncodePng(Rgb(3, 2, samples));
  // A turn of 900 is a quarter turn anticlockwise: the top row ABC becomes the left column, read
  // from the bottom up. 2700 turns the other way, so ABC runs down the right column.
  struct {
    int32_t orientation;
    std::vector<std::string> rows;  // the bitmap as seen, top to bottom
  } cases[] = {
      {0, {"ABC", "DEF"}},
      {900, {"CF", "BE", "AD"}},
      {1800, {"FED", "CBA"}},
      {2700, {"DA", "EB", "FC"}},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(png, "image/png", 100, 100, c.orientation);
    ASSERT_TRUE(d.ok);
    // The reported size stays 3 x 2 even where the bitmap itself is 2 x 3, so a caller must not
    // take one for the other.
    EXPECT_EQ(d.width, 3) << "the displayed size is before rotation";
    EXPECT_EQ(d.height, 2);
    ASSERT_EQ(d.bitmap.height, static_cast<int32_t>(c.rows.size())) << c.orientation;
    ASSERT_EQ(d.bitmap.width, static_cast<int32_t>(c.rows[0].size())) << c.orientation;
    for (int y = 0; y < d.bitmap.height; ++y) {
      std::string seen;
      for (int x = 0; x < d.bitmap.width; ++x) seen += static_cast<char>(d.At(x, y) >> 16);
      EXPECT_EQ(seen, c.rows[y]) << c.orientation << " row " << y;
    }
  }
}

TEST_F(PictureDecoderTest, PixelFormatsPackAndPadRows) {
  const std::string png = EncodePng(Rgb(3, 1, {0xFF, 0x80, 0x11, 0, 0, 0, 0x08, 0x04, 0x08}));
  // Rows are padded to a multiple of four bytes: 3 pixels take 6 bytes and get 8, or take 9 and
  // get 12. Low bits are dropped when packing: FF 80 11 in 565 is 31, 32 and 2, which makes
  // 0xFC02. In the third pixel green 04 survives as 1 in six bits but becomes 0 in five. The
  // picture fits its space, so no dithering disturbs these values.
  struct {
    PixelFormat format;
    int32_t stride;
    uint32_t first, third;
  } cases[] = {
      {PixelFormat::Rgb565, 8, 0xFC02, 0x0821},
      {PixelFormat::Rgb555, 8, 0x7E02, 0x0401},
      {PixelFormat::Rgb888, 12, 0xFF8011, 0x080408},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(png, "image/png", 10, 10, 0, 0xFFFFFF, InFormat(c.format));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bitmap.format, c.format);
    EXPECT_EQ(d.bitmap.stride, c.stride);
    EXPECT_EQ(d.At(0, 0), c.first);
    EXPECT_EQ(d.At(2, 0), c.third);
  }
}

TEST_F(PictureDecoderTest, TransparencyShowsTheBackgroundChunkOrTheDevice) {
  PngPicture rgba;
  rgba.width = 3;
  rgba.height = 1;
  rgba.colorType = PNG_COLOR_TYPE_RGBA;
  // Three pixels: fully transparent, opaque, and black at half alpha. The first has a colour of
  // its own that must not show through.
  rgba.samples = {10, 20, 30, 0, 200, 100, 50, 255, 0, 0, 0, 128};
  PngPicture withChunk = rgba;
  withChunk.hasBackground = true;
  withChunk.background[2] = 255;
  PngPicture deep = withChunk;  // 16 bits per sample: each value twice
  deep.bitDepth = 16;
  deep.samples.clear();
  // Doubling a byte gives a 16-bit sample whose high byte is the original, so the opaque pixel
  // must come out the same as at 8 bits.
  for (uint8_t v : rgba.samples) deep.samples.insert(deep.samples.end(), {v, v});
  // Only the high bytes reach an 8-bit channel: 0x1234, 0xABCD and 0xFFFF show as 0x12ABFF.
  deep.background[0] = 0x1234;
  deep.background[1] = 0xABCD;
  deep.background[2] = 0xFFFF;
  PngPicture palette;
  palette.width = 3;
  palette.height = 1;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  // No pixel uses the third entry, so its colour can appear only by way of the background index.
  palette.palette = {10, 20, 30, 200, 100, 50, 7, 8, 9};
  palette.alphas = {0};  // entry 0 is transparent
  palette.samples = {0, 1, 1};
  palette.hasBackground = true;
  palette.background[0] = 2;
  PngPicture greyAlpha;
  greyAlpha.width = 3;
  greyAlpha.height = 1;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.samples = {99, 0, 77, 255, 77, 255};
  greyAlpha.hasBackground = true;
  greyAlpha.background[0] = 85;
  // A background stored in the picture wins over the device colour. Without one the device colour
  // shows, with its bytes reversed: 0x332211 appears as 0x112233.
  struct {
    const char* name;
    const PngPicture& picture;
    uint32_t device;
    uint32_t transparent, opaque;
  } cases[] = {
      {"device white", rgba, 0xFFFFFF, 0xFFFFFF, 0xC86432},
      {"device colour (0x00BBGGRR)", rgba, 0x332211, 0x112233, 0xC86432},
      {"background chunk", withChunk, 0xFFFFFF, 0x0000FF, 0xC86432},
      {"16-bit chunk", deep, 0xFFFFFF, 0x12ABFF, 0xC86432},
      {"palette index", palette, 0xFFFFFF, 0x070809, 0xC86432},
      {"grey with alpha", greyAlpha, 0xFFFFFF, 0x555555, 0x4D4D4D},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(EncodePng(c.picture), "image/png", 10, 10, 0, c.device);
    ASSERT_TRUE(d.ok) << c.name;
    EXPECT_EQ(d.At(0, 0), c.transparent) << c.name;
    EXPECT_EQ(d.At(1, 0), c.opaque) << c.name;
  }
  // White keeps a share of 255 - 128 = 127, which is 0x7F.
  Decoded half = Decode(EncodePng(rgba), "image/png", 10, 10, 0, 0xFFFFFF);
  EXPECT_EQ(half.At(2, 0), 0x7F7F7Fu) << "black at alpha 128 over white";
}

TEST_F(PictureDecoderTest, EveryPngKindDecodesToTheSamePixels) {
  // Greys that 4 bits can hold, so that every encoding carries the same picture.
  const int w = 13, h = 9;
  std::vector<uint8_t> greys;
  // Multiples of 17 are the bytes with two equal hex digits, so a 4-bit value k widens to exactly
  // 17 * k and nothing is lost between depths.
  for (int i = 0; i < w * h; ++i) greys.push_back(static_cast<uint8_t>(17 * ((i * 7) % 16)));
  PngPicture grey8;
  grey8.width = w;
  grey8.height = h;
  grey8.colorType = PNG_COLOR_TYPE_GRAY;
  grey8.samples = greys;
  PngPicture rgb8 = grey8;
  rgb8.colorType = PNG_COLOR_TYPE_RGB;
  rgb8.samples.clear();
  for (uint8_t v : greys) rgb8.samples.insert(rgb8.samples.end(), {v, v, v});
  PngPicture interlaced = rgb8;
  interlaced.interlaced = true;
  PngPicture grey16 = grey8;
  grey16.bitDepth = 16;
  grey16.samples.clear();
  for (uint8_t v : greys) grey16.samples.insert(grey16.samples.end(), {v, v});
  PngPicture grey4 = grey8;
  grey4.bitDepth = 4;
  grey4.samples.clear();
  PngPicture palette4 = grey4;
  palette4.colorType = PNG_COLOR_TYPE_PALETTE;
  // Palette entry k is the grey 17 * k, so the packed samples of the 4-bit grey picture serve
  // unchanged as palette indices.
  for (int k = 0; k < 16; ++k) palette4.palette.insert(palette4.palette.end(), 3, static_cast<uint8_t>(17 * k));
  for (int y = 0; y < h; ++y) {
    // Two pixels share a byte, the left one in the high half. The width is odd, so each row ends
    // in a byte whose low half is filler; x + 1 must be checked or it would read from the next
    // row.
    for (int x = 0; x < w; x += 2) {
      const int hi = greys[y * w + x] / 17;
      const int lo = x + 1 < w ? greys[y * w + x + 1] / 17 : 0;
      grey4.samples.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
  }
  palette4.samples = grey4.samples;
  Decoded reference = Decode(EncodePng(rgb8), "image/png", 100, 100);
  ASSERT_TRUE(reference.ok);
  EXPECT_EQ(reference.At(1, 0), 0x777777u);
  const std::pair<const char*, const PngPicture*> kinds[] = {
      {"grey 8", &grey8}, {"grey 16", &grey16}, {"grey 4", &grey4}, {"palette 4", &palette4},
      {"interlaced", &interlaced}};
  for (const auto& kind : kinds) {
    Decoded d = Decode(EncodePng(*kind.second), "image/png", 100, 100);
    ASSERT_TRUE(d.ok) << kind.first;
    // Compares the whole buffer, padding included: a row of 39 bytes has one byte of padding,
    // which must hold the same value whichever way the picture was encoded.
    EXPECT_EQ(d.bitmap.bits, reference.bitmap.bits) << kind.first;
  }
  // Shrunk, the interlaced picture goes through the scaler like the plain one.
  EXPECT_EQ(Decode(EncodePng(interlaced), "image/png", 5, 5).bitmap.bits,
            Decode(EncodePng(rgb8), "image/png", 5, 5).bitmap.bits);
}

TEST_F(PictureDecoderTest, JpegKindsDecode) {
  const int w = 40, h = 24;
  std::vector<uint8_t> rgb, grey;
  for (int i = 0; i < w * h; ++i) {
    // A ramp across the columns; the highest value is 39 * 6 = 234, so it does not wrap.
    const auto v = static_cast<uint8_t>(i % w * 6);
    rgb.insert(rgb.end(), {v, v, v});
    grey.push_back(v);
  }
  Decoded baseline = Decode(EncodeJpeg(w, h, rgb), "image/jpeg", 100, 100);
  ASSERT_TRUE(baseline.ok);
  Decoded progressive = Decode(EncodeJpeg(w, h, rgb, 95, true), "image/jpeg", 100, 100);
  Decoded monochrome = Decode(EncodeJpeg(w, h, grey, 95, false, true), "image/jpeg", 100, 100);
  ASSERT_TRUE(progressive.ok);
  ASSERT_TRUE(monochrome.ok);
  // Progressive coding only sends the same coefficients in another order, so the pixels must match
  // exactly, provided both pictures are encoded at the same quality.
  EXPECT_EQ(progressive.bitmap.bits, baseline.bitmap.bits);
  for (int x = 0; x < w; x += 7) {
    const uint32_t v = monochrome.At(x, 5);
    EXPECT_EQ(v & 0xFF, (v >> 16) & 0xFF) << "grey comes out as RGB";
    EXPECT_NEAR(static_cast<int>(v & 0xFF), x * 6, 4);
  }
}

TEST_F(PictureDecoderTest, TruncatedPictureKeepsItsUpperPart) {
  const int w = 32, h = 64;
  std::vector<uint8_t> noise = Noise(static_cast<size_t>(w) * h * 3, 7);
  const std::string png = EncodePng(Rgb(w, h, noise));
  const std::string jpeg = EncodeJpeg(w, h, noise, 90);
  // Input that simply ends early still counts as decoded, unlike input whose source throws.
  struct {
    const char* mime;
    const std::string& bytes;
    bool bottomBlack;  // libjpeg finishes a cut picture with grey blocks, libpng stops
  } cases[] = {{"image/png", png, true}, {"image/jpeg", jpeg, false}};
  for (const auto& c : cases) {
    Decoded whole = Decode(c.bytes, c.mime, 100, 100);
    Decoded cut = Decode(c.bytes.substr(0, c.bytes.size() / 2), c.mime, 100, 100);
    ASSERT_TRUE(whole.ok) << c.mime;
    ASSERT_TRUE(cut.ok) << c.mime;
    ASSERT_EQ(cut.bitmap.bits.size(), whole.bitmap.bits.size());
    for (int x = 0; x < w; ++x) ASSERT_EQ(cut.At(x, 0), whole.At(x, 0)) << c.mime;
    int differing = 0;
    for (int x = 0; x < w; ++x) differing += cut.At(x, h - 1) != whole.At(x, h - 1);
    // The last row must really be lost; otherwise the cut fell too late and the test would prove
    // nothing about the missing part.
    EXPECT_GT(differing, w / 2) << c.mime;
    if (c.bottomBlack) {
      // Rows that were never reached stay zero. They do not take the device background, which is
      // white here.
      for (int x = 0; x < w; ++x) EXPECT_EQ(cut.At(x, h - 1), 0u) << c.mime;
    }
  }
}

TEST_F(PictureDecoderTest, DamagedOrMislabelledInputIsRejected) {
  const std::string png = EncodePng(Uniform(4, 4, 1, 2, 3));
  const std::string jpeg = EncodeJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90));
  std::vector<uint8_t> noise = Noise(5000, 3);
  const std::string garbage(noise.begin(), noise.end());
  // Two groups: data that ends before the picture's size is known, and intact PNG data under a
  // type that is not accepted. The type must match exactly, capitals included, even though the
  // signature then decides which decoder runs.
  struct {
    const char* name;
    std::string bytes;
    const char* mime;
  } cases[] = {
      {"noise as PNG", garbage, "image/png"},
      {"noise as JPEG", garbage, "image/jpeg"},
      {"empty PNG", "", "image/png"},
      {"empty JPEG", "", "image/jpeg"},
      {"PNG signature only", png.substr(0, 8), "image/png"},
      {"PNG cut in its header", png.substr(0, 20), "image/png"},
      {"JPEG start marker only", jpeg.substr(0, 2), "image/jpeg"},
      {"JPEG cut before its frame", jpeg.substr(0, 30), "image/jpeg"},
      {"unknown type", png, "image/gif"},
      {"type in capitals", png, "image/PNG"},
  };
  for (const auto& c : cases) EXPECT_FALSE(Decode(c.bytes, c.mime, 100, 100).ok) << c.name;
  EXPECT_FALSE(Decode(png, nullptr, 100, 100).ok);
  EXPECT_FALSE(Decode(png, "image/png", 0, 100).ok) << "no space at all";
  // The same bytes are accepted with a proper type and space, so the refusals above come from what
  // each case changed.
  EXPECT_TRUE(Decode(png, "image/png", 100, 100).ok);
}

// Books label PNG pictures as JPEG and the reverse: the picture's signature decides.
TEST_F(PictureDecoderTest, MislabelledPictureIsKnownByItsSignature) {
  std::vector<uint8_t> rgb = Noise(16 * 16 * 3, 7);
  const std::string png = EncodePng(Rgb(16, 16, rgb));
  const std::string jpeg = EncodeJpeg(16, 16, rgb);
  for (const auto& [bytes, right, wrong] : {std::tuple{png, "image/png", "image/jpeg"},
                                            std::tuple{jpeg, "image/jpeg", "image/png"}}) {
    const Decoded labelled = Decode(bytes, right, 10, 10);
    const Decoded mislabelled = Decode(bytes, wrong, 10, 10);
    ASSERT_TRUE(labelled.ok) << right;
    ASSERT_TRUE(mislabelled.ok) << right << " labelled " << wrong;
    EXPECT_EQ(mislabelled.bitmap.bits, labelled.bitmap.bits) << right;
    // The size read from the header is the picture's own 16 x 16, not the 10 x 10 it was shrunk to
    // above. It needs a new source because the decodes have used up theirs.
    int32_t w = 0, h = 0;
    MemoryPictureSource header(bytes);
    ASSERT_TRUE(ReadPictureSize(wrong, header, &w, &h)) << right;
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
  }
}

// A source whose medium fails part way through.
class FailingSource : public PictureSource {
 public:
  FailingSource(std::string bytes, size_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    // Throws only once every byte before the failing point has been handed out. With failAt 10 and
    // 8 bytes read, a request for 4 returns 2 and the next call throws.
    if (at_ >= failAt_) throw std::runtime_error("read failed");
    // The position never passes the smaller of the failing point and the length, so the unsigned
    // subtraction cannot wrap around.
    const size_t n = std::min<size_t>(count, std::min(failAt_, bytes_.size()) - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  std::string bytes_;
  size_t failAt_;
  size_t at_ = 0;
};

TEST_F(PictureDecoderTest, ReadFailuresPassThroughTheLibraries) {
  std::vector<uint8_t> noise = Noise(64 * 64 * 3, 5);
  const std::pair<const char*, std::string> pictures[] = {{"image/png", EncodePng(Rgb(64, 64, noise))},
                                                         {"image/jpeg", EncodeJpeg(64, 64, noise)}};
  for (const auto& picture : pictures) {
    // Failing at 0 hits the very first read; failing half way hits the pixel data, after the
    // header has been accepted. The braces make both elements size_t, as the list needs a single
    // type.
    for (size_t failAt : {size_t{0}, picture.second.size() / 2}) {
      FailingSource source(picture.second, failAt);
      PictureBitmap bitmap;
      int32_t w = 0, h = 0;
      // The source's own exception must reach the caller through the C libraries, not turn into a
      // false result or a half-filled picture.
      EXPECT_THROW(DecodePicture(0, picture.first, source, 100, 100, 0, PictureOptions(), &bitmap, &w, &h), std::runtime_error)
          << picture.first << " at " << failAt;
    }
  }
}

TEST_F(PictureDecoderTest, HugeDeclaredSizesAreRefusedFromTheHeader) {
  std::string jpeg = EncodeJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90));
  // Patches a copy, so each case starts from the same valid 16 x 16 JPEG and only the declared
  // size is untrue.
  auto jpegDeclaring = [&](int w, int h) {
    std::string bytes = jpeg;
    testing::SetJpegSize(bytes, w, h);
    return bytes;
  };
  // Two limits apply: 8192 * 8192 = 67108864 pixels in all, and 16384 on a side. 16385 x 4 is a
  // tiny area and is refused for its side alone; 8193 x 8192 has allowed sides and is refused for
  // its area.
  struct {
    const char* mime;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"image/png", testing::PngDeclaring(8192, 8192), true},  // 64 megapixels exactly
      {"image/png", testing::PngDeclaring(8193, 8192), false},
      {"image/png", testing::PngDeclaring(16384, 4), true},
      {"image/png", testing::PngDeclaring(16385, 4), false},
      {"image/png", testing::PngDeclaring(4, 0x7FFFFFFF), false},
      {"image/jpeg", jpegDeclaring(8192, 8192), true},
      {"image/jpeg", jpegDeclaring(8192, 8193), false},
      {"image/jpeg", jpegDeclaring(16, 16385), false},
      {"image/jpeg", jpegDeclaring(65000, 65000), false},
  };
  for (const auto& c : cases) {
    MemoryPictureSource header(c.bytes);
    int32_t w = 0, h = 0;
    // Reading the size and decoding must agree on what is refused, so each case is put through
    // both.
    EXPECT_EQ(ReadPictureSize(c.mime, header, &w, &h), c.taken) << c.mime << " " << w << "x" << h;
    // A picture that is taken shows what its data holds; a refused one shows nothing.
    EXPECT_EQ(Decode(c.bytes, c.mime, 64, 64).ok, c.taken) << c.mime;
  }
  // Unequal sides show that width and height are not swapped.
  MemoryPictureSource header(testing::PngDeclaring(8192, 3000));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ReadPictureSize("image/png", header, &w, &h));
  EXPECT_EQ(w, 8192);
  EXPECT_EQ(h, 3000);
}

}  // namespace
}  // namespace korvo
