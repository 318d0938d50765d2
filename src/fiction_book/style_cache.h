#pragma once
// The element styles of one parse, remembered by the UTF-8 names expat reports: element
// names repeat all through a book, so each is turned into UTF-16 and looked up only once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fiction_book/element_style.h"

namespace korvo {

class StyleCache {
 public:
  StyleCache();
  // The style of the namespace-qualified name of an element that opens `depth` elements deep.
  const ElementStyle& Find(const char* name, size_t depth);

 private:
  static constexpr uint32_t kSlots = 1024;
  static constexpr uint32_t kProbes = 8;
  static constexpr size_t kRememberedDepths = 256;
  struct Slot {
    std::string name;
    const ElementStyle* style = nullptr;
  };

  const ElementStyle& Remembered(const char* name);
  const ElementStyle& Lookup(const char* name, size_t length);

  std::vector<Slot> slots_;
  std::vector<Slot> recent_;  // the last two elements started at each depth
  std::u16string key_;
};

}  // namespace korvo
