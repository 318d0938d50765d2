#pragma once
// The pattern of a search, looked for in one paragraph's text after another: the first
// occurrence at or after an offset. Horspool's skips keyed by the low byte of a unit let a
// pattern that does not occur pass over most of the text without looking at it; a search
// that ignores letter case lower-cases only the units it looks at.
#include <cstdint>
#include <string>

namespace korvo {

class TextSearch {
 public:
  // With `ignoreCase` the pattern is lower-cased here and the text as it is read.
  TextSearch(std::u16string pattern, bool ignoreCase);

  // The offset of the first occurrence within text[from, n), or -1.
  int32_t Find(const char16_t* text, int32_t n, int32_t from) const;
  const std::u16string& Pattern() const { return pattern_; }

 private:
  template <typename Fold>
  int32_t FindFolded(const char16_t* text, int32_t n, int32_t from, Fold fold) const;

  std::u16string pattern_;
  bool ignoreCase_;
  int32_t skip_[256];
};

}  // namespace korvo
