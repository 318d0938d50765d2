/*
 * Finds a picture by name and hands back its bitmap if the new bounds and orientation would give
 * the same result, otherwise runs the caller's decoder and stores what it made. The bitmap
 * returned stays owned by its entry.
 */
#include "pictures/picture_cache.h"

#include <algorithm>

namespace korvo {

bool PictureCache::Get(const std::u16string& name, int32_t maxWidth, int32_t maxHeight, int32_t orientation,
                       const Decoder& decode, PictureInfo* out) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  if (found == entries_.end()) {
    if (entries_.size() < kCapacity) {
      entries_.emplace_back();
    } else {
      // The oldest entry makes room, however recently it was used.
      std::rotate(entries_.begin(), entries_.begin() + 1, entries_.end());
      // With A, B, C, D held, E turns the list into B, C, D, E; the reset frees A's bitmap.
      entries_.back() = Entry();
    }
    // Taken afresh, because adding an entry can invalidate iterators.
    found = entries_.end() - 1;
    found->name = name;
  } else if (found->bitmap) {
    // A picture smaller than its bounds stays the same under larger bounds.
    const bool widthFits = maxWidth == found->maxWidth || (found->width < found->maxWidth && found->width < maxWidth);
    const bool heightFits =
        maxHeight == found->maxHeight || (found->height < found->maxHeight && found->height < maxHeight);
    if (widthFits && heightFits && orientation == found->orientation) {
      *out = PictureInfo{found->bitmap.get(), found->width, found->height};
      return true;
    }
  }
  auto bitmap = std::make_unique<PictureBitmap>();
  int32_t width = 0;
  int32_t height = 0;
  if (!decode(bitmap.get(), &width, &height)) {
    // A failed decode removes the entry, including a bitmap it held for earlier bounds.
    entries_.erase(found);
    return false;
  }
  found->bitmap = std::move(bitmap);
  found->width = width;
  found->height = height;
  found->maxWidth = maxWidth;
  found->maxHeight = maxHeight;
  found->orientation = orientation;
  *out = PictureInfo{found->bitmap.get(), width, height};
  return true;
}

}  // namespace korvo
