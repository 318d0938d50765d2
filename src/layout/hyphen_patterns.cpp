/*
 * Finds the hyphenation dictionary for a language tag, loads it through libhyphen and works out
 * where words may break. For turns a tag into a file name and the file into one object kept for
 * the run, so tags that resolve to the same file share it. Breaks has Spell turn a UTF-16 word
 * into the dictionary's bytes, passes them to libhyphen and keeps the allowed letter offsets,
 * which MarkWord sets as bits in attribute words. The static maps and the scratch buffers have no
 * lock, so calls must not overlap across threads.
 */
#include "layout/hyphen_patterns.h"

#include <dirent.h>
#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "document/paragraph.h"

namespace korvo {

namespace {

constexpr int32_t kFewestBefore = 2;
constexpr int32_t kFewestAfter = 3;
constexpr int32_t kLongestWord = 64;  // letters; longer "words" are not words

// "en-gb" → ("en", "GB").
void SplitTag(const std::string& tag, std::string* language, std::string* region) {
  language->clear();
  region->clear();
  size_t i = 0;
  while (i < tag.size() && tag[i] != '-' && tag[i] != '_') {
    *language += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
    ++i;
  }
  // Steps over the separator. Whatever follows a second one is ignored, and a tag such as "ru"
  // leaves the region empty.
  if (i < tag.size()) ++i;
  while (i < tag.size() && tag[i] != '-' && tag[i] != '_') {
    *region += static_cast<char>(std::toupper(static_cast<unsigned char>(tag[i])));
    ++i;
  }
}

bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// hyph_ll_CC.dic, else hyph_ll.dic, else the first hyph_ll_*.dic in name order.
std::string FindFile(const std::string& language, const std::string& region) {
  const std::string folder = HyphenPatterns::Folder();
  if (!region.empty() && Exists(folder + "/hyph_" + language + "_" + region + ".dic")) {
    return folder + "/hyph_" + language + "_" + region + ".dic";
  }
  if (Exists(folder + "/hyph_" + language + ".dic")) return folder + "/hyph_" + language + ".dic";
  std::string best;
  if (DIR* dir = opendir(folder.c_str())) {
    const std::string prefix = "hyph_" + language + "_";
    // Directory order is arbitrary, so the smallest name is kept: hyph_de_AT.dic wins over
    // hyph_de_DE.dic on every run.
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".dic") == 0 && (best.empty() || name < best)) {
        best = name;
      }
    }
    closedir(dir);
  }
  return best.empty() ? std::string() : folder + "/" + best;
}

// Expects the lower-case code SplitTag gives. LineFormatter turns off its built-in Cyrillic rule
// when the loaded patterns are Cyrillic themselves.
bool CyrillicLanguage(const std::string& language) {
  static const char* const kCyrillic[] = {"ru", "uk", "be", "bg", "sr", "mk", "mn", "kk", "ky", "tg"};
  for (const char* c : kCyrillic) {
    if (language == c) return true;
  }
  return false;
}

}  // namespace

const char* HyphenPatterns::Folder() {
  const char* folder = std::getenv("KORVO_HYPHEN_DIR");
  return folder && *folder ? folder : "/usr/share/hyphen";
}

const HyphenPatterns* HyphenPatterns::For(const std::string& tag) {
  static std::map<std::string, std::unique_ptr<HyphenPatterns>> loaded;  // by file; null when it failed
  static std::map<std::string, std::string> files;                        // tag → file
  auto known = files.find(tag);
  std::string file;
  std::string language;
  if (known != files.end()) {
    file = known->second;
    std::string region;
    SplitTag(tag, &language, &region);
  } else {
    std::string region;
    SplitTag(tag, &language, &region);
    // The parts are pasted into a path, so a tag with a slash in either of them gets no file.
    file = language.empty() || language.find('/') != std::string::npos || region.find('/') != std::string::npos
               ? std::string()
               : FindFile(language, region);
    // An empty result is remembered too, so a language without a dictionary costs one search per
    // tag.
    files[tag] = file;
  }
  if (file.empty()) return nullptr;
  auto it = loaded.find(file);
  if (it == loaded.end()) {
    HyphenDict* dict = hnj_hyphen_load(file.c_str());
    std::unique_ptr<HyphenPatterns> patterns;
    if (dict) patterns.reset(new HyphenPatterns(dict, file, CyrillicLanguage(language)));
    it = loaded.emplace(file, std::move(patterns)).first;
  }
  return it->second.get();
}

HyphenPatterns::HyphenPatterns(_HyphenDict* dict, std::string file, bool cyrillic)
    : dict_(dict), file_(std::move(file)), cyrillic_(cyrillic) {
  // The dictionary can only raise the minimums: an lhmin of 0 still gives 2, an rhmin of 4 gives
  // 4.
  leftMin_ = std::max<int32_t>(kFewestBefore, dict_->lhmin);
  rightMin_ = std::max<int32_t>(kFewestAfter, dict_->rhmin);
  utf8_ = dict_->utf8 != 0;
  if (utf8_) return;
  // A single-byte dictionary: which byte spells each letter of its code page.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(dict_->cset, &status);
  if (U_FAILURE(status) || !converter) {
    dict_->cset[0] = 0;  // no letters can be spelled: no breaks
    return;
  }
  for (int b = 0x20; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar unit[4];
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(converter, unit, 4, &byte, 1, &status);
    // Bytes that don't decode to exactly one real character are left out, the replacement and
    // substitute characters included. Spell then refuses a word that needs a letter missing here.
    if (U_SUCCESS(status) && n == 1 && unit[0] != 0xFFFD && unit[0] != 0x1A) bytes_.emplace(unit[0], byte);
  }
  ucnv_close(converter);
}

HyphenPatterns::~HyphenPatterns() { hnj_hyphen_free(dict_); }

// Lower-cases one UTF-16 unit at a time, so letter j stays letter j. In UTF-8 "né" becomes 6E C3
// A9 and byteEnd_ {0, 2}. On false the buffers are only partly filled and must not be read.
bool HyphenPatterns::Spell(const char16_t* word, int32_t n) const {
  spelled_.clear();
  byteEnd_.resize(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    const char16_t c = static_cast<char16_t>(u_tolower(word[j]));
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (utf8_) {
      if (c < 0x80) {
        spelled_ += static_cast<char>(c);
      } else if (c < 0x800) {
        spelled_ += static_cast<char>(0xC0 | (c >> 6));
        spelled_ += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        spelled_ += static_cast<char>(0xE0 | (c >> 12));
        spelled_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        spelled_ += static_cast<char>(0x80 | (c & 0x3F));
      }
    } else {
      auto it = bytes_.find(c);
      if (it == bytes_.end()) return false;
      spelled_ += it->second;
    }
    byteEnd_[static_cast<size_t>(j)] = static_cast<int32_t>(spelled_.size()) - 1;
  }
  return true;
}

void HyphenPatterns::Breaks(const char16_t* word, int32_t n, std::vector<int32_t>* out) const {
  out->clear();
  if (n < leftMin_ + rightMin_ || n > kLongestWord || !Spell(word, n)) return;
  const int size = static_cast<int>(spelled_.size());
  // libhyphen requires room for five more entries than the word has bytes.
  hyphens_.assign(static_cast<size_t>(size) + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  if (hnj_hyphen_hyphenate2(dict_, spelled_.data(), size, hyphens_.data(), nullptr, &rep, &pos, &cut) == 0) {
    // With minimums 2 and 3 a word of 8 letters is tried at j = 2 to 5, and one of 5 letters only
    // at j = 2.
    for (int32_t j = leftMin_; j <= n - rightMin_; ++j) {
      // A break before letter j: libhyphen reports a UTF-8 word's breaks by letter, a single-byte
      // one's by byte. Breaks that change the spelling (the non-standard ones of German or
      // Hungarian) are not taken.
      const int32_t at = utf8_ ? j - 1 : byteEnd_[static_cast<size_t>(j - 1)];
      // libhyphen writes its levels as digit characters, and an odd level allows a break. '0' is
      // even in ASCII, so the low bit of the character tells the same as that of the digit.
      if ((hyphens_[static_cast<size_t>(at)] & 1) && !(rep && rep[at])) out->push_back(j);
    }
  }
  // libhyphen allocates these arrays and the caller frees them, also when the call failed. Entries
  // without a replacement are null, which free accepts.
  if (rep) {
    for (int i = 0; i < size; ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
}

void HyphenPatterns::MarkWord(const char16_t* text, uint16_t* attrs, int32_t ws, int32_t we) const {
  Breaks(text + ws, we - ws, &breaks_);
  // Offsets count from the word's start: with ws = 10 a break at 3 marks attrs[13]. The OR keeps
  // the font bits and earlier marks.
  for (int32_t b : breaks_) attrs[ws + b] |= attr::kHyphenPoint;
}

}  // namespace korvo
