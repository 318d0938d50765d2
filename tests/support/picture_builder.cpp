/*
 * Builds PNG and JPEG bytes in memory and serves bytes back in reads of a chosen size. EncodePng
 * and EncodeJpeg drive libpng and libjpeg, whose output goes into a string or a heap buffer
 * instead of a file. PngDeclaring skips libpng and assembles its chunks by hand, since its header
 * promises more rows than the data holds; SetJpegSize patches a finished JPEG in place. The
 * encoders keep no state between calls; MemoryPictureSource remembers only how far it has read.
 */
#include "support/picture_builder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace korvo::testing {

namespace {

void AppendToString(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// libpng falls back to a flush that treats the io pointer as a FILE* when none is given. Here that
// pointer is a std::string, so an empty function must be passed.
void FlushNothing(png_structp) {}
void WriterFailed(png_structp, png_const_charp message) { throw std::runtime_error(message); }

void BigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// The length counts the data alone, while the CRC covers type and data but not the length. An IHDR
// with 13 data bytes is written as length 13, 17 bytes of type and data, then 4 of CRC: 25 bytes
// in all.
void Chunk(std::string& out, const char* type, const std::string& data) {
  BigEndian32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  BigEndian32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string EncodePng(const PngPicture& picture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriterFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToString, FlushNothing);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Takes whole triples only: 7 palette bytes give two colours and the last byte is dropped.
  for (size_t i = 0; i + 2 < picture.palette.size(); i += 3) {
    palette.push_back(png_color{picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!picture.alphas.empty()) {
    png_set_tRNS(png, info, picture.alphas.data(), static_cast<int>(picture.alphas.size()), nullptr);
  }
  if (picture.hasBackground) {
    png_color_16 background{};
    // Fills every form of the colour at once, because libpng picks the fields that suit the
    // picture's colour type: index, gray or the three channels.
    background.index = static_cast<png_byte>(picture.background[0]);
    background.gray = picture.background[0];
    background.red = picture.background[0];
    background.green = picture.background[1];
    background.blue = picture.background[2];
    png_set_bKGD(png, info, &background);
  }
  png_write_info(png, info);
  // libpng works out the row size from the IHDR values, rounding up to whole bytes: 10 pixels of
  // 1-bit gray take 2 bytes. The samples must hold height rows of this size, also for an
  // interlaced picture, which png_write_image splits into passes itself.
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(const_cast<png_bytep>(picture.samples.data() + rowBytes * static_cast<size_t>(y)));
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodeJpeg(int width, int height, const std::vector<uint8_t>& pixels, int quality, bool progressive,
                       bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the memory itself, and the caller must free
  // it. Both variables are final only after jpeg_finish_compress, so the copy is made after that.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and progression then
  // adjust them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * (grey ? 1 : 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + rowBytes * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

void SetJpegSize(std::string& jpeg, int width, int height) {
  // Starts after the two SOI bytes and stops at the first baseline, extended or progressive frame
  // marker. Behind the marker come two length bytes and one of precision, so height lies at i + 5
  // and width at i + 7, high byte first. Without such a marker the string stays as it was.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<uint8_t>(jpeg[i + 1]);
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width);
      return;
    }
  }
}

std::string PngDeclaring(uint32_t width, uint32_t height) {
  std::string out("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  BigEndian32(header, width);
  BigEndian32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  Chunk(out, "IHDR", header);
  // Two rows of zeros, compressed: far less than the header promises.
  std::string raw(2 * (1 + static_cast<size_t>(width) * 3), '\0');
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(packedSize);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

uint32_t MemoryPictureSource::Read(uint8_t* buffer, uint32_t count) {
  // at_ stays within the size, so the subtraction can't wrap. With 10 bytes and reads of 8 the
  // results are 8, 2 and then 0.
  const size_t n = std::min<size_t>(count, bytes_.size() - at_);
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  return static_cast<uint32_t>(n);
}

}  // namespace korvo::testing
