#pragma once
// EPUB books for fixtures: a package document built from its parts (or given whole), the
// container, chapters, a navigation document and an NCX, written as a ZIP archive. Each part
// can be left out, misplaced or replaced by bytes of the test's own.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvo::testing {

struct EpubFixtureItem {
  EpubFixtureItem(std::string id, std::string href, std::string mediaType, std::string data = "",
                  std::string properties = "")
      : id(std::move(id)),
        href(std::move(href)),
        mediaType(std::move(mediaType)),
        properties(std::move(properties)),
        data(std::move(data)) {}

  std::string id;
  std::string href;  // as the manifest writes it
  std::string mediaType;
  std::string properties;
  std::string data;
  std::string member;     // the member's name; empty: the package's folder followed by the href
  bool inArchive = true;  // false: the manifest names a member the archive does not have
};

struct EpubSpineRef {
  std::string idref;
  bool linear = true;
};

// One entry of a contents document; levels start at 1 and nest the entries that follow.
// An entry without an href is a heading.
struct EpubFixtureEntry {
  std::string title;
  std::string href;
  int level = 1;
};

class EpubBuilder {
 public:
  enum class Mimetype { kStoredFirst, kDeflatedLast, kAbsent };

  EpubBuilder();

  // A chapter in the manifest and the spine.
  EpubBuilder& AddChapter(const std::string& id, const std::string& href, const std::string& title, bool linear = true);
  // The EPUB 3 navigation document and the EPUB 2 NCX (which the spine then names).
  EpubBuilder& AddNavigation(const std::string& href, const std::vector<EpubFixtureEntry>& entries);
  EpubBuilder& AddNcx(const std::string& href, const std::vector<EpubFixtureEntry>& entries);
  EpubBuilder& AddMember(const std::string& path, const std::string& bytes);

  std::string PackageDocument() const;
  // Every member, in the order the archive holds them.
  std::vector<std::pair<std::string, std::string>> Members() const;
  // The ZIP archive; `stored` keeps every member unpacked.
  std::string Build(bool stored = false) const;

  Mimetype mimetype = Mimetype::kStoredFirst;
  std::string packagePath = "OEBPS/content.opf";
  bool withContainer = true;
  std::optional<std::string> container;  // container.xml in place of the one naming packagePath
  std::optional<std::string> package;    // the package document in place of the built one
  std::string version = "3.0";
  std::string metadata;  // what <metadata> holds
  std::string spineAttributes;
  std::vector<EpubFixtureItem> items;
  std::vector<EpubSpineRef> spine;
  std::vector<std::pair<std::string, std::string>> extraMembers;
};

std::string ContainerXml(const std::string& packagePath);
std::string ChapterXhtml(const std::string& title, const std::string& body = "<p>Text.</p>");
std::string NavigationXhtml(const std::vector<EpubFixtureEntry>& entries);
std::string NcxXml(const std::vector<EpubFixtureEntry>& entries);
// An encryption list: each member with the algorithm that encrypts it.
std::string EncryptionXml(const std::vector<std::pair<std::string, std::string>>& members);

constexpr char kFontObfuscation[] = "http://www.idpf.org/2008/embedding";
constexpr char kAdobeFontObfuscation[] = "http://ns.adobe.com/pdf/enc#RC";
constexpr char kAes128[] = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";

}  // namespace korvo::testing
