/*
 * Presents a whole dictionary as one long document in which every line of every article is a
 * paragraph and each article is followed by a blank one. A line number is mapped to its entry and
 * then to a line within that article, and the last article read is kept, so that going through its
 * lines fetches it once. Offsets within the document are simply line numbers.
 */
#include "dictionary/dictionary_document.h"

namespace korvo {

namespace {
constexpr char16_t kNoBreakSpace = 0x00A0;
}  // namespace

// The code page is read while the base class is initialised, which comes before the pointer is
// moved into the member. The dictionary must not be null.
DictionaryDocument::DictionaryDocument(std::unique_ptr<DictionaryFile> dictionary)
    : Document(nullptr, nullptr, nullptr, kFormatAuto, dictionary->CodePage(), nullptr), file_(std::move(dictionary)) {}

DictionaryDocument::~DictionaryDocument() = default;

Paragraph DictionaryDocument::GetParagraph(int32_t /*part*/, int32_t line) {
  Paragraph p;
  if (line < 0 || line >= file_->LineCount()) return p;
  const int32_t entry = file_->EntryOfLine(line);
  if (entry != articleEntry_) {
    article_ = file_->GetArticle(entry);
    // An empty result is not remembered, so the next request for the entry fetches it again.
    articleEntry_ = article_.empty() ? -1 : entry;
  }
  const int32_t first = file_->LineOfEntry(entry);
  if (line < first) return p;
  size_t start = 0;
  for (int32_t skip = line - first; skip > 0; --skip) {
    const size_t lineEnd = article_.find(u'\n', start);
    if (lineEnd == std::u16string::npos) return p;  // the blank line after the article
    start = lineEnd + 1;
  }
  size_t end = article_.find(u'\n', start);
  if (end == std::u16string::npos) end = article_.size();
  const uint32_t n = static_cast<uint32_t>(end - start);
  if (n == 0) return p;
  p.text = SharedArray<char16_t>(article_.data() + start, n);
  p.attrs = SharedArray<uint16_t>(n);
  p.length = n;
  for (uint32_t i = 0; i < n; ++i) p.attrs[i] = 0;
  // Only the indent is changed, so two spaces at the start of a first line do not end the bold
  // part below.
  for (uint32_t i = 0; i < n && p.text[i] == u' '; ++i) p.text[i] = kNoBreakSpace;
  if (line == first) {
    // Bold ends at the first pair of spaces: 3 characters for "cat  /kat/", or the whole line if
    // there is no pair.
    uint32_t bold = 0;
    while (bold < n && !(p.text[bold] == u' ' && bold + 1 < n && p.text[bold + 1] == u' ')) ++bold;
    for (uint32_t i = 0; i < bold; ++i) p.attrs[i] = attr::kBold;
  }
  return p;
}

int32_t DictionaryDocument::ParagraphCount(int32_t /*part*/) { return file_->LineCount(); }

int32_t DictionaryDocument::ParagraphLength(int32_t part, int32_t line) {
  return static_cast<int32_t>(GetParagraph(part, line).length);
}

int32_t DictionaryDocument::ParagraphStart(int32_t /*part*/, int32_t line) {
  const int32_t count = file_->LineCount();
  return line < 0 ? 0 : line > count ? count : line;
}

int32_t DictionaryDocument::PartLength(int32_t /*part*/) { return file_->LineCount(); }

int32_t DictionaryDocument::FindParagraph(int32_t /*part*/, int32_t charOffset) {
  return charOffset < 0 || charOffset > file_->LineCount() ? 0 : charOffset;
}

bool DictionaryDocument::FindAnchor(const std::u16string& word, TextPosition* position) {
  int32_t entry = 0;
  int32_t kind = 0;
  // When the word is not found, the position is left as it was.
  if (!file_->Lookup(word, &entry, &kind)) return false;
  *position = TextPosition(file_->LineOfEntry(entry), 0, 0);
  return true;
}

std::unique_ptr<DictionaryDocument> OpenDictionaryDocument(const std::u16string& path, std::u16string* errorText) {
  std::unique_ptr<DictionaryFile> file = OpenDictionary(path, errorText);
  // Checked here because the constructor uses the file at once.
  if (!file) return nullptr;
  return std::make_unique<DictionaryDocument>(std::move(file));
}

}  // namespace korvo
