#include "layout/font_cache.h"

#include <algorithm>

namespace korvo {

FontCache::FontCache() = default;

FontCache::~FontCache() { Clear(); }

FontCache& FontCache::Instance() {
  static FontCache cache;
  return cache;
}

void FontCache::SetParameters(const std::u16string& face, int32_t baseSize, bool bold, bool cleartype,
                              int32_t orientation) {
  // Size and orientation are part of every key, so fonts of the old values can stay; face and
  // quality are not, so fonts made with the old ones would be found under the new settings.
  if (face != face_ || cleartype != cleartype_) Clear();
  face_ = face;
  baseSize_ = baseSize;
  bold_ = bold;
  cleartype_ = cleartype;
  orientation_ = orientation;
}

void FontCache::SetCacheSize(int32_t fonts) {
  if (fonts <= 0 || fonts >= 100) return;
  bound_ = fonts;
  Trim();
}

void FontCache::Trim() {
  // The least recently used fonts go first; one still selected in a context stays until the
  // context lets go of it.
  for (size_t i = 0; int32_t(entries_.size()) > bound_ && i < entries_.size();) {
    FontEntry* entry = entries_[i];
    if (entry->refs > 1) {
      ++i;
      continue;
    }
    entries_.erase(entries_.begin() + long(i));
    DeleteEntry(entry);
  }
}

FontEntry* FontCache::Acquire(int32_t size, uint32_t flags, int32_t escapement) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    FontEntry* entry = entries_[i];
    if (entry->size == size && entry->fontFlags == flags && entry->escapement == escapement) {
      if (i + 1 != entries_.size()) {
        entries_.erase(entries_.begin() + long(i));
        entries_.push_back(entry);
      }
      return entry;
    }
  }
  FontEntry* entry;
  if (!entries_.empty() && int32_t(entries_.size()) >= bound_ && entries_.front()->refs < 2) {
    // Reuse the least recently used record; only the cache holds it.
    entry = entries_.front();
    entries_.erase(entries_.begin());
    entries_.push_back(entry);
    entry->font.reset();
    entry->valid = false;
    entry->lineHeight = entry->ascentValue = entry->hyphenWidth = -1;
  } else {
    entry = new FontEntry;
    entries_.push_back(entry);
  }
  CreateFontFor(entry, size, flags, escapement);
  return entry;
}

void FontCache::CreateFontFor(FontEntry* entry, int32_t size, uint32_t flags, int32_t escapement) {
  LogFont description;
  description.height = -std::max(size, 1);
  description.escapement = description.orientation = escapement;
  description.weight = (flags & fontflag::kBold) ? kFontWeightBold : kFontWeightNormal;
  description.italic = (flags & fontflag::kItalic) != 0;
  description.underline = (flags & fontflag::kUnderline) != 0;
  description.quality = cleartype_ ? kClearTypeQuality : kDefaultQuality;
  if (flags & fontflag::kTahoma) {
    SetFaceName(&description, u"Tahoma");
  } else if (flags & fontflag::kPhonetic) {
    SetFaceName(&description, u"NewtonUni");
    description.height = -(std::max(size, 1) + 2);
  } else {
    SetFaceName(&description, face_);
  }
  entry->font = CreateFontIndirect(description);
  entry->size = size;
  entry->fontFlags = flags;
  entry->escapement = escapement;
  entry->valid = true;
}

void FontCache::DeleteEntry(FontEntry* entry) { delete entry; }

void FontCache::Release(FontEntry* entry) {
  if (!entry) return;
  auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) {
    // Cleared while a context held it: the last holder deletes it.
    if (--entry->refs <= 0) DeleteEntry(entry);
    return;
  }
  if (entry->refs < 2) return;
  --entry->refs;
  if (it != entries_.begin() && entry->refs > 1) {
    // Still in another context: put it first, so that it is the one to go as soon as its
    // last context lets go while the cache is over its bound.
    entries_.erase(it);
    entries_.insert(entries_.begin(), entry);
  }
  Trim();
}

void FontCache::Clear() {
  std::vector<FontEntry*> entries;
  entries.swap(entries_);
  for (FontEntry* entry : entries) {
    entry->valid = false;
    if (--entry->refs <= 0) DeleteEntry(entry);
  }
}

}  // namespace korvo
