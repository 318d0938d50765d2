// dictd dictionaries: NAME.index holds a line per headword, "headword TAB offset TAB length",
// the two numbers in base 64 (A-Z a-z 0-9 + /), giving where the article lies in NAME.dict
// (or in NAME.dict.dz once unpacked). The "00-database-..." entries describe the dictionary
// itself and are left out.
#include <climits>
#include <vector>

#include "dictionary/source_files.h"
#include "dictionary/source_readers.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// The longest line the reader of the index is asked to accept, 65536 bytes.
constexpr size_t kLongestIndexLine = 1 << 16;
// 64 MiB; Open refuses longer articles, so a length that passes fits the 32 bits it is kept in.
constexpr uint32_t kLongestArticle = 64u << 20;

// The most significant digit comes first: "Bk" is 1 * 64 + 36 = 100. Eight digits of 6 bits cannot
// overflow the 64-bit sum. On failure *value is left as it was.
bool Base64Number(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 8) return false;  // 48 bits are more than any file
  uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') {
      digit = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0' + 52;
    } else if (c == '+') {
      digit = 62;
    } else if (c == '/') {
      digit = 63;
    } else {
      return false;
    }
    v = v * 64 + static_cast<uint64_t>(digit);
  }
  *value = v;
  return true;
}

// Both spellings are compared as prefixes, so the counts 12 and 10 must stay the lengths of the
// two strings. A shorter headword simply does not match.
bool DescribesTheDictionary(const std::string& headword) {
  return headword.compare(0, 12, "00-database-") == 0 || headword.compare(0, 10, "00database") == 0;
}

// Keeps the whole index in memory but reads an article's text only when asked for it. Open must
// have succeeded before the other methods are used.
class DictdSource : public DictionarySource {
 public:
  bool Open(const std::string& base, CompileProgress* progress, std::string* error);
  size_t Count() const override { return headwords_.size(); }
  const std::string& Headword(size_t i) const override { return headwords_[i]; }
  uint64_t ArticlePlace(size_t i) const override { return offsets_[i]; }
  uint64_t ArticleSize(size_t i) const override { return lengths_[i]; }
  bool Article(size_t i, std::string* text, std::string* error) override {
    // Open has already checked that this range lies inside the data.
    if (!data_.Read(offsets_[i], lengths_[i], text, error)) return false;
    *text = Utf8OrLatin1(*text);
    return true;
  }

 private:
  // The three lists run in parallel: entry i of each belongs to the same index line, so they are
  // only appended to together.
  std::vector<std::string> headwords_;
  std::vector<uint64_t> offsets_;
  std::vector<uint32_t> lengths_;
  DictData data_;
};

bool DictdSource::Open(const std::string& base, CompileProgress* progress, std::string* error) {
  const std::string indexPath = base + ".index";
  File index;
  FileErrorCause cause = FileErrorCause::None;
  if (!index.Open(FromUtf8(indexPath), &cause)) {
    *error = OpenErrorText(indexPath, cause);
    return false;
  }
  // The unpacked file is preferred when both exist.
  const std::string dictPath = FileExists(base + ".dict") ? base + ".dict" : base + ".dict.dz";
  if (!data_.Open(dictPath, error)) {
    // A file that exists but does not open keeps the error from data_; only when both are absent
    // does this text replace it.
    if (!FileExists(dictPath)) *error = indexPath + ": neither " + base + ".dict nor " + dictPath + " is beside it";
    return false;
  }
  LineReader lines(index, indexPath, kLongestIndexLine);
  std::string line;
  uint64_t offset = 0;
  const std::string stage = "Reading " + indexPath;
  while (lines.Next(&line, &offset)) {
    if (progress && lines.LineNumber() % 8192 == 0) progress->Report(stage, lines.Position(), index.Length());
    if (line.empty()) continue;
    const size_t tab1 = line.find('\t');
    // Without a first tab tab2 is npos as well, so the one test below covers both.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    uint64_t at = 0;
    uint64_t length = 0;
    const std::string where = indexPath + ":" + std::to_string(lines.LineNumber()) + ": ";
    // The length ends at a third tab if there is one, and further fields are ignored. Without it
    // the count is huge and substr stops at the line's end.
    if (tab2 == std::string::npos || !Base64Number(line.substr(tab1 + 1, tab2 - tab1 - 1), &at) ||
        !Base64Number(line.substr(tab2 + 1, line.find('\t', tab2 + 1) - tab2 - 1), &length)) {
      *error = where + "not a line of a dictd index (headword, offset and length separated by tabs)";
      return false;
    }
    std::string headword = Utf8OrLatin1(line.substr(0, tab1));
    // Left out before the range check, so these entries are not held to it.
    if (DescribesTheDictionary(headword)) continue;
    // The offset is tested first so that the subtraction cannot wrap. With 1000 bytes of data,
    // offset 990 and length 20 fail because 20 > 10.
    if (length > kLongestArticle || at > data_.Size() || length > data_.Size() - at) {
      *error = where + "the article of '" + headword + "' lies beyond the end of " + dictPath + " (" +
               std::to_string(data_.Size()) + " bytes)";
      return false;
    }
    headwords_.push_back(std::move(headword));
    offsets_.push_back(at);
    lengths_.push_back(static_cast<uint32_t>(length));
  }
  // The loop also ends on a read error, which only this test tells from the end of the file.
  if (!lines.Error().empty()) {
    *error = lines.Error();
    return false;
  }
  if (progress) progress->Report(stage, index.Length(), index.Length());
  // An index with nothing but entries about the dictionary itself ends here too.
  if (headwords_.empty()) {
    *error = indexPath + ": no headwords";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<DictionarySource> OpenDictdSource(const std::string& base, CompileProgress* progress,
                                                  std::string* error) {
  auto source = std::make_unique<DictdSource>();
  if (!source->Open(base, progress, error)) return nullptr;
  return source;
}

}  // namespace korvo
