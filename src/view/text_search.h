#pragma once
// The pattern of a search, looked for in one paragraph's text after another: the first
// occurrence at or after an offset. Horspool's skips keyed by the low byte of a unit let a
// pattern that does not occur pass over most of the text without looking at it.
#include <cstdint>
#include <string>

namespace korvo {

class TextSearch {
 public:
  explicit TextSearch(std::u16string pattern);

  // The offset of the first occurrence within text[from, n), or -1.
  int32_t Find(const char16_t* text, int32_t n, int32_t from) const;
  const std::u16string& Pattern() const { return pattern_; }

 private:
  std::u16string pattern_;
  int32_t skip_[256];
};

}  // namespace korvo
