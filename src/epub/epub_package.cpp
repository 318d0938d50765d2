/*
 * Scans the manifest from its start by exact, case-sensitive comparison, so the first of
 * duplicates wins and a lookup takes linear time.
 */
#include "epub/epub_package.h"

namespace korvo {

int32_t EpubPackage::FindItem(const std::u16string& id) const {
  for (size_t i = 0; i < manifest.size(); ++i)
    if (manifest[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

int32_t EpubPackage::FindPath(const std::u16string& path) const {
  for (size_t i = 0; i < manifest.size(); ++i)
    if (manifest[i].path == path) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace korvo
