#pragma once
// The one PNG/JPEG decoder. It returns a bitmap that is already scaled to fit the space
// layout offers, gamma-corrected, reduced to the screen's pixel format and rotated for the
// page orientation, so painting only copies pixels.
#include <cstdint>

#include "document/document.h"
#include "pictures/picture_source.h"
#include "platform/pixel_buffer.h"

namespace korvo {

// Pictures that declare more pixels than this, or a longer side, are refused from their
// header before anything is allocated for them (64 megapixels: 8192 x 8192).
constexpr int64_t kMaxPicturePixels = int64_t{64} * 1024 * 1024;
constexpr int32_t kMaxPictureSide = 16384;

// `background` is 0x00BBGGRR, the colour transparent parts are blended over when the PNG has
// no background chunk of its own. `mimeType` is "image/jpeg" or "image/png" exactly.
// `orientation` is 0, 900, 1800 or 2700; `options` give the gamma and the screen's pixel
// format. `width` and `height` receive the displayed size (before rotation). False when
// nothing could be decoded; a picture cut short keeps the rows decoded before the damage.
// Read failures of the source pass through as their exceptions.
bool DecodePicture(uint32_t background, const char* mimeType, PictureSource& source, int32_t maxWidth,
                   int32_t maxHeight, int32_t orientation, const PictureOptions& options, PictureBitmap* bitmap,
                   int32_t* width, int32_t* height);

// The size the picture's header declares, read without decoding any pixels; false for a
// picture the decoder would not take.
bool ReadPictureSize(const char* mimeType, PictureSource& source, int32_t* width, int32_t* height);

// The table every colour channel passes through, for a "Gamma" value in millionths
// (taken as 1.0 ... 5.0; 2.2 leaves the colours as they are).
void BuildGammaTable(int32_t gammaMillionths, uint8_t table[256]);

// The displayed size of a `width` x `height` picture in a `maxWidth` x `maxHeight` space: its
// own when it fits, else shrunk to fit with its proportions kept (never below one pixel).
void FitPictureSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* fitWidth,
                    int32_t* fitHeight);

// The DCT scale (1, 2, 4 or 8) a JPEG is decoded at: the smallest size not narrower than the space.
int32_t JpegScaleDenominator(int32_t imageWidth, int32_t maxWidth);

}  // namespace korvo
