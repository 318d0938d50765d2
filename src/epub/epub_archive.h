#pragma once
// The ZIP archive of an EPUB book as its documents see it: members named by their whole path
// from the archive's root, found by the hrefs that name them, read whole up to a limit.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "epub/epub_href.h"

namespace korvo {

class ZipArchive;

// An href and whether the archive holds what it names. `path` is the member's own name when
// it is there, though the href spelled it with other case or percent signs of its own.
struct EpubTarget : EpubHref {
  bool present = false;
};

class EpubArchive {
 public:
  // The archive has read its directory; its members are listed here, once. Reading a member
  // moves the archive's current directory.
  explicit EpubArchive(ZipArchive& archive);

  // The path as the archive names the member: `path` itself, else the one member that
  // differs from it only in the case of ASCII letters; null when there is none.
  const std::u16string* Find(const std::u16string& path) const;
  // Where an href written in `document` leads.
  EpubTarget Locate(const std::u16string& document, const std::string& href) const;
  // Every member with its size, by path.
  const std::map<std::u16string, uint64_t>& Members() const { return members_; }

  // The member's first `limit` bytes at most; false when the archive has no such member.
  // `cut` tells whether it holds more.
  bool Read(const std::u16string& path, uint32_t limit, std::string* bytes, bool* cut);

 private:
  ZipArchive& archive_;
  std::map<std::u16string, uint64_t> members_;
  // Lower-case paths of the members that are the only ones so spelled.
  std::unordered_map<std::u16string, const std::u16string*> folded_;
};

// The first bytes of a file show an EPUB when it begins with its "mimetype" member, stored,
// as the format asks (many books have it elsewhere: IsEpubArchive tells those).
bool LooksLikeEpub(const uint8_t* bytes, uint32_t length);
// An archive is an EPUB when its "mimetype" says so, wherever that member is stored, or when
// it has "META-INF/container.xml". Leaves the archive at its root.
bool IsEpubArchive(ZipArchive& archive);

}  // namespace korvo
