#pragma once
// What the dictionary compiler reads: headwords, all known at once, and their articles,
// fetched one at a time in the order the compiler writes them, so that a source need not hold
// its articles in memory. Texts are UTF-8; an article's lines are separated by LF and may
// begin with the headword line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

// How far a long step of the compiler has come; shown on a terminal.
class CompileProgress {
 public:
  virtual ~CompileProgress() = default;
  // `stage` names the step ("Reading words.index"); `done` of `total` units.
  virtual void Report(const std::string& stage, uint64_t done, uint64_t total) = 0;
};

class DictionarySource {
 public:
  virtual ~DictionarySource() = default;
  virtual size_t Count() const = 0;
  virtual const std::string& Headword(size_t i) const = 0;
  // False, with a message that names the source, when the article cannot be read.
  virtual bool Article(size_t i, std::string* text, std::string* error) = 0;
  // Where the article lies in the source and about how many bytes it takes there: the compiler
  // reads many articles at once in the order of their places, so that a packed source unpacks
  // each of its pieces once.
  virtual uint64_t ArticlePlace(size_t i) const { return i; }
  virtual uint64_t ArticleSize(size_t /*i*/) const { return 0; }
};

// Headwords and articles held in memory (tests, benchmarks, small tools).
class DictionaryEntries : public DictionarySource {
 public:
  DictionaryEntries() = default;
  explicit DictionaryEntries(std::vector<std::pair<std::string, std::string>> entries);
  void Add(std::string headword, std::string article);
  size_t Count() const override { return entries_.size(); }
  const std::string& Headword(size_t i) const override { return entries_[i].first; }
  bool Article(size_t i, std::string* text, std::string* error) override;
  uint64_t ArticleSize(size_t i) const override { return entries_[i].second.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The source a file names: a dictd dictionary (NAME.index with NAME.dict or NAME.dict.dz, any of
// the three named), a StarDict dictionary (NAME.ifo with NAME.idx and NAME.dict or NAME.dict.dz)
// or a tab-separated text (headword TAB article, "\n" in the article for a line break). Null,
// with the reason in error, for a file that cannot be read as any of them.
std::unique_ptr<DictionarySource> OpenDictionarySource(const std::string& path, CompileProgress* progress,
                                                       std::string* error);

}  // namespace korvo
