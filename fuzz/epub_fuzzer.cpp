// EPUB books: recognition by the first bytes and by the archive, then the container, the
// package document, the contents (navigation document or NCX) and the encryption list, and
// the chapters of the spine with their style sheets, told to a sink that checks their order.
//
// An input is either a ZIP archive ("PK\3\4" first) or the members of one written out as text,
// each after a line "@@ PATH": those are stored in an archive made for the run, so that the
// fuzzer changes the XML itself rather than the packing around it.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "epub/archive_chapter_resources.h"
#include "epub/chapter_reader.h"
#include "epub/epub_document.h"
#include "epub/epub_archive.h"
#include "epub/epub_loader.h"
#include "epub/epub_package.h"
#include "document_walk.h"
#include "fuzz_target.h"
#include "memory_file.h"
#include "heap/private_heap.h"
#include "sources/buffered_stream.h"
#include "sources/stream_file.h"
#include "sources/zip_archive.h"
#include "styled_text/styled_text_sink.h"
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

// What a chapter tells the store must come in the order the store takes it.
class CheckingSink : public StyledTextSink {
 public:
  void BeginPart(PartKind, std::u16string_view) override { KORVO_CHECK(kTarget, false); }
  void EndPart() override { KORVO_CHECK(kTarget, false); }
  void BeginParagraph(const ParagraphStyle& style) override {
    KORVO_CHECK(kTarget, !paragraph_);
    KORVO_CHECK(kTarget, style.leftIndent >= 0 && style.leftIndent <= 500);
    KORVO_CHECK(kTarget, style.rightIndent >= 0 && style.rightIndent <= 500);
    KORVO_CHECK(kTarget, style.titleLevel >= 0 && style.titleLevel <= 6);
    paragraph_ = true;
  }
  void EndParagraph() override {
    KORVO_CHECK(kTarget, paragraph_ && !link_);
    paragraph_ = false;
  }
  void Text(std::u16string_view text, const TextStyle&) override { KORVO_CHECK(kTarget, paragraph_ && !text.empty()); }
  void LineBreak() override { KORVO_CHECK(kTarget, paragraph_); }
  void BeginLink(std::u16string_view target, LinkKind) override {
    KORVO_CHECK(kTarget, paragraph_ && !link_ && !target.empty());
    link_ = true;
  }
  void EndLink() override {
    KORVO_CHECK(kTarget, paragraph_ && link_);
    link_ = false;
  }
  void Anchor(std::u16string_view name) override { KORVO_CHECK(kTarget, !name.empty()); }
  void BeginNote(std::u16string_view name) override {
    KORVO_CHECK(kTarget, !paragraph_ && !note_ && !name.empty());
    note_ = true;
  }
  void EndNote() override {
    KORVO_CHECK(kTarget, !paragraph_ && note_);
    note_ = false;
  }
  void Picture(std::u16string_view name, std::u16string_view) override { KORVO_CHECK(kTarget, !name.empty()); }
  void ContentsEntry(std::u16string_view, int32_t, std::u16string_view) override { KORVO_CHECK(kTarget, false); }
  bool Closed() const { return !paragraph_ && !link_ && !note_; }

 private:
  bool paragraph_ = false;
  bool link_ = false;
  bool note_ = false;
};

// Enough chapters, and enough of each, to reach everything the reader does.
constexpr size_t kChapters = 8;
constexpr uint32_t kLargestChapter = 1u << 20;

void ReadChapters(EpubArchive& archive, const EpubPackage& package) {
  ArchiveChapterResources resources(archive);
  for (bool bookStyles : {true, false}) {
    ChapterReader reader(resources, bookStyles);
    for (size_t i = 0; i < package.spine.size() && i < kChapters; ++i) {
      const EpubManifestItem& item = package.manifest[static_cast<size_t>(package.spine[i].item)];
      std::string bytes;
      bool cut = false;
      if (!archive.Read(item.path, kLargestChapter, &bytes, &cut)) continue;
      CheckingSink sink;
      reader.Read(item.path, bytes, sink);
      KORVO_CHECK(kTarget, sink.Closed());
    }
  }
}

// The book as the reader opens it: every part walked as the page reads it (a chapter is read
// again from the archive when its paragraphs are shown), its links followed.
// The memory file holds the archive already.
void ReadDocument(fuzz::MemoryFile& input) {
  BufferedStream reader(std::make_unique<FileStream>(input.Open(), 8192));
  auto zip = std::make_unique<ZipArchive>(std::make_unique<StreamFile>(reader), kZipNamesByHost);
  if (!zip->ReadDirectory()) return;
  EpubDocument book(nullptr, &reader, std::make_unique<PrivateHeap>(0), kFormatEpub, nullptr, std::move(zip));
  std::u16string reason;
  std::vector<std::u16string> messages;
  if (!book.Load(true, &reason, &messages)) return;
  for (int32_t part = 0; part < book.PartCount(); ++part) {
    fuzz::WalkPart(book, part, kTarget, [&book](const Reference& r) {
      TextPosition at;
      if (r.target[0] == u'#') book.FindAnchor(std::u16string(r.target + 1), &at);
    });
  }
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
  if (package.protection.protectedBook) return;
  ReadChapters(archive, package);
  ReadDocument(input);
}
