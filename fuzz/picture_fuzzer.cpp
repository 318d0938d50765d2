// Pictures: PNG and JPEG decoded into several target sizes, orientations and pixel formats,
// the size read from the header alone, and a picture file opened as a book.
#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "fuzz_target.h"
#include "memory_file.h"
#include "pictures/picture_decoder.h"
#include "pictures/picture_formats.h"
#include "sources/buffered_stream.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "picture";

// Hands out the input from memory. It keeps only a pointer, so data must outlive it, and it can't
// be rewound: each decode below makes a new one.
class BytesSource : public PictureSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    // at_ never passes size_, so the subtraction can't wrap. Ten bytes read eight at a time come
    // back as 8, 2 and then 0.
    const size_t n = std::min<size_t>(count, size_ - at_);
    // Empty input may come with a null pointer, which memcpy doesn't allow even for zero bytes.
    if (n > 0) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

KORVO_FUZZ_TARGET(picture) {
  // A function's static is set up once, so the formats are registered on the first input only,
  // before a decoder is asked for.
  static const bool registered = (RegisterPictureFormats(), true);
  (void)registered;
  // Each decoder refuses the other's signature at once, so the first byte picks the one to ask.
  const bool jpeg = size > 0 && data[0] == 0xFF;
  const char* mimeType = jpeg ? "image/jpeg" : "image/png";
  int32_t declaredWidth = 0;
  int32_t declaredHeight = 0;
  {
    BytesSource source(data, size);
    // A refusal is a fair answer to bad bytes; the size is checked only when one is reported.
    if (ReadPictureSize(mimeType, source, &declaredWidth, &declaredHeight)) {
      KORVO_CHECK(kTarget, declaredWidth >= 1 && declaredWidth <= kMaxPictureSide);
      KORVO_CHECK(kTarget, declaredHeight >= 1 && declaredHeight <= kMaxPictureSide);
    }
  }
  struct Request {
    int32_t maxWidth, maxHeight, orientation;
    PixelFormat pixels;
    int32_t gamma;
    uint32_t background;
  };
  const Request requests[] = {
      {480, 640, 0, PixelFormat::Rgb888, 2200000, 0x00FFFFFF},
      {37, 23, 900, PixelFormat::Rgb565, 1000000, 0x00000000},
      {1, 1, 2700, PixelFormat::Rgb555, 5000000, 0x00336699},
      {256, 256, 1800, PixelFormat::Rgb565, 1800000, 0x00FF00FF},
  };
  for (const Request& r : requests) {
    BytesSource source(data, size);
    PictureBitmap bitmap;
    int32_t width = 0;
    int32_t height = 0;
    if (!DecodePicture(r.background, mimeType, source, r.maxWidth, r.maxHeight, r.orientation,
                       PictureOptions{r.gamma, r.pixels}, &bitmap, &width, &height)) {
      continue;
    }
    KORVO_CHECK(kTarget, width >= 1 && width <= r.maxWidth && height >= 1 && height <= r.maxHeight);
    // Width and height are those before turning. A result of 37 by 10 at 900 must have a bitmap 10
    // wide and 37 high.
    const bool turned = r.orientation == 900 || r.orientation == 2700;
    KORVO_CHECK(kTarget, bitmap.width == (turned ? height : width) && bitmap.height == (turned ? width : height));
    KORVO_CHECK(kTarget, bitmap.format == r.pixels);
    // The cast comes before the multiplication, so the product is worked out in size_t.
    KORVO_CHECK(kTarget, bitmap.bits.size() == static_cast<size_t>(bitmap.stride) * bitmap.height);
  }

  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(data, size);
  BufferedStream reader(std::make_unique<FileStream>(input.Open(), 8192));
  // The document has to be created even for bytes that don't decode. The calls after it may fail,
  // and their answers are ignored.
  std::unique_ptr<Document> document = CreateDocument(nullptr, &reader, jpeg ? kFormatJpeg : kFormatPng, -1, nullptr);
  KORVO_CHECK(kTarget, document != nullptr);
  int32_t width = 0;
  int32_t height = 0;
  document->PictureSize(&width, &height);
  PictureInfo info;
  document->GetPicture(u"1", 0x00FFFFFF, 200, 100, 900, &info);
  document->GetParagraph(0, 0);
}
