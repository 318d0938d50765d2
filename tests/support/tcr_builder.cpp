/*
 * Turns text into a dictionary-coded file. MakeTcrDictionary chooses the entries, TcrCompress
 * replaces stretches of text by entry numbers, and BuildTcr writes both behind the signature.
 * Packing and writing must use the same dictionary in the same order, since a code is just an
 * entry's index.
 */
#include "support/tcr_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace korvo::testing {

std::string BuildTcr(const std::vector<std::string>& dictionary, const std::string& packed) {
  std::string out = "!!8-Bit!!";
  for (size_t k = 0; k < 256; ++k) {
    // One byte holds the length, hence the cut at 255. An absent entry still writes its zero
    // length, so that later indexes keep their place.
    const std::string entry = k < dictionary.size() ? dictionary[k].substr(0, 255) : std::string();
    out.push_back(static_cast<char>(entry.size()));
    out += entry;
  }
  return out + packed;
}

std::vector<std::string> MakeTcrDictionary(const std::string& text) {
  // Single bytes go in first, so any text can be spelled; if it uses all 256 values, no room is
  // left for words.
  bool used[256] = {};
  for (unsigned char c : text) used[c] = true;
  std::vector<std::string> dictionary;
  for (int c = 0; c < 256; ++c)
    if (used[c]) dictionary.push_back(std::string(1, static_cast<char>(c)));

  // Word frequencies from the first megabyte are plenty to pick the common words.
  const size_t sample = std::min<size_t>(text.size(), 1 << 20);
  std::unordered_map<std::string, size_t> counts;
  for (size_t at = 0; at < sample;) {
    size_t space = text.find(' ', at);
    if (space == std::string::npos || space >= sample) break;
    // Counts the word with its space. Below 250 bytes it fits the length byte, and a run of spaces
    // adds no empty words.
    if (space > at && space - at < 250) ++counts[text.substr(at, space - at + 1)];
    at = space + 1;
  }
  std::vector<std::pair<size_t, std::string>> ranked;
  // Ranks by bytes saved, as each use shrinks to one byte: "the " seen 10 times scores 10 × 3 =
  // 30, ahead of a 14-byte entry seen twice with 26. Ties go by spelling, because the map's order
  // is not fixed.
  for (auto& c : counts)
    if (c.first.size() > 1) ranked.emplace_back(c.second * (c.first.size() - 1), c.first);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (size_t i = 0; i < ranked.size() && dictionary.size() < 256; ++i) dictionary.push_back(ranked[i].second);
  dictionary.resize(256);
  return dictionary;
}

std::string TcrCompress(const std::vector<std::string>& dictionary, const std::string& text) {
  // For each first byte, the entries that begin with it, longest first.
  std::vector<std::vector<int>> byFirst(256);
  for (size_t k = 0; k < dictionary.size() && k < 256; ++k)
    if (!dictionary[k].empty()) byFirst[static_cast<unsigned char>(dictionary[k][0])].push_back(static_cast<int>(k));
  for (auto& list : byFirst)
    std::stable_sort(list.begin(), list.end(),
                     [&](int a, int b) { return dictionary[a].size() > dictionary[b].size(); });

  std::string out;
  out.reserve(text.size() / 2);
  for (size_t at = 0; at < text.size();) {
    int chosen = -1;
    // The lists run from long to short, so the first match is the longest: with entries "a" and
    // "ab", "aba" packs into two codes, "ab" then "a".
    for (int k : byFirst[static_cast<unsigned char>(text[at])]) {
      const std::string& entry = dictionary[k];
      if (entry.size() <= text.size() - at && std::memcmp(entry.data(), text.data() + at, entry.size()) == 0) {
        chosen = k;
        break;
      }
    }
    if (chosen < 0) throw std::invalid_argument("the dictionary cannot spell the text");
    out.push_back(static_cast<char>(chosen));
    at += dictionary[chosen].size();
  }
  return out;
}

std::string BuildTcrFile(const std::string& text) {
  std::vector<std::string> dictionary = MakeTcrDictionary(text);
  return BuildTcr(dictionary, TcrCompress(dictionary, text));
}

}  // namespace korvo::testing
