#pragma once
// EPUB books written by the builder, opened as the reader opens an archive, and what was read
// of them summed up in short strings that tables of cases compare.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "epub/epub_archive.h"
#include "epub/epub_loader.h"
#include "epub/epub_package.h"
#include "platform/file.h"
#include "platform/utf.h"
#include "sources/zip_archive.h"
#include "support/epub_builder.h"
#include "support/temp_dir.h"

namespace korvo::testing {

struct LoadedEpub {
  bool loaded = false;
  EpubPackage package;
  std::vector<std::u16string> messages;

  std::string Messages() const {
    std::string all;
    for (const std::u16string& m : messages) all += ToUtf8(m) + "\n";
    return all;
  }
};

class EpubTest : public ::testing::Test {
 protected:
  std::unique_ptr<ZipArchive> OpenArchive(const std::string& bytes) {
    const std::u16string path = dir.WriteFile16("book" + std::to_string(++books_) + ".epub", bytes);
    auto file = std::make_unique<File>();
    EXPECT_TRUE(file->Open(path));
    auto archive = std::make_unique<ZipArchive>(std::move(file), kZipNamesByHost);
    EXPECT_TRUE(archive->ReadDirectory());
    return archive;
  }
  LoadedEpub Load(const std::string& bytes) {
    LoadedEpub result;
    std::unique_ptr<ZipArchive> zip = OpenArchive(bytes);
    EpubArchive archive(*zip);
    result.loaded = LoadEpubPackage(archive, &result.package, &result.messages);
    return result;
  }
  LoadedEpub Load(const EpubBuilder& book) { return Load(book.Build()); }

  TempDir dir;

 private:
  int books_ = 0;
};

// "path#fragment", the fragment only when there is one.
inline std::string Target(const std::u16string& path, const std::u16string& fragment) {
  return ToUtf8(path) + (fragment.empty() ? "" : "#" + ToUtf8(fragment));
}

// The spine's documents in order, those out of the main flow in brackets.
inline std::string Spine(const EpubPackage& p) {
  std::string out;
  for (const EpubSpineItem& s : p.spine) {
    const EpubManifestItem& m = p.manifest[s.item];
    if (!out.empty()) out += " ";
    out += s.linear ? Target(m.path, m.fragment) : "(" + Target(m.path, m.fragment) + ")";
  }
  return out;
}

// "level title>target" per entry, separated by " | ".
inline std::string Contents(const EpubPackage& p) {
  std::string out;
  for (const EpubContentsEntry& e : p.contents) {
    if (!out.empty()) out += " | ";
    out += std::to_string(e.level) + " " + ToUtf8(e.title) + ">" + Target(e.path, e.fragment);
  }
  return out;
}

}  // namespace korvo::testing
