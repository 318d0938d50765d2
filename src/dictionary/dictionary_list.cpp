/*
 * Converts the dictionary setting between its string and a list with a current index, which counts
 * the built-in choices as well.
 */
#include "dictionary/dictionary_list.h"

#include <climits>
#include <string>

namespace korvo {

DictionaryList ParseDictionaryList(const std::u16string& value) {
  DictionaryList list;
  list.entries = {kDictionaryDisable, kDictionarySlovoEd, kDictionaryLingvo};
  size_t at = 0;
  int64_t index = 0;
  for (; at < value.size() && value[at] >= u'0' && value[at] <= u'9'; ++at) {
    // Digits past INT32_MAX are dropped, so the number cannot overflow but stays too large and
    // selects entry 0 below.
    if (index <= INT32_MAX) index = index * 10 + (value[at] - u'0');
  }
  if (at < value.size() && value[at] == u'?') ++at;
  // Every "?" of the rest separates two entries.
  if (at < value.size()) {
    // Empty pieces are kept, so the entries after them keep their indexes.
    for (;;) {
      const size_t end = value.find(u'?', at);
      std::u16string piece = value.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
      if (!piece.empty() && piece[0] == u'*') piece.erase(0, 1);
      list.entries.push_back(std::move(piece));
      if (end == std::u16string::npos) break;
      at = end + 1;
    }
  }
  // With three built-in choices, "4?a?b" makes five entries and selects "b".
  list.current = index < static_cast<int64_t>(list.entries.size()) ? static_cast<int32_t>(index) : 0;
  return list;
}

// `current` is an index into the whole list, so the first user entry is 3.
std::u16string FormatDictionaryList(const std::vector<std::u16string>& userEntries, int32_t current) {
  std::u16string value;
  for (char c : std::to_string(current)) value += static_cast<char16_t>(c);
  for (const std::u16string& entry : userEntries) value += u"?" + entry;
  return value;
}

}  // namespace korvo
