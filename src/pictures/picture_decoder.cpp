/*
 * Turns an encoded PNG or JPEG into a bitmap ready to paint, or reads only its declared size. Both
 * entry points fill an Output and pass it to Decode, which picks the library by the picture's
 * signature. The library's run checks the header, then calls Output::Create once and Output::Row
 * for the rows from the top; each row goes through the scaler, or straight to the writer when
 * there is nothing to scale or blend. An exception from the source waits in Output while the
 * library's error jump unwinds its C code, and is raised again afterwards.
 */
#include "pictures/picture_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "pictures/picture_scaler.h"
#include "pictures/picture_writer.h"

// Both libraries report errors by a long jump back into the function that set it up. That
// function (RunJpeg, RunPng) keeps no object with a destructor of its own: everything that
// must survive the jump or be released after it lives in a job owned by its caller.

namespace korvo {

namespace {

constexpr int kMaxJpegScans = 500;         // a progressive picture needs a dozen at most
constexpr uint32_t kJpegBufferSize = 4096;
constexpr png_alloc_size_t kMaxPngChunk = 8u * 1024 * 1024;
constexpr png_uint_32 kMaxPngUnknownChunks = 1000;
// Image data is read in small pieces: a read that comes up short loses the piece, and the
// rows inflated from the pieces before it are already shown.
constexpr size_t kPngReadPiece = 1024;

// The sides are tested before the product, in 64 bits, so it cannot overflow. 16384 x 4096 is
// exactly the pixel limit and passes; 16384 x 4097 is refused.
bool Refused(uint64_t width, uint64_t height) {
  return width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
         width * height > static_cast<uint64_t>(kMaxPicturePixels);
}

// What a decode produces, whichever library does it.
struct Output {
  uint32_t background = 0;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  int32_t orientation = 0;
  // Stops the run after the header, before Create; an error jump then counts as failure, as no
  // picture exists.
  bool headerOnly = false;
  PixelFormat pixelFormat = PixelFormat::Rgb888;
  uint8_t gamma[256];
  PictureSource* source = nullptr;
  std::exception_ptr failure;  // a read failure of the source, raised again after clean-up

  PictureBitmap bitmap;
  // Set last in Create: after an error jump it tells whether there is a bitmap whose rows are
  // worth keeping.
  bool created = false;
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<PictureWriter> writer;
  std::unique_ptr<PictureScaler> scaler;
  std::vector<uint8_t> row;

  // The bitmap for a picture decoded at `decodedWidth` x `decodedHeight`, and what fills it.
  void Create(int32_t decodedWidth, int32_t decodedHeight, bool alpha, uint32_t alphaBackground) {
    // A 1000 x 500 picture in a 600 x 800 space becomes 600 x 300; at orientation 900 its bitmap
    // is 300 wide and 600 high, while `width` and `height` stay 600 and 300.
    FitPictureSize(decodedWidth, decodedHeight, maxWidth, maxHeight, &width, &height);
    const bool sideways = orientation == 900 || orientation == 2700;
    bitmap.Allocate(pixelFormat, sideways ? height : width, sideways ? width : height);
    // Alpha needs the scaler even at full size, because the blending happens there.
    const bool scaled = width != decodedWidth || height != decodedHeight || alpha;
    // Exactly one of writer and scaler gets the gamma table, otherwise the colours would be
    // corrected twice.
    writer = std::make_unique<PictureWriter>(&bitmap, width, height, orientation, scaled ? nullptr : gamma);
    if (scaled) {
      scaler = std::make_unique<PictureScaler>(decodedWidth, decodedHeight, width, height, bitmap.format, gamma,
                                               writer.get());
      if (alpha) scaler->BlendOver(alphaBackground);
    }
    created = true;
  }
  void Row(const uint8_t* pixels) {
    if (scaler) {
      scaler->AddRow(pixels);
    } else {
      writer->WriteRow(pixels);
    }
  }
  // Reads from the source; false after a read failure, which is kept for later.
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* got) {
    // No exception may unwind through the C frames of the libraries, so it is caught here and the
    // callbacks raise a library error instead.
    try {
      *got = source->Read(buffer, count);
      return true;
    } catch (...) {
      failure = std::current_exception();
    }
    return false;
  }
};

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: JpegErrorExit casts the library's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

struct JpegSource {
  // First for the same reason: the callbacks cast info->src back to JpegSource.
  jpeg_source_mgr manager;
  Output* out;
  bool ended;
  JOCTET buffer[kJpegBufferSize];
};

struct JpegJob {
  jpeg_decompress_struct info{};
  JpegError error{};
  JpegSource source{};
  jpeg_progress_mgr progress{};
  bool alive = false;

  ~JpegJob() {
    if (alive) jpeg_destroy_decompress(&info);
  }
};

// The library requires that error_exit does not return; the 1 is what makes setjmp in RunJpeg take
// its error branch.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilence(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Refills the whole buffer and always returns TRUE, so the library never suspends for lack of
// data. A failed read leaves through the error jump instead of returning.
boolean JpegFill(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  uint32_t got = 0;
  if (!source->out->Read(source->buffer, kJpegBufferSize, &got)) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) {
    // The picture ends here: an end-of-image marker lets the library finish what it has.
    source->ended = true;
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

// Discards whole buffers until the rest of the skip lies in the current one. Skipping 10000 bytes
// with 3000 buffered takes two refills of 4096 and then steps over 2904 bytes of the second.
void JpegSkip(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  if (count <= 0) return;
  while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
    count -= static_cast<long>(source->manager.bytes_in_buffer);
    JpegFill(info);
    if (source->ended) return;  // leave the end marker to be read
  }
  source->manager.next_input_byte += count;
  source->manager.bytes_in_buffer -= static_cast<size_t>(count);
}

// A progressive picture can declare scan after scan, each one costing a pass over the
// whole picture; past the limit it counts as damaged.
void JpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxJpegScans) ERREXIT(common, JERR_NOTIMPL);
}

// Returns true when there is a picture to show, even a partial one. The order matters: the error
// manager and the jump target must be in place before the first library call that can fail.
bool RunJpeg(JpegJob* job, Output* out) {
  jpeg_decompress_struct* info = &job->info;
  info->err = jpeg_std_error(&job->error.manager);
  job->error.manager.error_exit = JpegErrorExit;
  job->error.manager.output_message = JpegSilence;
  // Errors from any library call below arrive here. Once Create has run, the rows written so far
  // are the result.
  if (setjmp(job->error.jump)) return out->created && !out->headerOnly;
  // Set before the create call, so that the job also cleans up when creation itself fails halfway.
  job->alive = true;
  jpeg_create_decompress(info);

  JpegSource* source = &job->source;
  source->out = out;
  source->manager.init_source = JpegInitSource;
  source->manager.fill_input_buffer = JpegFill;
  source->manager.skip_input_data = JpegSkip;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = JpegTermSource;
  info->src = &source->manager;
  job->progress.progress_monitor = JpegProgress;
  info->progress = &job->progress;

  jpeg_read_header(info, TRUE);
  // Comes before jpeg_start_decompress, which allocates the library's working memory for the
  // picture.
  if (Refused(info->image_width, info->image_height)) return false;
  if (out->headerOnly) {
    out->width = static_cast<int32_t>(info->image_width);
    out->height = static_cast<int32_t>(info->image_height);
    return true;
  }
  // The library does the coarse shrinking while decoding, and Create is given its reduced output
  // size, so the scaler only has to cover what remains.
  info->scale_num = 1;
  info->scale_denom =
      static_cast<unsigned>(JpegScaleDenominator(static_cast<int32_t>(info->image_width), out->maxWidth));
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  // The row buffer, the scaler and the writer all count on three bytes per pixel.
  if (info->output_components != 3) return false;
  out->row.resize(static_cast<size_t>(info->output_width) * 3);
  out->Create(static_cast<int32_t>(info->output_width), static_cast<int32_t>(info->output_height), false, 0);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = out->row.data();
    if (jpeg_read_scanlines(info, &row, 1) != 1) break;
    out->Row(out->row.data());
  }
  jpeg_finish_decompress(info);
  return true;
}

// Owns the job, so its destructor runs on return and on the rethrow alike. A source failure
// outranks the result: even a partly decoded picture ends in the exception.
bool DecodeJpeg(Output* out) {
  JpegJob job;
  const bool ok = RunJpeg(&job, out);
  if (out->failure) std::rethrow_exception(out->failure);
  return ok;
}

// ---- PNG ----

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Output* out = nullptr;
  bool interlaced = false;
  std::vector<uint8_t> image;  // an interlaced picture is only complete after its last pass

  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  // Sends the collected image on as if its rows had just been decoded. It relies on out->row
  // having been sized to one row; the test for zero keeps the loop from running forever.
  void FeedImage() {
    const size_t rowBytes = out->row.size();
    for (size_t at = 0; at + rowBytes <= image.size() && rowBytes > 0; at += rowBytes) out->Row(image.data() + at);
  }
};

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Gathers short reads until the request is complete, as libpng accepts no partial result. The cap
// keeps each request within the source's 32-bit count. An early end and a failed read raise the
// same error; only Output::failure tells them apart later.
void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  size_t done = 0;
  while (done < length) {
    const uint32_t want = length - done > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length - done);
    uint32_t got = 0;
    if (!job->out->Read(data + done, want, &got) || got == 0) break;
    done += got;
  }
  if (done < length) png_error(png, "Read Error");
}

// The background chunk's colour in 8 bits per channel, from samples at the picture's depth.
bool PngBackground(png_structp png, png_infop info, uint32_t* colour) {
  png_color_16p chunk = nullptr;
  // On false `*colour` is untouched, so the caller's own background stays in force.
  if (!png_get_bKGD(png, info, &chunk) || !chunk) return false;
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Low depths are stretched to the full range: at depth 4 a sample of 9 gives 9 * 255 / 15 = 153,
  // and at depth 1 a sample of 1 gives 255.
  auto eight = [depth](unsigned sample) -> unsigned {
    if (depth == 16) return sample >> 8;
    if (depth == 8) return sample & 0xFF;
    const unsigned top = (1u << depth) - 1;
    return (sample & top) * 255 / top;
  };
  unsigned r, g, b;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    // The index comes from the file and may lie beyond a short palette.
    if (!png_get_PLTE(png, info, &palette, &count) || chunk->index >= count) return false;
    r = palette[chunk->index].red;
    g = palette[chunk->index].green;
    b = palette[chunk->index].blue;
  } else if (type & PNG_COLOR_MASK_COLOR) {
    r = eight(chunk->red);
    g = eight(chunk->green);
    b = eight(chunk->blue);
  } else {
    r = g = b = eight(chunk->gray);
  }
  *colour = r | (g << 8) | (b << 16);
  return true;
}

bool RunPng(PngJob* job) {
  Output* out = job->out;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  // Everything that can fail from here on returns to this point, so it uses only `out` and `job`,
  // which do not change after setjmp.
  if (setjmp(png_jmpbuf(png))) {
    if (out->headerOnly || !out->created) return false;
    // An error in png_read_end comes after the image was already fed; the second feed is harmless
    // because scaler and writer ignore rows past the picture's height.
    if (job->interlaced) job->FeedImage();  // what the passes so far have filled in
    return true;
  }
  png_set_read_fn(png, job, PngRead);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_cache_max(png, kMaxPngUnknownChunks);
  png_set_chunk_malloc_max(png, kMaxPngChunk);
  png_set_benign_errors(png, 1);
  png_set_compression_buffer_size(png, kPngReadPiece);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (Refused(width, height)) return false;
  if (out->headerOnly) {
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    return true;
  }
  uint32_t background = out->background;
  // Must run before png_read_update_info, which changes the colour type and depth that `info`
  // reports; the chunk's samples follow those of the file.
  PngBackground(png, info, &background);

  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // These conversions bring every kind of PNG to 8-bit RGB, or RGBA when it has transparency. They
  // have to be requested before png_read_update_info, after which channels and row size describe
  // the converted rows.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if ((channels != 3 && channels != 4) || rowBytes != static_cast<size_t>(width) * channels) return false;
  out->row.resize(rowBytes);
  job->interlaced = passes > 1;
  // Sized before Create, so that whenever `created` is set the error branch finds an image of full
  // height, with zeros where no pass has written.
  if (job->interlaced) job->image.assign(rowBytes * height, 0);
  out->Create(static_cast<int32_t>(width), static_cast<int32_t>(height), channels == 4, background);
  if (job->interlaced) {
    for (int pass = 0; pass < passes; ++pass) {
      // Each pass fills in only its own pixels of a row and leaves the others, so the same rows
      // must be handed in again on every pass.
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, job->image.data() + rowBytes * y, nullptr);
    }
    job->FeedImage();
  } else {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, out->row.data(), nullptr);
      out->Row(out->row.data());
    }
  }
  // Damage after the last row still ends in true, through the error branch.
  png_read_end(png, nullptr);
  return true;
}

bool DecodePng(Output* out) {
  PngJob job;
  job.out = out;
  const bool ok = RunPng(&job);
  if (out->failure) std::rethrow_exception(out->failure);
  return ok;
}

// The first bytes of a picture, read to tell what it is, then delivered again before the rest.
class SignatureSource : public PictureSource {
 public:
  // `head_` is declared before `count_` and the read happens in the initializer of `count_`, so
  // the buffer already exists when it is filled.
  explicit SignatureSource(PictureSource& source) : source_(source), count_(source.Read(head_, sizeof head_)) {}
  bool IsPng() const { return count_ == 8 && std::memcmp(head_, "\x89PNG\r\n\x1A\n", 8) == 0; }
  bool IsJpeg() const { return count_ >= 3 && head_[0] == 0xFF && head_[1] == 0xD8 && head_[2] == 0xFF; }
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    uint32_t n = 0;
    while (n < count && next_ < count_) buffer[n++] = head_[next_++];
    // A request for 4096 bytes gets the 8 kept ones and 4088 from the source. Fewer than 8 at the
    // start meant the picture's end, so the source is not asked again.
    if (n < count && count_ == sizeof head_) n += source_.Read(buffer + n, count - n);  // else it has ended
    return n;
  }

 private:
  PictureSource& source_;
  uint8_t head_[8];
  uint32_t count_;
  uint32_t next_ = 0;
};

bool Decode(const char* mimeType, Output* out) {
  if (!mimeType) return false;
  const bool jpeg = std::strcmp(mimeType, "image/jpeg") == 0;
  if (!jpeg && std::strcmp(mimeType, "image/png") != 0) return false;
  // Books label PNG pictures as JPEG and the reverse: the picture's own signature decides.
  SignatureSource head(*out->source);
  out->source = &head;
  // The label decides only when neither signature matches.
  const bool png = head.IsPng() || (!head.IsJpeg() && !jpeg);
  const bool ok = png ? DecodePng(out) : DecodeJpeg(out);
  // `head` is a local of this function, so the pointer must not outlive it.
  out->source = nullptr;
  return ok;
}

}  // namespace

// A dimmed picture keeps its colours at this share of their brightness.
constexpr int kDimmedPercent = 70;

// At 1.0 the exponent is about 2.2 and level 128 becomes 55; at 2.2 it is just under 1, so
// truncation gives each level back. Dividing by 256 keeps the result for 255 below 256, within a
// byte.
void BuildGammaTable(int32_t gammaMillionths, uint8_t table[256]) {
  double gamma = gammaMillionths / 1000000.0;
  gamma = gamma < 1.0 ? 1.0 : gamma > 5.0 ? 5.0 : gamma;
  const double exponent = 1.0 / (gamma * 0.45455);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(256.0 * std::pow(i / 256.0, exponent));
}

void FitPictureSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* fitWidth,
                    int32_t* fitHeight) {
  int64_t w = width;
  int64_t h = height;
  if (w > maxWidth || h > maxHeight) {
    // Compares the proportions by cross-multiplying, to find the side that limits. For 1000 x 3000
    // in 600 x 800, 1800000 is not less than 800000, so the height becomes 800 and the width 1000
    // * 800 / 3000 = 266.
    if (h * maxWidth < w * maxHeight) {
      h = h * maxWidth / w;
      w = maxWidth;
    } else {
      w = w * maxHeight / h;
      h = maxHeight;
    }
  }
  *fitWidth = static_cast<int32_t>(w < 1 ? 1 : w);
  *fitHeight = static_cast<int32_t>(h < 1 ? 1 : h);
}

// For a width of 3000 and a space of 700, 1500 and 750 still suffice but 375 does not, so the
// result is 4. The height is not considered; the scaler settles it.
int32_t JpegScaleDenominator(int32_t imageWidth, int32_t maxWidth) {
  int32_t denominator = 1;
  while (denominator < 8 && imageWidth / (2 * denominator) >= maxWidth) denominator *= 2;
  return denominator;
}

bool DecodePicture(uint32_t background, const char* mimeType, PictureSource& source, int32_t maxWidth,
                   int32_t maxHeight, int32_t orientation, const PictureOptions& options, PictureBitmap* bitmap,
                   int32_t* width, int32_t* height) {
  if (maxWidth < 1 || maxHeight < 1) return false;
  Output out;
  out.background = background;
  out.maxWidth = maxWidth;
  out.maxHeight = maxHeight;
  out.orientation = orientation == 900 || orientation == 1800 || orientation == 2700 ? orientation : 0;
  out.source = &source;
  out.pixelFormat = options.pixelFormat;
  BuildGammaTable(options.gamma, out.gamma);
  // Dimming is folded into the gamma table, so it costs nothing per pixel and also covers the
  // blended background. Level 255 becomes 178.
  if (options.dimmed) {
    for (uint8_t& level : out.gamma) level = static_cast<uint8_t>(level * kDimmedPercent / 100);
  }
  // The caller's bitmap and sizes are written only on success.
  if (!Decode(mimeType, &out)) return false;
  *bitmap = std::move(out.bitmap);
  *width = out.width;
  *height = out.height;
  return true;
}

// The size limits and gamma table stay unset, which is fine because a header-only run ends before
// Create uses them.
bool ReadPictureSize(const char* mimeType, PictureSource& source, int32_t* width, int32_t* height) {
  Output out;
  out.headerOnly = true;
  out.source = &source;
  if (!Decode(mimeType, &out)) return false;
  *width = out.width;
  *height = out.height;
  return true;
}

}  // namespace korvo
