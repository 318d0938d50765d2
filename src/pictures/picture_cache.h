#pragma once
// The last four pictures a document decoded, first in, first out: a picture is decoded
// again only when a request would change its size or its orientation.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/pixel_buffer.h"

namespace korvo {

class PictureCache {
 public:
  static constexpr size_t kCapacity = 4;

  // Decodes the picture for the request into the bitmap; false when there is no such
  // picture or it does not decode.
  using Decoder = std::function<bool(PictureBitmap* bitmap, int32_t* width, int32_t* height)>;

  // The cached bitmap when it answers the request, else a fresh one from `decode`.
  bool Get(const std::u16string& name, int32_t maxWidth, int32_t maxHeight, int32_t orientation,
           const Decoder& decode, PictureInfo* out);
  void Drop() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::unique_ptr<PictureBitmap> bitmap;
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t orientation = 0;
    std::u16string name;
  };
  std::vector<Entry> entries_;  // in order of creation
};

}  // namespace korvo
