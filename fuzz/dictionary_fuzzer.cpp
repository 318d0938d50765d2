// Dictionaries (".dic"): the header and block table, every article of the first entries, lines
// and entries mapped both ways, look-ups, and the dictionary paged through as a document.
#include <string>
#include <vector>

#include "dictionary/dictionary_document.h"
#include "dictionary/dictionary_file.h"
#include "fuzz_target.h"
#include "memory_file.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "dictionary";
// A file may claim millions of entries in a few bytes; reading a few hundred meets every path.
constexpr int32_t kMostEntries = 256;
constexpr int32_t kMostLines = 512;

}  // namespace

KORVO_FUZZ_TARGET(dictionary) {
  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(data, size);
  std::u16string error;
  std::unique_ptr<DictionaryDocument> document = OpenDictionaryDocument(input.Path(), &error);
  if (!document) {
    KORVO_CHECK(kTarget, !error.empty());
    return;
  }
  DictionaryFile& file = document->File();
  const int32_t entries = file.EntryCount();
  const int32_t lines = file.LineCount();
  KORVO_CHECK(kTarget, entries >= 0 && lines >= 0);

  std::vector<std::u16string> words = {u"", u"a", u"running", u"happiest", u"zzzz", u"\u044F"};
  for (int32_t i = 0; i < entries && i < kMostEntries; ++i) {
    const std::u16string article = file.GetArticle(i);
    if (i % 8 == 0) words.push_back(article.substr(0, article.find(u'\n')));
    const int32_t line = file.LineOfEntry(i);
    KORVO_CHECK(kTarget, line >= 0 && (line < lines || lines == 0));
    file.EntryOfLine(line);
  }
  for (int32_t line = 0; line < lines && line < kMostLines; ++line) {
    const int32_t entry = file.EntryOfLine(line);
    KORVO_CHECK(kTarget, entry >= 0 && (entry < entries || entries == 0));
    Paragraph p = document->GetParagraph(-1, line);
    KORVO_CHECK(kTarget, static_cast<int32_t>(p.length) == document->ParagraphLength(-1, line) || p.length == 0);
  }
  document->GetParagraph(-1, lines);
  document->FindParagraph(-1, lines / 2);
  for (const std::u16string& word : words) {
    int32_t index = -1;
    int32_t kind = -1;
    if (file.Lookup(word, &index, &kind)) {
      KORVO_CHECK(kTarget, index >= 0 && index < entries);
      KORVO_CHECK(kTarget, kind >= DictionaryFile::kBeforeFirst && kind <= DictionaryFile::kNearest);
    }
    TextPosition position;
    if (document->FindAnchor(word, &position)) KORVO_CHECK(kTarget, position.paragraph >= 0);
  }
}
