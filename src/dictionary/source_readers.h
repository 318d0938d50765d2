#pragma once
// The readers behind OpenDictionarySource, one per kind of source.
#include <memory>
#include <string>

#include "dictionary/dictionary_source.h"

namespace korvo {

// `base` is the path without ".index" / ".ifo".
std::unique_ptr<DictionarySource> OpenDictdSource(const std::string& base, CompileProgress* progress,
                                                  std::string* error);
std::unique_ptr<DictionarySource> OpenStarDictSource(const std::string& base, CompileProgress* progress,
                                                     std::string* error);
std::unique_ptr<DictionarySource> OpenTabTextSource(const std::string& path, CompileProgress* progress,
                                                    std::string* error);

}  // namespace korvo
