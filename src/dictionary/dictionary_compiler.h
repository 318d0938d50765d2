#pragma once
// Writes a ".dic" dictionary from sources of headwords and articles: the entries sorted by the
// collation keys of their headwords, the articles of headwords with one key merged into one,
// the headword as every article's first line, articles in UTF-8, and blocks of about
// `blockSize` bytes, each compressed with zlib unless that does not make it smaller; after the
// block table, the version of the collation that made the keys.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary_source.h"

namespace korvo {

struct CompileOptions {
  uint32_t locale = 0x0409;  // the headwords' collation
  // A look-up that needs another block inflates all of it. 32 KiB halves that against 64 KiB,
  // and costs the file only about 2%: the zlib window is 32 KiB itself.
  uint32_t blockSize = 32768;
  // Articles are read this many at a time (and at most 32 MiB of them), each batch in the order
  // they lie in their sources, and held until they are written.
  uint32_t batchEntries = 65536;
};

struct CompileSummary {
  uint32_t entries = 0;
  uint32_t blocks = 0;
  uint32_t merged = 0;   // headwords whose articles went into another entry of the same key
  uint32_t skipped = 0;  // empty headwords, left out
  uint64_t bytes = 0;    // of the file written
};

// Writes the dictionary to `path` through a temporary file renamed at the end: on failure
// nothing is left and `error` says why.
bool CompileDictionary(const std::vector<DictionarySource*>& sources, const std::string& path,
                       const CompileOptions& options, CompileProgress* progress, CompileSummary* summary,
                       std::string* error);

// The headword as the dictionary keeps it: UTF-8, on one line, single spaces, none at either
// end. A word to look up is trimmed the same way.
std::string NormaliseHeadword(const std::string& headword);

// The article as the dictionary keeps it: lines separated by LF, no tabs, NULs or trailing blank
// lines, and the headword on the first line. A first line that begins with the headword keeps
// it, with two spaces after it so that only the headword is shown bold ("cat  /kat/").
std::string ComposeArticle(const std::string& headword, const std::string& text);

}  // namespace korvo
