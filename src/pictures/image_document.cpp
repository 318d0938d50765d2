/*
 * Serves a single image as a one-paragraph document. GetParagraph hands layout blanks with a
 * reference naming the picture, and GetPicture decodes it under that name, keeping one bitmap with
 * the limits it was made for. The decoder gets this object as its byte source, so GetPicture and
 * PictureSize rewind the shared reader before each decoding or size query.
 */
#include "pictures/image_document.h"

#include "pictures/picture_decoder.h"
#include "sources/buffered_stream.h"

namespace korvo {

namespace {
constexpr char16_t kPictureName[] = u"1";

// A cached size still answers the request when the space did not change, or when the
// picture was narrower than the old space and is narrower than the new one.
bool StillFits(int32_t size, int32_t oldMax, int32_t newMax) {
  // Both comparisons are strict because a size equal to its limit may have been cut down to it:
  // 300 decoded for 400 still serves 350, but 400 decoded for 400 is decoded again for 500.
  return newMax == oldMax || (size < oldMax && size < newMax);
}
}  // namespace

ImageDocument::ImageDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap,
                             int32_t format, int32_t encoding, BookRecord* record)
    : Document(progress, reader, std::move(heap), format, encoding, record) {}

Paragraph ImageDocument::GetParagraph(int32_t /*part*/, int32_t index) {
  Paragraph p;
  if (index != 0) return p;
  p.text = SharedArray<char16_t>(kLength);
  p.attrs = SharedArray<uint16_t>(kLength);
  for (int32_t i = 0; i < kLength; ++i) {
    p.text[i] = u' ';
    p.attrs[i] = 0;
  }
  p.length = kLength;
  p.flags = para::kPicture;
  const Reference picture{0, kLength, kPictureName};
  p.refs = SharedArray<Reference>(&picture, 1);
  return p;
}

bool ImageDocument::GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                               int32_t orientation, PictureInfo* out) {
  if (!name || std::u16string(name) != kPictureName) return false;
  if (bitmap_ && !(orientation == orientation_ && StillFits(width_, maxWidth_, maxWidth) &&
                   StillFits(height_, maxHeight_, maxHeight))) {
    // Freed before decoding, so two bitmaps are never held at once; if decoding then fails, the
    // cache stays empty and the next request tries again.
    bitmap_.reset();
  }
  if (!bitmap_) {
    auto bitmap = std::make_unique<PictureBitmap>();
    int32_t width = 0;
    int32_t height = 0;
    reader->Seek(0);
    if (!DecodePicture(background, MimeType(), *this, maxWidth, maxHeight, orientation, pictureOptions, bitmap.get(),
                       &width, &height)) {
      return false;
    }
    bitmap_ = std::move(bitmap);
    width_ = width;
    height_ = height;
    orientation_ = orientation;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
  }
  // The document keeps ownership: the pointer dies with DropPictures or a later request that
  // doesn't fit.
  out->bitmap = bitmap_.get();
  out->width = width_;
  out->height = height_;
  return true;
}

bool ImageDocument::PictureSize(int32_t* width, int32_t* height) {
  reader->Seek(0);
  return ReadPictureSize(MimeType(), *this, width, height);
}

uint32_t ImageDocument::Read(uint8_t* buffer, uint32_t count) { return reader->Read(buffer, count); }

}  // namespace korvo
