// EPUB books: recognition by the first bytes and by the archive, then the container, the
// package document, the contents (navigation document or NCX) and the encryption list.
//
// An input is either a ZIP archive ("PK\3\4" first) or the members of one written out as text,
// each after a line "@@ PATH": those are stored in an archive made for the run, so that the
// fuzzer changes the XML itself rather than the packing around it.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "epub/epub_archive.h"
#include "epub/epub_loader.h"
#include "epub/epub_package.h"
#include "fuzz_target.h"
#include "memory_file.h"
#include "sources/zip_archive.h"
#include "support/zip_writer.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "epub";
constexpr char kMarker[] = "@@ ";

std::string ArchiveOf(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.compare(0, 4, "PK\x03\x04") == 0) return text;
  testing::ZipWriter zip;
  std::set<std::string> names;
  const std::string separator = std::string("\n") + kMarker;
  for (size_t at = text.compare(0, 3, kMarker) == 0 ? 0 : text.find(separator); at != std::string::npos;) {
    at += text[at] == '\n' ? separator.size() : std::strlen(kMarker);
    const size_t lineEnd = text.find('\n', at);
    const std::string name = text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
    const size_t next = lineEnd == std::string::npos ? std::string::npos : text.find(separator, lineEnd);
    std::string bytes;
    if (lineEnd != std::string::npos)
      bytes = text.substr(lineEnd + 1, next == std::string::npos ? next : next - lineEnd - 1);
    // An archive refuses two members of one name, and a nameless one.
    if (!name.empty() && names.insert(name).second) {
      testing::ZipMemberOptions stored;
      stored.method = 0;
      zip.Add(name, bytes, stored);
    }
    at = next;
  }
  return zip.Finish();
}

void Check(const EpubPackage& p) {
  const int32_t items = static_cast<int32_t>(p.manifest.size());
  std::set<int32_t> seen;
  bool aside = false;
  for (const EpubSpineItem& s : p.spine) {
    KORVO_CHECK(kTarget, s.item >= 0 && s.item < items);
    KORVO_CHECK(kTarget, seen.insert(s.item).second);
    // Items out of the main flow come after all of it.
    KORVO_CHECK(kTarget, !(aside && s.linear));
    aside = aside || !s.linear;
  }
  for (int32_t index : {p.cover, p.ncx, p.navigation}) KORVO_CHECK(kTarget, index >= -1 && index < items);
  for (const EpubManifestItem& m : p.manifest) KORVO_CHECK(kTarget, !m.path.empty());
  for (const EpubContentsEntry& e : p.contents) {
    KORVO_CHECK(kTarget, e.level >= 1);
    KORVO_CHECK(kTarget, !e.title.empty() || !e.path.empty());
  }
  KORVO_CHECK(kTarget, (p.contentsSource == EpubContentsSource::kNone) == p.contents.empty());
  KORVO_CHECK(kTarget, p.protection.protectedBook == (p.protection.encryptedDocuments > 0));
}

}  // namespace

KORVO_FUZZ_TARGET(epub) {
  const std::string bytes = ArchiveOf(data, size);
  LooksLikeEpub(reinterpret_cast<const uint8_t*>(bytes.data()),
                static_cast<uint32_t>(std::min<size_t>(bytes.size(), 2048)));
  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ZipArchive zip(input.Open(), kZipNamesByHost);
  if (!zip.ReadDirectory()) return;
  IsEpubArchive(zip);
  EpubArchive archive(zip);
  EpubPackage package;
  std::vector<std::u16string> messages;
  const bool loaded = LoadEpubPackage(archive, &package, &messages);
  KORVO_CHECK(kTarget, loaded || package.manifest.empty());
  Check(package);
}
