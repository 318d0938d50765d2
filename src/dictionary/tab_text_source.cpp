// Tab-separated text in UTF-8: a line per entry, the headword, a TAB and the article, in which
// "\n" stands for a line break and "\\" for a backslash. Blank lines are left out.
#include <vector>

#include "dictionary/source_files.h"
#include "dictionary/source_readers.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// The limit for one line, headword and article together; it also keeps article lengths within 32
// bits.
constexpr size_t kLongestLine = 64u << 20;

// Open passes over the whole file once and keeps only headwords and article positions. Article
// then seeks in the same open file, so the file must stay unchanged while the source is in use.
class TabTextSource : public DictionarySource {
 public:
  bool Open(const std::string& path, CompileProgress* progress, std::string* error);
  size_t Count() const override { return headwords_.size(); }
  const std::string& Headword(size_t i) const override { return headwords_[i]; }
  uint64_t ArticlePlace(size_t i) const override { return offsets_[i]; }
  uint64_t ArticleSize(size_t i) const override { return lengths_[i]; }
  bool Article(size_t i, std::string* text, std::string* error) override;

 private:
  std::string path_;
  File file_;
  std::vector<std::string> headwords_;
  std::vector<uint64_t> offsets_;
  std::vector<uint32_t> lengths_;
  std::string raw_;
};

bool TabTextSource::Open(const std::string& path, CompileProgress* progress, std::string* error) {
  path_ = path;
  FileErrorCause cause = FileErrorCause::None;
  if (!file_.Open(FromUtf8(path), &cause)) {
    *error = OpenErrorText(path, cause);
    return false;
  }
  LineReader lines(file_, path, kLongestLine);
  std::string line;
  uint64_t offset = 0;
  const std::string stage = "Reading " + path;
  while (lines.Next(&line, &offset)) {
    if (progress && lines.LineNumber() % 8192 == 0) progress->Report(stage, lines.Position(), file_.Length());
    const std::string where = path + ":" + std::to_string(lines.LineNumber()) + ": ";
    size_t start = 0;
    // A byte order mark is skipped by moving `start`, not by erasing it, so that positions in the
    // line still match those in the file.
    if (lines.LineNumber() == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    if (line.find_first_not_of(" \t", start) == std::string::npos) continue;
    if (!IsUtf8(line)) {
      *error = where + "not UTF-8 text";
      return false;
    }
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      *error = where + "no TAB between a headword and its article";
      return false;
    }
    const size_t wordStart = line.find_first_not_of(' ', start);
    const size_t wordEnd = line.find_last_not_of(' ', tab - 1);
    // A TAB at the very start makes tab - 1 wrap around and wordEnd meaningless; the first
    // condition catches that case.
    if (wordStart >= tab || wordEnd == std::string::npos || wordEnd < wordStart) {
      *error = where + "no headword before the TAB";
      return false;
    }
    // Only spaces around the headword are trimmed: in " big cat " before a TAB at 9, wordStart is
    // 1 and wordEnd 7, which gives "big cat".
    headwords_.push_back(line.substr(wordStart, wordEnd + 1 - wordStart));
    // The article runs from after the first TAB to the end of the line, so further TABs belong to
    // it. The line has already lost its CR, which the length therefore leaves out.
    offsets_.push_back(offset + tab + 1);
    lengths_.push_back(static_cast<uint32_t>(line.size() - tab - 1));
  }
  if (!lines.Error().empty()) {
    *error = lines.Error();
    return false;
  }
  if (progress) progress->Report(stage, file_.Length(), file_.Length());
  if (headwords_.empty()) {
    *error = path + ": no headwords (lines of a headword, a TAB and an article)";
    return false;
  }
  return true;
}

// Reads the raw bytes again and resolves the escapes only now, since the stored lengths count
// escaped text.
bool TabTextSource::Article(size_t i, std::string* text, std::string* error) {
  raw_.resize(lengths_[i]);
  try {
    file_.Seek(static_cast<int64_t>(offsets_[i]));
    if (lengths_[i] && file_.Read(&raw_[0], lengths_[i]) != lengths_[i]) {
      *error = path_ + ": changed while it was read";
      return false;
    }
  } catch (const FileException&) {
    *error = path_ + ": I/O Error";
    return false;
  }
  text->clear();
  for (size_t k = 0; k < raw_.size(); ++k) {
    // Both characters of an escape are consumed together, so two backslashes and an "n" give a
    // backslash and an "n", not a line break. A backslash before another character or at the end
    // stays as it is.
    if (raw_[k] == '\\' && k + 1 < raw_.size() && (raw_[k + 1] == 'n' || raw_[k + 1] == '\\')) {
      *text += raw_[k + 1] == 'n' ? '\n' : '\\';
      ++k;
    } else {
      *text += raw_[k];
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<DictionarySource> OpenTabTextSource(const std::string& path, CompileProgress* progress,
                                                    std::string* error) {
  auto source = std::make_unique<TabTextSource>();
  if (!source->Open(path, progress, error)) return nullptr;
  return source;
}

}  // namespace korvo
