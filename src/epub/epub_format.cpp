#include "epub/epub_format.h"

#include <cstring>

#include "document/format_table.h"
#include "epub/epub_archive.h"
#include "epub/epub_document.h"
#include "sources/stream_file.h"
#include "sources/zip_archive.h"

namespace korvo {

namespace {

// The first bytes show an EPUB when its "mimetype" member comes first, stored, as the format
// asks; books that put it elsewhere mostly begin with a member of the container's folder or
// the mimetype deflated.
int32_t SniffEpub(const uint8_t* bytes, uint32_t n) {
  if (LooksLikeEpub(bytes, n)) return kFormatEpub;
  constexpr uint32_t kHeader = 30;
  if (n < kHeader || std::memcmp(bytes, "PK\x03\x04", 4) != 0) return kFormatAuto;
  const uint32_t nameLength = bytes[26] | bytes[27] << 8;
  if (n < kHeader + nameLength) return kFormatAuto;
  const char* name = reinterpret_cast<const char*>(bytes + kHeader);
  auto is = [&](const char* prefix, bool whole) {
    const size_t length = std::strlen(prefix);
    return (whole ? nameLength == length : nameLength >= length) && std::memcmp(name, prefix, length) == 0;
  };
  return is("mimetype", true) || is("META-INF/", false) ? kFormatEpub : kFormatAuto;
}

std::unique_ptr<Document> CreateEpub(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap,
                                     int32_t format, int32_t, BookRecord* record,
                                     std::vector<std::u16string>* messages) {
  // EPUB names its members in UTF-8 whatever system wrote the archive.
  auto zip = std::make_unique<ZipArchive>(std::make_unique<StreamFile>(*reader), kZipNamesByHost);
  if (!zip->ReadDirectory()) {
    messages->push_back(u"The EPUB book is not a ZIP archive that can be read");
    return nullptr;
  }
  auto document = std::make_unique<EpubDocument>(progress, reader, std::move(heap), format, record, std::move(zip));
  document->SetFormat(kFormatEpub);
  std::u16string reason;
  // What is wrong with a book that opens goes to its file report, not to a message at every open.
  std::vector<std::u16string> notes;
  if (document->Load(true, &reason, &notes)) {
    document->SetReportLines(std::move(notes));
    return document;
  }
  messages->insert(messages->end(), notes.begin(), notes.end());
  if (!reason.empty()) RefuseBook(messages, reason);
  return nullptr;
}

}  // namespace

void RegisterEpubFormat() { RegisterFormat({kFormatEpub, u"EPUB", &SniffEpub, &CreateEpub}); }

}  // namespace korvo
