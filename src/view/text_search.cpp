#include "view/text_search.h"

#include <algorithm>
#include <cstring>

#include "text/letter_case.h"

namespace korvo {

TextSearch::TextSearch(std::u16string pattern, bool ignoreCase)
    : pattern_(std::move(pattern)), ignoreCase_(ignoreCase) {
  if (ignoreCase_) LowerCaseUnits(pattern_.data(), pattern_.size());
  const int32_t m = static_cast<int32_t>(std::min<size_t>(pattern_.size(), INT32_MAX));
  std::fill(std::begin(skip_), std::end(skip_), std::max(m, 1));
  // Units that share a low byte share a slot; the smallest of their skips is the safe one,
  // and later units of the pattern give the smaller skips.
  for (int32_t i = 0; i + 1 < m; ++i) skip_[pattern_[i] & 0xFF] = m - 1 - i;
}

template <typename Fold>
int32_t TextSearch::FindFolded(const char16_t* text, int32_t n, int32_t from, Fold fold) const {
  const int32_t m = static_cast<int32_t>(std::min<size_t>(pattern_.size(), INT32_MAX));
  if (m == 0 || from < 0 || n - from < m) return -1;
  const char16_t* p = pattern_.data();
  const char16_t last = p[m - 1];
  for (int32_t at = from; at <= n - m;) {
    const char16_t c = fold(text[at + m - 1]);
    if (c == last) {
      int32_t i = 0;
      while (i < m - 1 && fold(text[at + i]) == p[i]) ++i;
      if (i == m - 1) return at;
    }
    at += skip_[c & 0xFF];
  }
  return -1;
}

int32_t TextSearch::Find(const char16_t* text, int32_t n, int32_t from) const {
  if (ignoreCase_) {
    const char16_t* lower = LowerCaseTable();
    return FindFolded(text, n, from, [lower](char16_t c) { return lower[c]; });
  }
  return FindFolded(text, n, from, [](char16_t c) { return c; });
}

}  // namespace korvo
