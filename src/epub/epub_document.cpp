/*
 * Measures a book's chapters once at load and serves its paragraphs by reading chapters again on
 * demand. Load fills the base document's tables and notes in chapterStarts_ where each chapter
 * begins; GetParagraph turns a record number back into a chapter and an offset, and ChapterAt
 * supplies that chapter from a short list of recent ones or from the archive. Both passes use the
 * same ChapterReader and the same length limit, because the offsets hold only if a chapter gives
 * the same paragraphs each time.
 */
#include "epub/epub_document.h"

#include <algorithm>
#include <cstring>

#include "epub/archive_chapter_resources.h"
#include "epub/chapter_reader.h"
#include "epub/epub_loader.h"
#include "epub/styled_text_store.h"
#include "pictures/picture_decoder.h"
#include "pictures/picture_source.h"
#include "platform/utf.h"
#include "sources/zip_archive.h"

namespace korvo {

namespace {

// A chapter past this is read only to here; a picture past it is not shown.
constexpr uint32_t kLongestChapter = 64u << 20;
constexpr uint32_t kLargestPicture = 32u << 20;

// Borrows `bytes`, which has to outlive the source.
class BytesPictureSource : public PictureSource {
 public:
  explicit BytesPictureSource(const std::string& bytes) : bytes_(bytes) {}
  // Never copies past the end: with 10 bytes held and 8 taken, a request for 4 gives 2, and the
  // next gives 0.
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// The first bytes outrank the declared type, so a JPEG listed in the manifest as image/png still
// goes to the decoder as image/jpeg. The size checks keep memcmp within short data.
std::string PictureType(const std::string& declared, const std::string& bytes) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0) return "image/png";
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0) return "image/jpeg";
  return declared;
}

// The chapters kept read: a page or two columns may span the end of one and the start of the next.
constexpr size_t kChaptersKept = 3;

// The store of one chapter, read by the FictionBook document's own paragraph reading.
class ChapterStore : public FictionBookDocument {
 public:
  ChapterStore() : FictionBookDocument(nullptr, nullptr, std::make_unique<PrivateHeap>(), kFormatEpub, -1, nullptr) {}
  FictionBookTables& Tables() { return MutableTables(); }
};

}  // namespace

struct EpubDocument::Chapter {
  // Index into chapterStarts_ and chapterItems_, not into package_.spine: chapters that Load left
  // out have no number here.
  size_t spine = 0;
  ChapterStore store;
};

EpubDocument::EpubDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap,
                           int32_t format, BookRecord* record, std::unique_ptr<ZipArchive> archive)
    : FictionBookDocument(progress, reader, std::move(heap), format, -1, record), zip_(std::move(archive)) {}

// The chapter stores have to go first: names_ is declared after recent_, so it would otherwise be
// destroyed before the stores that rely on its strings.
EpubDocument::~EpubDocument() {
  pictures_.Drop();
  recent_.clear();
}

// A chapter moves to the front whether it was kept or is read now, so the one dropped from the
// back is the least recently used. The pointer holds only until later calls push that chapter out.
const EpubDocument::Chapter* EpubDocument::ChapterAt(size_t spine) {
  for (size_t i = 0; i < recent_.size(); ++i) {
    if (recent_[i]->spine != spine) continue;
    // With chapters 4, 5, 6 kept and 6 asked for, i is 2 and the order becomes 6, 4, 5.
    std::rotate(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(i),
                recent_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return recent_.front().get();
  }
  const EpubManifestItem& item = package_.manifest[chapterItems_[spine]];
  std::string bytes;
  bool cut = false;
  // `cut` needs no message here, since Load has told of it. A failed read leaves the kept chapters
  // as they were.
  if (!archive_->Read(item.path, kLongestChapter, &bytes, &cut)) return nullptr;
  auto chapter = std::make_unique<Chapter>();
  chapter->spine = spine;
  StyledTextStore store(&chapter->store.Tables(), &names_);
  store.BeginPart(PartKind::kMain, u"");
  chapters_->Read(item.path, bytes, store);
  store.EndPart();
  if (recent_.size() >= kChaptersKept) recent_.pop_back();
  recent_.insert(recent_.begin(), std::move(chapter));
  return recent_.front().get();
}

Paragraph EpubDocument::GetParagraph(int32_t part, int32_t index) {
  // The other parts and indexes out of range are left to the base document. Two starts are the
  // least that bound one chapter.
  if (part != 0 || chapterStarts_.size() < 2 || index < 0) return FictionBookDocument::GetParagraph(part, index);
  const uint32_t record = static_cast<uint32_t>(index);
  if (record >= chapterStarts_.back()) return FictionBookDocument::GetParagraph(part, index);
  // upper_bound finds the first start past the record, and the chapter is the one before it. With
  // starts 0, 40, 40, 95, record 40 gives 3 - 1 = 2, paragraph 0 of chapter 2: the empty chapter 1
  // is passed over.
  const size_t spine =
      static_cast<size_t>(std::upper_bound(chapterStarts_.begin(), chapterStarts_.end(), record) - chapterStarts_.begin()) - 1;
  try {
    const Chapter* chapter = ChapterAt(spine);
    if (!chapter) return Paragraph();
    return const_cast<ChapterStore&>(chapter->store).GetParagraph(0, static_cast<int32_t>(record - chapterStarts_[spine]));
  } catch (const FileException&) {
    return Paragraph();  // the file changed since: the paragraph shows blank
  }
}

void EpubDocument::WriteDescription(StyledTextSink& sink) const {
  const EpubMetadata& m = package_.metadata;
  const TextStyle plain;
  const TextStyle name{text_attribute::kBold, 0};
  sink.BeginPart(PartKind::kMain, u"#Description");
  sink.BeginParagraph(ParagraphStyle());
  sink.Text(u"metadata", name);
  sink.EndParagraph();
  // A field the package leaves empty gets no line, so the calls below need no test of their own.
  auto line = [&](std::u16string_view field, const std::u16string& value) {
    if (value.empty()) return;
    sink.BeginParagraph(ParagraphStyle());
    sink.Text(u"\u00A0\u00A0", plain);
    sink.Text(field, name);
    sink.Text(u": " + value, plain);
    sink.EndParagraph();
  };
  line(u"title", m.title);
  for (const EpubCreator& creator : m.creators) {
    std::u16string value = creator.name;
    if (!creator.role.empty()) value += u" (" + creator.role + u")";
    line(creator.contributor ? u"contributor" : u"creator", value);
  }
  line(u"language", m.language);
  line(u"identifier", m.identifier);
  line(u"date", m.date);
  line(u"publisher", m.publisher);
  line(u"description", m.description);
  sink.EndPart();
}

// Only protection sets `reason`; when the package cannot be loaded, the explanation is in
// `messages` alone. Both cases return before any chapter is read.
bool EpubDocument::Load(bool bookStyles, std::u16string* reason, std::vector<std::u16string>* messages) {
  archive_ = std::make_unique<EpubArchive>(*zip_);
  if (!LoadEpubPackage(*archive_, &package_, messages)) return false;
  if (package_.protection.protectedBook) {
    *reason = u"the book is protected (DRM)";
    return false;
  }
  language_ = ToUtf8(package_.metadata.language);

  FictionBookTables& tables = MutableTables();
  StyledTextStore store(&tables, &names_);
  resources_ = std::make_unique<ArchiveChapterResources>(*archive_);
  chapters_ = std::make_unique<ChapterReader>(*resources_, bookStyles);
  store.BeginPart(PartKind::kMain, u"");
  // Covers the chapters only: it is turned off before the notes and the description, which
  // GetParagraph takes from these tables.
  store.SetMeasuring(true);
  std::string bytes;
  for (const EpubSpineItem& spine : package_.spine) {
    if (spine.item < 0 || static_cast<size_t>(spine.item) >= package_.manifest.size()) continue;
    const EpubManifestItem& item = package_.manifest[static_cast<size_t>(spine.item)];
    bool cut = false;
    if (!item.present || !archive_->Read(item.path, kLongestChapter, &bytes, &cut)) {
      messages->push_back(FormatText("'%s' is not in the archive: the chapter is left out", ToUtf8(item.path).c_str()));
      continue;
    }
    if (cut)
      messages->push_back(FormatText("'%s' is longer than %u MiB: only its start is read", ToUtf8(item.path).c_str(),
                                     kLongestChapter >> 20));
    // Taken before the chapter adds its paragraphs, and only once its bytes are at hand, so that
    // both lists stay in step and a skipped chapter leaves no gap.
    chapterStarts_.push_back(tables.paragraphs.Count());
    chapterItems_.push_back(static_cast<size_t>(spine.item));
    const XmlOutcome outcome = chapters_->Read(item.path, bytes, store);
    // A chapter mended whole (HTML entities, tags left open) is read as it was meant, as a
    // FictionBook book is, without a word; one cut short says what is missing.
    if (!outcome.wellFormed && !outcome.complete)
      messages->push_back(FormatText("'%s' is damaged (%s): what could be read is kept", ToUtf8(item.path).c_str(),
                                     outcome.error.c_str()));
  }
  // Closes the list, so n chapters give n + 1 starts and the last chapter has an end.
  chapterStarts_.push_back(tables.paragraphs.Count());
  store.EndPart();
  store.SetMeasuring(false);
  store.WriteNotes();
  WriteDescription(store);
  for (const EpubContentsEntry& entry : package_.contents) {
    if (entry.path.empty()) continue;
    const std::u16string target = entry.fragment.empty() ? entry.path : entry.path + u"#" + entry.fragment;
    store.ContentsEntry(entry.title, entry.level, target);
  }
  // The record gets its contents before the pointer to it is cleared; neither pointer is held past
  // a successful load.
  store.TellContents(record);
  progress = nullptr;
  record = nullptr;
  return true;
}

bool EpubDocument::GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                              int32_t orientation, PictureInfo* out) {
  if (!name || !archive_) return false;
  // A picture cut at the limit counts as a failure rather than being decoded in part. One whose
  // path is not in the manifest has an empty declared type, which leaves its first bytes to tell
  // what it is.
  auto decode = [&](PictureBitmap* bitmap, int32_t* width, int32_t* height) {
    const std::u16string path(name);
    std::string bytes;
    bool cut = false;
    if (!archive_->Read(path, kLargestPicture, &bytes, &cut) || cut) return false;
    const int32_t item = package_.FindPath(path);
    const std::string declared = item >= 0 ? ToUtf8(package_.manifest[static_cast<size_t>(item)].mediaType) : "";
    const std::string type = PictureType(declared, bytes);
    BytesPictureSource source(bytes);
    return DecodePicture(background, type.c_str(), source, maxWidth, maxHeight, orientation, pictureOptions, bitmap,
                         width, height);
  };
  return pictures_.Get(name, maxWidth, maxHeight, orientation, decode, out);
}

}  // namespace korvo
