#pragma once
// A PNG or JPEG file opened as a book: one paragraph that shows the picture, decoded when
// layout first asks for it and kept for as long as requests allow.
#include <cstdint>
#include <memory>

#include "document/document.h"
#include "pictures/picture_source.h"

namespace korvo {

class ImageDocument : public Document, public PictureSource {
 public:
  // `format` is kFormatPng or kFormatJpeg; the file is not read until a picture is asked for.
  ImageDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
                int32_t encoding, BookRecord* record);

  Paragraph GetParagraph(int32_t part, int32_t index) override;
  int32_t ParagraphCount(int32_t /*part*/) override { return 1; }
  int32_t ParagraphLength(int32_t /*part*/, int32_t index) override { return index == 0 ? kLength : 0; }
  int32_t ParagraphStart(int32_t /*part*/, int32_t /*index*/) override { return 0; }
  int32_t PartLength(int32_t /*part*/) override { return kLength; }
  int32_t FindParagraph(int32_t /*part*/, int32_t /*charOffset*/) override { return 0; }
  // Only the name "1" exists.
  bool GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                  int32_t orientation, PictureInfo* out) override;
  void DropPictures() override { bitmap_.reset(); }
  bool IsPicture() override { return true; }

  // The size the file's header declares; false when the decoder would not take the file.
  bool PictureSize(int32_t* width, int32_t* height) override;

  uint32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  static constexpr int32_t kLength = 32;  // the placeholder characters layout gives the picture

  const char* MimeType() const { return format == kFormatPng ? "image/png" : "image/jpeg"; }

  std::unique_ptr<PictureBitmap> bitmap_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t orientation_ = 0;
  int32_t maxWidth_ = 0;
  int32_t maxHeight_ = 0;
};

}  // namespace korvo
