#pragma once
// Dictionaries compiled for a test with the compiler's own code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dictionary_compiler.h"
#include "dictionary/dictionary_file.h"
#include "platform/utf.h"
#include "support/temp_dir.h"

namespace korvo::testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::string CompileEntries(const TempDir& dir, const Entries& entries, uint32_t locale = 0x0409,
                                  uint32_t blockSize = 65536, const std::string& name = "test.dic") {
  DictionaryEntries source(entries);
  CompileOptions options;
  options.locale = locale;
  options.blockSize = blockSize;
  std::string error;
  const std::string path = dir.Path() + "/" + name;
  EXPECT_TRUE(CompileDictionary({&source}, path, options, nullptr, nullptr, &error)) << error;
  return path;
}

inline std::unique_ptr<DictionaryFile> OpenCompiled(const TempDir& dir, const Entries& entries,
                                                    uint32_t locale = 0x0409, uint32_t blockSize = 65536) {
  std::u16string error;
  // The file takes the default name, so a second call in the same directory writes to the same
  // path.
  std::unique_ptr<DictionaryFile> file =
      OpenDictionary(FromUtf8(CompileEntries(dir, entries, locale, blockSize)), &error);
  EXPECT_TRUE(file) << ToUtf8(error);
  return file;
}

// The file's bytes.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The compiled dictionary at `path` as another ICU would have made it: the collation version
// that ends the file changed.
inline void StampOtherCollation(const std::string& path) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekg(-1, std::ios::end);
  const char last = static_cast<char>(file.get() ^ 0x5A);
  file.seekp(-1, std::ios::end);
  file.put(last);
  ASSERT_TRUE(file.good()) << path;
}

// The headword an entry's article begins with.
inline std::string HeadwordAt(DictionaryFile& file, int32_t index) {
  // Without a line break, find gives npos and the whole article comes back.
  const std::u16string article = file.GetArticle(index);
  return ToUtf8(article.substr(0, article.find(u'\n')));
}

}  // namespace korvo::testing
