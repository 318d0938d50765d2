#include "dictionary/dictionary_source.h"

#include "dictionary/source_files.h"
#include "dictionary/source_readers.h"

namespace korvo {

DictionaryEntries::DictionaryEntries(std::vector<std::pair<std::string, std::string>> entries)
    : entries_(std::move(entries)) {}

void DictionaryEntries::Add(std::string headword, std::string article) {
  entries_.emplace_back(std::move(headword), std::move(article));
}

bool DictionaryEntries::Article(size_t i, std::string* text, std::string* /*error*/) {
  *text = entries_[i].second;
  return true;
}

std::unique_ptr<DictionarySource> OpenDictionarySource(const std::string& path, CompileProgress* progress,
                                                       std::string* error) {
  // Any file of a dictd or StarDict dictionary names the dictionary; which of the two it is
  // shows in the index file beside it.
  for (const char* end : {".index", ".ifo", ".idx.gz", ".idx", ".dict.dz", ".dict"}) {
    if (!EndsWith(path, end)) continue;
    const std::string base = path.substr(0, path.size() - std::string(end).size());
    if (FileExists(base + ".index")) return OpenDictdSource(base, progress, error);
    if (FileExists(base + ".ifo")) return OpenStarDictSource(base, progress, error);
    if (EndsWith(path, ".index") || EndsWith(path, ".ifo")) break;  // read below, to say why not
    *error = path + ": neither " + base + ".index (dictd) nor " + base + ".ifo (StarDict) is beside it";
    return nullptr;
  }
  if (EndsWith(path, ".index")) return OpenDictdSource(path.substr(0, path.size() - 6), progress, error);
  if (EndsWith(path, ".ifo")) return OpenStarDictSource(path.substr(0, path.size() - 4), progress, error);
  return OpenTabTextSource(path, progress, error);
}

}  // namespace korvo
