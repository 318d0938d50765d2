/*
 * Gathers the parts of a book in a fixed order: the package document is found and read first, then
 * missing members are told of, the contents are read and the encryption list is judged. Each
 * document goes through ReadDocument for its bytes and Tell for the state of its XML, both adding
 * to one list of messages. Only a package document that cannot be found or read makes the load
 * return false; a missing or damaged document elsewhere costs just what it would have told.
 */
#include "epub/epub_loader.h"

#include <algorithm>

#include "epub/epub_archive.h"
#include "epub/epub_container.h"
#include "epub/epub_contents.h"
#include "epub/epub_protection.h"
#include "epub/package_document.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// The documents read here are small (a large book's package is a few hundred KiB); only the
// start of one past these is read.
constexpr uint32_t kLongestContainer = 1 << 20;
constexpr uint32_t kLongestDocument = 8 << 20;
// Missing members named one by one; the rest are counted.
constexpr size_t kMostMissingNamed = 10;

constexpr char16_t kContainerPath[] = u"META-INF/container.xml";
constexpr char16_t kEncryptionPath[] = u"META-INF/encryption.xml";

// A well-formed document adds no message. `complete` separates one that was mended from one that
// is read only in part.
void Tell(std::vector<std::u16string>* messages, const std::u16string& path, const XmlOutcome& outcome) {
  if (outcome.wellFormed) return;
  const std::string name = ToUtf8(path);
  messages->push_back(
      outcome.complete
          ? FormatText("'%s' is not well-formed (%s): it was mended", name.c_str(), outcome.error.c_str())
          : FormatText("'%s' is damaged (%s): what could be read is kept", name.c_str(), outcome.error.c_str()));
}

// The document's bytes, saying when it is missing or too long for the limit.
bool ReadDocument(EpubArchive& archive, const std::u16string& path, uint32_t limit, std::string* bytes,
                  std::vector<std::u16string>* messages) {
  // A document past the limit still counts as read, and its start is parsed. The message turns the
  // limit into MiB: 8 << 20 bytes shows as 8.
  bool cut = false;
  if (!archive.Read(path, limit, bytes, &cut)) {
    messages->push_back(FormatText("'%s' is not in the archive", ToUtf8(path).c_str()));
    return false;
  }
  if (cut)
    messages->push_back(
        FormatText("'%s' is longer than %u MiB: only its start is read", ToUtf8(path).c_str(), limit >> 20));
  return true;
}

bool IsPackageName(const std::u16string& path) {
  if (path.size() < 4) return false;
  // Only ASCII capitals are folded, which is enough for "CONTENT.OPF" to match.
  std::u16string end = path.substr(path.size() - 4);
  for (char16_t& c : end)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return end == u".opf";
}

// The package document where container.xml says, else the one nearest the root.
std::u16string FindPackage(EpubArchive& archive, std::vector<std::u16string>* messages) {
  // Each failure on this way adds its message and falls through to the search below; only a target
  // the archive holds is returned from here.
  if (const std::u16string* container = archive.Find(kContainerPath)) {
    std::string bytes;
    std::string written;
    if (ReadDocument(archive, *container, kLongestContainer, &bytes, messages)) {
      Tell(messages, *container, ReadContainer(bytes, &written));
      if (written.empty()) {
        messages->push_back(u"META-INF/container.xml names no package document");
      } else {
        // The empty base makes the written path start from the archive's root, not from the
        // META-INF folder that holds the container.
        const EpubTarget target = archive.Locate(std::u16string(), written);
        if (target.present) return target.path;
        messages->push_back(FormatText("The package document '%s' is not in the archive", written.c_str()));
      }
    }
  } else {
    messages->push_back(u"The archive has no META-INF/container.xml");
  }
  const std::u16string* nearest = nullptr;
  size_t nearestDepth = 0;
  for (const auto& member : archive.Members()) {
    if (!IsPackageName(member.first)) continue;
    // Depth is the number of slashes: "book.opf" at 0 beats "OEBPS/content.opf" at 1. Among equals
    // the strict comparison keeps the first that Members() gives.
    const size_t depth = static_cast<size_t>(std::count(member.first.begin(), member.first.end(), u'/'));
    if (!nearest || depth < nearestDepth) {
      nearest = &member.first;
      nearestDepth = depth;
    }
  }
  if (!nearest) return std::u16string();
  messages->push_back(FormatText("'%s' is read as the package document", ToUtf8(*nearest).c_str()));
  return *nearest;
}

// The navigation document is preferred, and the NCX is read only when the first gave no entry, so
// the two never mix in `contents`. When neither gives one, contentsSource stays kNone.
void ReadContents(EpubArchive& archive, EpubPackage* package, std::vector<std::u16string>* messages) {
  std::string bytes;
  // The index is -1 when there is no such item, so it is tested before it is used.
  if (package->navigation >= 0 && package->manifest[package->navigation].present) {
    const std::u16string& path = package->manifest[package->navigation].path;
    if (ReadDocument(archive, path, kLongestDocument, &bytes, messages)) {
      Tell(messages, path, ReadNavigationContents(bytes, path, archive, &package->contents));
      if (!package->contents.empty()) {
        package->contentsSource = EpubContentsSource::kNavigation;
        return;
      }
    }
  }
  if (package->ncx >= 0 && package->manifest[package->ncx].present) {
    const std::u16string& path = package->manifest[package->ncx].path;
    if (ReadDocument(archive, path, kLongestDocument, &bytes, messages)) {
      Tell(messages, path, ReadNcxContents(bytes, path, archive, &package->contents));
      if (!package->contents.empty()) package->contentsSource = EpubContentsSource::kNcx;
    }
  }
}

void TellMissing(const EpubPackage& package, std::vector<std::u16string>* messages) {
  size_t missing = 0;
  for (const EpubManifestItem& item : package.manifest) {
    if (item.present) continue;
    // With 13 items missing, the first 10 are named and the closing message counts 3 more.
    if (++missing <= kMostMissingNamed)
      messages->push_back(FormatText("'%s' (manifest item '%s') is not in the archive", ToUtf8(item.path).c_str(),
                                     ToUtf8(item.id).c_str()));
  }
  if (missing > kMostMissingNamed)
    messages->push_back(FormatText("%zu more manifest items are not in the archive", missing - kMostMissingNamed));
}

}  // namespace

bool LoadEpubPackage(EpubArchive& archive, EpubPackage* package, std::vector<std::u16string>* messages) {
  *package = EpubPackage();
  const std::u16string packagePath = FindPackage(archive, messages);
  if (packagePath.empty()) {
    messages->push_back(u"The archive holds no package document");
    return false;
  }
  std::string bytes;
  if (!ReadDocument(archive, packagePath, kLongestDocument, &bytes, messages)) return false;
  // Has to come before the steps below, which work from the manifest and the indexes into it.
  Tell(messages, packagePath, ReadPackageDocument(bytes, packagePath, archive, package, messages));
  TellMissing(*package, messages);
  ReadContents(archive, package, messages);

  // Without this member `protection` keeps its defaults and the book counts as not protected. The
  // judging comes after the package is read because it takes the package as well as the list.
  if (const std::u16string* encryption = archive.Find(kEncryptionPath)) {
    std::vector<EpubEncryptedMember> encrypted;
    if (ReadDocument(archive, *encryption, kLongestDocument, &bytes, messages)) {
      Tell(messages, *encryption, ReadEncryption(bytes, archive, &encrypted));
      package->protection = JudgeProtection(encrypted, *package);
    }
  }
  return true;
}

}  // namespace korvo
