#include "view/text_search.h"

#include <algorithm>
#include <cstring>

namespace korvo {

TextSearch::TextSearch(std::u16string pattern) : pattern_(std::move(pattern)) {
  const int32_t m = static_cast<int32_t>(std::min<size_t>(pattern_.size(), INT32_MAX));
  std::fill(std::begin(skip_), std::end(skip_), std::max(m, 1));
  // Units that share a low byte share a slot; the smallest of their skips is the safe one,
  // and later units of the pattern give the smaller skips.
  for (int32_t i = 0; i + 1 < m; ++i) skip_[pattern_[i] & 0xFF] = m - 1 - i;
}

int32_t TextSearch::Find(const char16_t* text, int32_t n, int32_t from) const {
  const int32_t m = static_cast<int32_t>(std::min<size_t>(pattern_.size(), INT32_MAX));
  if (m == 0 || from < 0 || n - from < m) return -1;
  const char16_t* p = pattern_.data();
  const char16_t last = p[m - 1];
  const size_t head = static_cast<size_t>(m - 1) * sizeof(char16_t);
  for (int32_t at = from; at <= n - m;) {
    const char16_t c = text[at + m - 1];
    if (c == last && std::memcmp(text + at, p, head) == 0) return at;
    at += skip_[c & 0xFF];
  }
  return -1;
}

}  // namespace korvo
