/*
 * Walks the whole ZIP directory once into a sorted map of full paths, and answers later lookups
 * from that map. A second index, built from the first, serves paths whose letter case differs.
 * Hrefs are resolved to a path first and then matched against both indexes. Listing and reading
 * share the archive's one current directory, so each read sets it again from the root. Two free
 * functions tell an EPUB, one from a file's leading bytes and one from an opened archive.
 */
#include "epub/epub_archive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sources/zip_archive.h"

namespace korvo {

namespace {

constexpr char kMimetype[] = "application/epub+zip";
// Members deeper than this are no part of any book: the listing does not go there.
constexpr size_t kDeepestFolder = 256;
constexpr uint32_t kReadBlock = 65536;

std::u16string Folded(const std::u16string& path) {
  std::u16string folded = path;
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

// Splits at the last slash: "OEBPS/text/a.xhtml" changes to "/OEBPS/text" and opens "a.xhtml".
// Starting from the root makes the directory left by an earlier call irrelevant.
std::unique_ptr<ZipMemberStream> OpenPath(ZipArchive& archive, const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
  if (!archive.ChangeDirectory(u"/" + folder)) return nullptr;
  return archive.OpenMember(slash == std::u16string::npos ? path : path.substr(slash + 1), kReadBlock);
}

}  // namespace

EpubArchive::EpubArchive(ZipArchive& archive) : archive_(archive) {
  // Folders are walked without recursion, entered and left one step at a time.
  struct Folder {
    std::vector<std::u16string> folders;
    size_t next = 0;
    size_t prefix = 0;  // the length of this folder's path, "/" included
  };
  std::u16string prefix;
  // Lists the archive's current directory, so `prefix` must already name that directory. Files are
  // recorded at once; subfolders are kept for the loop below.
  const auto list = [&] {
    Folder folder;
    folder.prefix = prefix.size();
    archive_.StartListing();
    std::u16string name;
    bool isDirectory = false;
    uint64_t size = 0;
    while (archive_.NextEntry(name, isDirectory, size)) {
      if (isDirectory) {
        folder.folders.push_back(name);
      } else {
        // For a repeated path emplace keeps the first size met.
        members_.emplace(prefix + name, size);
      }
    }
    return folder;
  };
  std::vector<Folder> open;
  if (archive_.ChangeDirectory(u"/")) open.push_back(list());
  while (!open.empty()) {
    Folder& top = open.back();
    if (top.next == top.folders.size()) {
      open.pop_back();
      if (!open.empty()) {
        archive_.ChangeDirectory(u"..");
        // Back in the parent the prefix shrinks to the parent's length: "a/b/" becomes "a/".
        prefix.resize(open.back().prefix);
      }
      continue;
    }
    // `next` moves on before the folder is tried, so one that can't be entered is passed over.
    // `top` and `name` refer into `open` and may not be used after the push_back below.
    const std::u16string& name = top.folders[top.next++];
    if (open.size() >= kDeepestFolder || !archive_.ChangeDirectory(name)) continue;
    prefix.resize(top.prefix);
    prefix += name;
    prefix += u'/';
    open.push_back(list());
  }
  archive_.ChangeDirectory(u"/");

  // Spellings are counted before indexing: "A.html" and "a.html" share one folded form, so neither
  // is indexed and only an exact path finds them.
  std::unordered_map<std::u16string, int> spellings;
  for (const auto& member : members_) ++spellings[Folded(member.first)];
  for (const auto& member : members_) {
    std::u16string folded = Folded(member.first);
    // The index points at keys of `members_`; map nodes don't move, so the pointers hold as long
    // as no member is erased.
    if (spellings[folded] == 1) folded_.emplace(std::move(folded), &member.first);
  }
}

const std::u16string* EpubArchive::Find(const std::u16string& path) const {
  const auto exact = members_.find(path);
  if (exact != members_.end()) return &exact->first;
  const auto folded = folded_.find(Folded(path));
  return folded == folded_.end() ? nullptr : folded->second;
}

EpubTarget EpubArchive::Locate(const std::u16string& document, const std::string& href) const {
  EpubTarget target;
  // Fills only the EpubHref part; `present` stays false until a member is found.
  static_cast<EpubHref&>(target) = ResolveHref(document, href);
  if (target.external || target.path.empty()) return target;
  const std::u16string* found = Find(target.path);
  if (!found && href.find('%') != std::string::npos) {
    // A file whose name has a percent sign of its own, written into the href as it stands.
    const EpubHref literal = ResolveHref(document, href, false);
    found = Find(literal.path);
  }
  if (found) {
    target.path = *found;
    target.present = true;
  }
  return target;
}

bool EpubArchive::Read(const std::u16string& path, uint32_t limit, std::string* bytes, bool* cut) {
  bytes->clear();
  *cut = false;
  std::unique_ptr<ZipMemberStream> member = OpenPath(archive_, path);
  if (!member) return false;
  const uint32_t length = member->Length();
  *cut = length > limit;
  const uint32_t wanted = *cut ? limit : length;
  bytes->resize(wanted);
  std::vector<uint8_t> block(member->BlockSize());
  uint32_t done = 0;
  while (done < wanted) {
    // Blocks arrive whole and the last is trimmed: with 65536-byte blocks and 100000 bytes wanted,
    // the second gives 34464.
    const uint32_t n = member->ReadBlock(block.data());
    if (n == 0) break;
    const uint32_t take = std::min(n, wanted - done);
    std::memcpy(&(*bytes)[done], block.data(), take);
    done += take;
  }
  bytes->resize(done);
  return true;
}

bool LooksLikeEpub(const uint8_t* s, uint32_t n) {
  constexpr uint32_t kHeader = 30;
  constexpr uint32_t kName = sizeof "mimetype" - 1;
  // The length check comes first, as the fixed offsets read below need these 38 bytes.
  if (n < kHeader + kName || std::memcmp(s, "PK\x03\x04", 4) != 0) return false;
  const uint32_t method = s[8] | s[9] << 8;
  const uint32_t nameLength = s[26] | s[27] << 8;
  const uint32_t extraLength = s[28] | s[29] << 8;
  if (method != 0 || nameLength != kName || std::memcmp(s + kHeader, "mimetype", kName) != 0) return false;
  // The extra field moves the data: without one it starts at 38, and 58 bytes are needed to hold
  // the whole type.
  const uint32_t data = kHeader + kName + extraLength;
  const uint32_t length = sizeof kMimetype - 1;
  return n >= data + length && std::memcmp(s + data, kMimetype, length) == 0;
}

bool IsEpubArchive(ZipArchive& archive) {
  bool epub = false;
  if (archive.ChangeDirectory(u"/")) {
    if (std::unique_ptr<ZipMemberStream> mimetype = archive.OpenMember(u"mimetype", kReadBlock)) {
      std::vector<uint8_t> block(mimetype->BlockSize());
      // A member over 256 bytes is not read; its text stays empty and matches nothing.
      const uint32_t n = mimetype->Length() <= 256 ? mimetype->ReadBlock(block.data()) : 0;
      std::string text(reinterpret_cast<const char*>(block.data()), n);
      const char* spaces = " \t\r\n";
      const size_t first = text.find_first_not_of(spaces);
      // Surrounding white space is dropped, so a type followed by a line feed still matches.
      if (first != std::string::npos) text = text.substr(first, text.find_last_not_of(spaces) + 1 - first);
      epub = text == kMimetype;
    }
  }
  epub = epub || (archive.ChangeDirectory(u"/META-INF") && archive.OpenMember(u"container.xml", kReadBlock));
  archive.ChangeDirectory(u"/");
  return epub;
}

}  // namespace korvo
