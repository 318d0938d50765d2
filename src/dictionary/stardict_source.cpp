// StarDict dictionaries: NAME.ifo describes the dictionary ("key=value" lines), NAME.idx (or
// NAME.idx.gz) lists the headwords, each a zero-terminated UTF-8 string followed by the offset
// and size of its article in NAME.dict (or NAME.dict.dz) as big-endian numbers, the offset of
// 64 bits when "idxoffsetbits=64". An article is a sequence of fields, each a type letter and
// its data; with "sametypesequence" the letters are given once in the .ifo and left out of
// the articles, and the last field runs to the end of the article. Lower-case types are
// zero-terminated text, upper-case ones are binary data after a 32-bit size. The plain-text
// types are kept: "m" and "l" (the meaning) and "t" and "y" (the pronunciation, shown after
// the headword).
#include <climits>
#include <map>
#include <vector>

#include "dictionary/source_files.h"
#include "dictionary/source_readers.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// The limit applies to the unpacked index, which Open holds in memory while it parses it.
constexpr uint64_t kLargestIndex = 1u << 30;
constexpr uint32_t kLongestArticle = 64u << 20;

bool IsMeaning(char type) { return type == 'm' || type == 'l'; }
bool IsPronunciation(char type) { return type == 't' || type == 'y'; }
bool IsText(char type) { return type >= 'a' && type <= 'z'; }

uint64_t BigEndian(const uint8_t* bytes, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | bytes[i];
  return v;
}

bool ParseCount(const std::string& text, uint64_t* value) {
  // At most 18 digits always fit 64 bits, so stoull cannot throw; signs and spaces are refused as
  // well.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoull(text);
  return true;
}

// Open fills three parallel vectors, one entry per headword, and checks every article's range; the
// other methods index them without a check. Article reuses raw_ and the chunk held by data_, so
// calls on one source must not overlap.
class StarDictSource : public DictionarySource {
 public:
  bool Open(const std::string& base, CompileProgress* progress, std::string* error);
  size_t Count() const override { return headwords_.size(); }
  const std::string& Headword(size_t i) const override { return headwords_[i]; }
  uint64_t ArticlePlace(size_t i) const override { return offsets_[i]; }
  uint64_t ArticleSize(size_t i) const override { return sizes_[i]; }
  bool Article(size_t i, std::string* text, std::string* error) override;

 private:
  bool ReadInfo(const std::string& path, std::string* error);

  // Of repeated keys the last one counts. Looking up a missing key with [] adds it with an empty
  // value, which Open treats as not given.
  std::map<std::string, std::string> info_;
  std::string types_;  // sametypesequence
  std::vector<std::string> headwords_;
  std::vector<uint64_t> offsets_;
  std::vector<uint32_t> sizes_;
  DictData data_;
  std::string raw_;
};

bool StarDictSource::ReadInfo(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, false, 1 << 20, &text, error)) return false;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (first) {
      // A UTF-8 byte order mark would make the comparison with the magic line fail.
      if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      if (line != "StarDict's dict ifo file") {
        *error = path + ": not a StarDict .ifo file (it must begin with \"StarDict's dict ifo file\")";
        return false;
      }
      first = false;
      continue;
    }
    const size_t equals = line.find('=');
    // Splits at the first '=', so a value may contain more of them; lines without one are ignored.
    if (equals != std::string::npos) info_[line.substr(0, equals)] = line.substr(equals + 1);
  }
  if (first) {
    *error = path + ": empty";
    return false;
  }
  return true;
}

// Checks the .ifo first, then loads the index, opens the article data and walks the index. The
// data must be open before the walk, because each entry is checked against its size.
bool StarDictSource::Open(const std::string& base, CompileProgress* progress, std::string* error) {
  const std::string ifoPath = base + ".ifo";
  if (!ReadInfo(ifoPath, error)) return false;
  uint64_t wordCount = 0;
  if (!ParseCount(info_["wordcount"], &wordCount)) {
    *error = ifoPath + ": no word count (\"wordcount=\")";
    return false;
  }
  const std::string offsetBits = info_.count("idxoffsetbits") ? info_["idxoffsetbits"] : "32";
  if (offsetBits != "32" && offsetBits != "64") {
    *error = ifoPath + ": offsets of " + offsetBits + " bits (\"idxoffsetbits\") are neither 32 nor 64";
    return false;
  }
  const int offsetBytes = offsetBits == "64" ? 8 : 4;
  types_ = info_["sametypesequence"];
  if (!types_.empty()) {
    bool meaning = false;
    // One plain-text type among several is enough, as Article skips the fields of other types.
    // With no types given, the letters stand in the articles and cannot be checked here.
    for (char type : types_) meaning = meaning || IsMeaning(type);
    if (!meaning) {
      *error = ifoPath + ": the articles are of the types \"" + types_ +
               "\", none of them plain text (\"m\" or \"l\"); markup such as HTML (\"h\") or Pango (\"g\") is "
               "not read";
      return false;
    }
  }

  // An unpacked index is preferred when both are there.
  const bool gzipped = !FileExists(base + ".idx") && FileExists(base + ".idx.gz");
  const std::string idxPath = base + (gzipped ? ".idx.gz" : ".idx");
  std::string index;
  if (progress) progress->Report("Reading " + idxPath, 0, 1);
  if (!ReadWholeFile(idxPath, gzipped, kLargestIndex, &index, error)) return false;
  uint64_t declaredSize = 0;
  // Compared with the unpacked size, also for .idx.gz. A missing or malformed value skips the
  // check.
  if (ParseCount(info_["idxfilesize"], &declaredSize) && declaredSize != index.size()) {
    *error = idxPath + ": " + std::to_string(index.size()) + " bytes where " + ifoPath + " says " +
             std::to_string(declaredSize) + " (cut short, or another dictionary's index)";
    return false;
  }
  const std::string dictPath = FileExists(base + ".dict") ? base + ".dict" : base + ".dict.dz";
  if (!data_.Open(dictPath, error)) {
    // For an absent file the message names both possible files, since dictPath is only the second
    // choice.
    if (!FileExists(dictPath)) *error = ifoPath + ": neither " + base + ".dict nor " + dictPath + " is beside it";
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(index.data());
  size_t at = 0;
  while (at < index.size()) {
    const size_t zero = index.find('\0', at);
    // After the zero byte a whole offset and a 4-byte size must remain, so that BigEndian stays
    // inside the index.
    if (zero == std::string::npos || index.size() - zero - 1 < static_cast<size_t>(offsetBytes) + 4) {
      *error = idxPath + ": cut short after " + std::to_string(headwords_.size()) + " headwords";
      return false;
    }
    std::string headword = Utf8OrLatin1(index.substr(at, zero - at));
    const uint64_t offset = BigEndian(bytes + zero + 1, offsetBytes);
    const uint64_t size = BigEndian(bytes + zero + 1 + offsetBytes, 4);
    // Checked once here so that a damaged index fails on opening. Subtracting from the data size
    // keeps a huge 64-bit offset from overflowing the sum.
    if (size > kLongestArticle || offset > data_.Size() || size > data_.Size() - offset) {
      *error = idxPath + ": the article of '" + headword + "' lies beyond the end of " + dictPath + " (" +
               std::to_string(data_.Size()) + " bytes)";
      return false;
    }
    headwords_.push_back(std::move(headword));
    offsets_.push_back(offset);
    sizes_.push_back(static_cast<uint32_t>(size));
    // "cat" with a 32-bit offset takes 3 + 1 + 4 + 4 bytes, so an entry at 0 is followed by one at
    // 12.
    at = zero + 1 + offsetBytes + 4;
  }
  if (headwords_.size() != wordCount) {
    *error = idxPath + ": " + std::to_string(headwords_.size()) + " headwords where " + ifoPath + " says " +
             std::to_string(wordCount);
    return false;
  }
  if (headwords_.empty()) {
    *error = idxPath + ": no headwords";
    return false;
  }
  return true;
}

// Walks the fields of the raw article, gathers pronunciation and meaning apart, whatever their
// order, and then joins them. An article with none of the kept types yields an empty text, not an
// error.
bool StarDictSource::Article(size_t i, std::string* text, std::string* error) {
  if (!data_.Read(offsets_[i], sizes_[i], &raw_, error)) return false;
  const std::string cut = data_.Path() + ": the article of '" + headwords_[i] + "' is cut short";
  std::string pronunciation;
  std::string meaning;
  // Fields of other types are dropped. Repeated pronunciations are joined by a space, repeated
  // meanings by a line break.
  auto take = [&](char type, const std::string& field) {
    std::string& to = IsPronunciation(type) ? pronunciation : meaning;
    if (!IsPronunciation(type) && !IsMeaning(type)) return;
    const std::string line = Utf8OrLatin1(field);
    if (line.empty()) return;
    if (!to.empty()) to += IsPronunciation(type) ? " " : "\n";
    to += line;
  };
  size_t at = 0;
  const size_t n = raw_.size();
  // Without types_ the letters are read from the article until its bytes run out; with types_
  // there is one round per letter. Throughout, `at` never passes n, so n - at cannot wrap around.
  for (size_t k = 0; types_.empty() ? at < n : k < types_.size(); ++k) {
    char type;
    if (types_.empty()) {
      type = raw_[at++];
    } else {
      type = types_[k];
    }
    // Only with types_ is the last field known in advance, and it has neither terminator nor size:
    // with "tm", the bytes "k", zero, "cat" give t = "k" and, from offset 2 to the end, m = "cat".
    const bool last = !types_.empty() && k + 1 == types_.size();
    size_t length;
    if (last) {
      length = n - at;
    } else if (IsText(type)) {
      const size_t zero = raw_.find('\0', at);
      if (zero == std::string::npos) {
        *error = cut;
        return false;
      }
      length = zero - at;
    } else {
      if (n - at < 4) {
        *error = cut;
        return false;
      }
      length = static_cast<size_t>(BigEndian(reinterpret_cast<const uint8_t*>(raw_.data()) + at, 4));
      at += 4;
      if (length > n - at) {
        *error = cut;
        return false;
      }
    }
    take(type, raw_.substr(at, length));
    // Steps over the zero byte of a text field; the size before a binary field was passed already.
    at += length + (IsText(type) && !last ? 1 : 0);
  }
  text->clear();
  // The headword line is added only when there is a pronunciation: "cat  [kat]", then the meaning
  // on the next line.
  if (!pronunciation.empty()) *text = headwords_[i] + "  [" + pronunciation + "]\n";
  *text += meaning;
  return true;
}

}  // namespace

// On failure the half-filled source is dropped and the reason stays in `error`.
std::unique_ptr<DictionarySource> OpenStarDictSource(const std::string& base, CompileProgress* progress,
                                                     std::string* error) {
  auto source = std::make_unique<StarDictSource>();
  if (!source->Open(base, progress, error)) return nullptr;
  return source;
}

}  // namespace korvo
