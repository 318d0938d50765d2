#pragma once
// TeX hyphenation patterns of one language, read through libhyphen from the dictionaries in
// /usr/share/hyphen (hyph_ll_CC.dic). Each language is loaded once, when first asked for, and
// kept for the run.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct _HyphenDict;

namespace korvo {

class HyphenPatterns {
 public:
  // The patterns of a language tag ("en", "en-GB", "pt_BR", "ru-RU"); null when none are
  // installed. The first call for a language reads its dictionary.
  static const HyphenPatterns* For(const std::string& language);
  // Where the dictionaries are looked for.
  static const char* Folder();

  ~HyphenPatterns();
  HyphenPatterns(const HyphenPatterns&) = delete;
  HyphenPatterns& operator=(const HyphenPatterns&) = delete;

  // The places inside the word (1 … n − 1, ascending) before which it may break: the
  // patterns' own breaks, at least the patterns' minimum letters (and never fewer than two)
  // before and three after. Capitals are looked up as small letters; a word with a letter
  // the dictionary cannot spell gets none.
  void Breaks(const char16_t* word, int32_t n, std::vector<int32_t>* out) const;
  // Sets attr::kHyphenPoint on the letters of text[ws, we) that may start the next line.
  void MarkWord(const char16_t* text, uint16_t* attrs, int32_t ws, int32_t we) const;

  int32_t LeftMin() const { return leftMin_; }
  int32_t RightMin() const { return rightMin_; }
  // Whether the patterns are for a language written in Cyrillic.
  bool Cyrillic() const { return cyrillic_; }
  const std::string& File() const { return file_; }
  _HyphenDict* Dictionary() const { return dict_; }

 private:
  HyphenPatterns(_HyphenDict* dict, std::string file, bool cyrillic);
  // The word in the dictionary's spelling, with byteEnd[j] = the last byte of letter j.
  bool Spell(const char16_t* word, int32_t n) const;

  _HyphenDict* dict_;
  std::string file_;
  bool cyrillic_;
  bool utf8_ = true;
  int32_t leftMin_ = 2;
  int32_t rightMin_ = 3;
  std::unordered_map<char16_t, char> bytes_;  // a single-byte dictionary's letters
  mutable std::string spelled_;
  mutable std::vector<int32_t> byteEnd_;
  mutable std::vector<char> hyphens_;
  mutable std::vector<int32_t> breaks_;
};

}  // namespace korvo
