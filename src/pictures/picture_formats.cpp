/*
 * Adds PNG and JPEG to the table of formats, each with a test of a file's first bytes, which
 * answers kFormatAuto when they do not match, and a shared function that opens the file as an
 * ImageDocument.
 */
#include "pictures/picture_formats.h"

#include <cstring>

#include "document/format_table.h"
#include "pictures/image_document.h"

namespace korvo {

namespace {

int32_t SniffPng(const uint8_t* bytes, uint32_t n) {
  return n >= 4 && std::memcmp(bytes, "\x89PNG", 4) == 0 ? kFormatPng : kFormatAuto;
}

// The name sits at offset 6, after two markers and a length, so ten bytes are needed before
// comparing.
int32_t SniffJpeg(const uint8_t* bytes, uint32_t n) {
  const bool jpeg = n >= 10 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
                    (std::memcmp(bytes + 6, "JFIF", 4) == 0 || std::memcmp(bytes + 6, "Exif", 4) == 0);
  return jpeg ? kFormatJpeg : kFormatAuto;
}

std::unique_ptr<Document> CreatePicture(LoadProgress* progress, BufferedStream* reader,
                                        std::unique_ptr<PrivateHeap> heap, int32_t format, int32_t encoding,
                                        BookRecord* record, std::vector<std::u16string>* /*messages*/) {
  return std::make_unique<ImageDocument>(progress, reader, std::move(heap), format, encoding, record);
}

}  // namespace

void RegisterPictureFormats() {
  RegisterFormat({kFormatPng, u"PNG", &SniffPng, &CreatePicture});
  RegisterFormat({kFormatJpeg, u"JPEG", &SniffJpeg, &CreatePicture});
}

}  // namespace korvo
