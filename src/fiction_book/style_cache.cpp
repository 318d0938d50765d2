#include "fiction_book/style_cache.h"

#include <cstring>
#include <utility>

#include "text/utf8_decoder.h"

namespace korvo {

StyleCache::StyleCache() : slots_(kSlots) {}

const ElementStyle& StyleCache::Find(const char* name, size_t depth) {
  // Siblings repeat their names (paragraph after paragraph, emphasis after strong): the last
  // two names seen at this depth are tried first.
  if (depth >= kRememberedDepths) return Remembered(name);
  if (recent_.size() < 2 * (depth + 1)) recent_.resize(2 * (depth + 1));
  Slot* pair = &recent_[2 * depth];
  for (int k = 0; k < 2; ++k) {
    if (pair[k].style && std::strcmp(pair[k].name.c_str(), name) == 0) return *pair[k].style;
  }
  std::swap(pair[0], pair[1]);
  pair[0].style = &Remembered(name);
  pair[0].name = name;
  return *pair[0].style;
}

const ElementStyle& StyleCache::Remembered(const char* name) {
  const size_t length = std::strlen(name);
  // Qualified names share their namespace: their last bytes tell them apart.
  uint64_t tail = 0;
  std::memcpy(&tail, name + (length > 8 ? length - 8 : 0), length < 8 ? length : 8);
  const uint32_t hash = static_cast<uint32_t>(((tail ^ length) * 0x9E3779B97F4A7C15ull) >> 40);
  for (uint32_t probe = 0; probe < kProbes; ++probe) {
    Slot& slot = slots_[(hash + probe) & (kSlots - 1)];
    if (!slot.style) {
      slot.name.assign(name, length);
      slot.style = &Lookup(name, length);
      return *slot.style;
    }
    if (slot.name.size() == length && std::memcmp(slot.name.data(), name, length) == 0) return *slot.style;
  }
  return Lookup(name, length);  // a crowded neighbourhood: look up without remembering
}

const ElementStyle& StyleCache::Lookup(const char* name, size_t length) {
  key_.resize(length);
  key_.resize(Utf8Decode(reinterpret_cast<const uint8_t*>(name), static_cast<uint32_t>(length), &key_[0],
                         static_cast<uint32_t>(length)));
  const ElementStyle& found = FindStyle(key_.c_str());
  if (&found != &TheStyleTable().Find(nullptr)) return found;
  // Books written with HTML habits spell the names in capitals: <P>, <EMPHASIS>.
  bool capitals = false;
  for (char16_t& c : key_) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + 32);
      capitals = true;
    }
  }
  return capitals ? FindStyle(key_.c_str()) : found;
}

}  // namespace korvo
