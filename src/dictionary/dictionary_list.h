#pragma once
// The user's list of dictionaries as the "Dictionary" setting keeps it: the current index in
// decimal, then "?" and a path for each dictionary file. The list always begins with the three
// built-in choices, which are not stored: no dictionary and the two outside applications.
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

constexpr char16_t kDictionaryDisable[] = u":Disable";
constexpr char16_t kDictionarySlovoEd[] = u":SlovoEd";
constexpr char16_t kDictionaryLingvo[] = u":Lingvo";
constexpr int32_t kBuiltinDictionaryCount = 3;

struct DictionaryList {
  std::vector<std::u16string> entries;  // the built-in choices, then the user's paths
  int32_t current = 0;                  // 0 (":Disable") when the stored index is out of range

  const std::u16string& Current() const { return entries[static_cast<size_t>(current)]; }
};

DictionaryList ParseDictionaryList(const std::u16string& value);
// The setting's value for the user's entries (the built-in choices left out).
std::u16string FormatDictionaryList(const std::vector<std::u16string>& userEntries, int32_t current);
// A built-in choice rather than a file: the name begins with ":".
inline bool IsBuiltinDictionary(const std::u16string& name) { return !name.empty() && name[0] == u':'; }

}  // namespace korvo
