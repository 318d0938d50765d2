#pragma once
// A dictionary as a document: its paragraphs are the lines of all articles in order, with a
// blank line after each article, so the reader pages through it like through a book. The book
// shows it as part -1, and a look-up is a jump to the headword line of an entry.
#include <cstdint>
#include <memory>
#include <string>

#include "dictionary/dictionary_file.h"
#include "document/document.h"

namespace korvo {

class DictionaryDocument : public Document {
 public:
  explicit DictionaryDocument(std::unique_ptr<DictionaryFile> file);
  ~DictionaryDocument() override;

  // A line of an article: its leading spaces kept as no-break spaces, and on the headword line
  // the headword in bold (what comes before the first two spaces in a row, or all of it).
  Paragraph GetParagraph(int32_t part, int32_t line) override;
  int32_t ParagraphCount(int32_t part) override;
  int32_t ParagraphLength(int32_t part, int32_t line) override;
  // Every line counts as one character position, so positions within the dictionary are lines.
  int32_t ParagraphStart(int32_t part, int32_t line) override;
  int32_t PartLength(int32_t part) override;
  int32_t FindParagraph(int32_t part, int32_t charOffset) override;
  // The headword line of the entry the word looks up (exact, inflected or nearest).
  bool FindAnchor(const std::u16string& word, TextPosition* position) override;

  DictionaryFile& File() { return *file_; }

 private:
  std::unique_ptr<DictionaryFile> file_;
  // The article of the last line asked for: paging asks for its lines one after another.
  int32_t articleEntry_ = -1;
  std::u16string article_;
};

// Null, with the message of OpenDictionary in errorText, when the dictionary does not open.
std::unique_ptr<DictionaryDocument> OpenDictionaryDocument(const std::u16string& path, std::u16string* errorText);

}  // namespace korvo
