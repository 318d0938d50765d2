#pragma once
// What an EPUB book is made of, as its package document, contents and encryption list say:
// the description, the files of the book (the manifest), the order of reading (the spine) and
// the contents. Paths are member paths from the archive's root; text is UTF-16.
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

struct EpubCreator {
  std::u16string name;
  std::u16string role;       // a MARC relator code as the book gives it ("aut", "trl"), or empty
  std::u16string fileAs;     // the name as it sorts ("Tolstoy, Leo"), or empty
  bool contributor = false;  // named as a contributor rather than a creator
};

struct EpubMetadata {
  std::u16string title;
  std::vector<EpubCreator> creators;
  std::u16string language;
  std::u16string identifier;  // the one the package names as the book's own
  std::u16string date;
  std::u16string publisher;
  std::u16string description;
};

struct EpubManifestItem {
  std::u16string id;
  std::u16string path;
  std::u16string fragment;  // an href may point into a document
  std::u16string mediaType;
  std::u16string properties;  // white-space separated ("nav", "cover-image", "svg")
  bool present = false;       // the archive holds the member
};

struct EpubSpineItem {
  int32_t item = -1;  // index into the manifest
  bool linear = true;
};

struct EpubContentsEntry {
  std::u16string title;
  int32_t level = 1;    // 1 for the outermost entries
  std::u16string path;  // empty for a heading that leads nowhere itself
  std::u16string fragment;
};

enum class EpubPageProgression { kDefault, kLeftToRight, kRightToLeft };
enum class EpubContentsSource { kNone, kNavigation, kNcx };

struct EpubProtection {
  // Documents of the spine are encrypted by something other than font obfuscation: the
  // book cannot be read.
  bool protectedBook = false;
  std::u16string algorithm;  // the first such algorithm
  uint32_t encryptedDocuments = 0;
  uint32_t obfuscatedResources = 0;  // fonts and such, which the reader does without
};

class EpubPackage {
 public:
  // The manifest index of the item with that id, or -1.
  int32_t FindItem(const std::u16string& id) const;
  // The manifest index of the first item at that path, or -1.
  int32_t FindPath(const std::u16string& path) const;

  std::u16string packagePath;
  std::u16string version;
  EpubMetadata metadata;
  std::vector<EpubManifestItem> manifest;
  // The order of reading: the main flow, then the items kept out of it (linear="no"), each
  // group in the order of the package. Every item is a manifest index once.
  std::vector<EpubSpineItem> spine;
  EpubPageProgression progression = EpubPageProgression::kDefault;
  int32_t cover = -1;       // manifest index of the cover picture
  int32_t ncx = -1;         // manifest index of the EPUB 2 contents (NCX)
  int32_t navigation = -1;  // manifest index of the EPUB 3 navigation document
  std::vector<EpubContentsEntry> contents;
  EpubContentsSource contentsSource = EpubContentsSource::kNone;
  EpubProtection protection;
};

}  // namespace korvo
