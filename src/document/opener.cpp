#include "document/opener.h"

#include <new>

#include "document/book.h"
#include "document/format_table.h"
#include "sources/buffered_stream.h"
#include "sources/palm_doc_stream.h"
#include "sources/tcr_stream.h"
#include "sources/zip_archive.h"

namespace korvo {

namespace {

constexpr const char16_t* kLongerThanAStream = u"larger than 4 GiB";
constexpr const char16_t* kOutOfMemory = u"out of memory";

// The stream of a path that runs into a ZIP archive, or null, with the reason when there is one
// worth telling.
std::unique_ptr<ByteStream> OpenArchiveMember(const std::u16string& path, const BookOptions& options,
                                              std::u16string* reason) {
  auto file = std::make_unique<File>();
  std::u16string prefix = path;
  for (;;) {
    size_t slash = prefix.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0) return nullptr;
    prefix.erase(slash);
    if (file->Open(prefix)) break;
  }
  ZipArchive archive(std::move(file), options.zipNameCodePage);
  if (!archive.ReadDirectory()) return nullptr;
  std::u16string rest = path.substr(prefix.size());  // starts with "/"
  size_t last = rest.rfind(u'/');
  if (last != 0 && !archive.ChangeDirectory(rest.substr(0, last))) return nullptr;
  const std::u16string name = rest.substr(last + 1);
  uint64_t size = 0;
  if (archive.MemberSize(name, size) && size > kLongestStream) {
    *reason = kLongerThanAStream;
    return nullptr;
  }
  return archive.OpenMember(name, options.blockSize);
}

// The stream of a file that opened, as its first bytes show it; a packed text whose table
// does not read says so in `messages`.
std::unique_ptr<ByteStream> FileSource(std::unique_ptr<File> file, const BookOptions& options,
                                       std::vector<std::u16string>* messages) {
  const bool palmDoc = PalmDocStream::IsPalmDoc(*file);
  const bool tcr = !palmDoc && TcrStream::IsTcr(*file);
  auto plain = std::make_unique<FileStream>(std::move(file), options.blockSize);
  if (!palmDoc && !tcr) return plain;
  std::unique_ptr<PackedStream> packed;
  if (palmDoc) {
    packed = std::make_unique<PalmDocStream>(std::move(plain));
  } else {
    packed = std::make_unique<TcrStream>(std::move(plain));
  }
  if (!packed->Message().empty()) messages->push_back(packed->Message());
  return packed;
}

// An archive that is a book of its own (an EPUB) opens as that book, not as a list.
bool IsArchiveBook(File& file) {
  const FormatHandler* epub = FindFormat(kFormatEpub);
  if (!epub || !epub->sniff) return false;
  uint8_t bytes[2048];
  file.Seek(0);
  const uint32_t n = file.Read(bytes, sizeof bytes);
  file.Seek(0);
  return epub->sniff(bytes, n) == kFormatEpub;
}

bool ListMembers(const std::u16string& path, int32_t nameCodePage, std::vector<std::u16string>* members) {
  auto file = std::make_unique<File>();
  if (!file->Open(path)) return false;
  if (IsArchiveBook(*file)) return false;
  ZipArchive archive(std::move(file), nameCodePage);
  if (!archive.ReadDirectory()) return false;
  archive.MemberPaths(*members);
  return true;
}

}  // namespace

bool ListArchiveMembers(const std::u16string& path, const BookOptions& options, std::vector<std::u16string>* members,
                        std::u16string* reason) {
  if (reason) reason->clear();
  if (path == u"NUL") return false;
  try {
    return ListMembers(path, options.zipNameCodePage, members);
  } catch (const std::bad_alloc&) {
    // The archive is too big to hold, not some other kind of file: read as text it would look
    // like a book.
    members->clear();
    if (reason) *reason = kOutOfMemory;
    return true;
  } catch (...) {
    // A failed read: not an archive to list; opening it fails the same way.
    members->clear();
    return false;
  }
}

std::unique_ptr<Book> OpenBook(const std::u16string& path, const BookOptions& options, OpenReport* report) {
  OpenReport ignored;
  if (!report) report = &ignored;
  report->reason.clear();
  report->messages.clear();
  std::unique_ptr<ByteStream> source;
  try {
    if (path == u"NUL") {
      source = std::make_unique<NullStream>(options.blockSize);
    } else {
      auto file = std::make_unique<File>();
      if (file->Open(path)) {
        if (file->Length() > kLongestStream) {
          // Shown cut short, the book would look whole; it is refused instead.
          report->reason = kLongerThanAStream;
          return nullptr;
        }
        source = FileSource(std::move(file), options, &report->messages);
      } else {
        source = OpenArchiveMember(path, options, &report->reason);
      }
    }
    if (!source) return nullptr;
    auto book = std::make_unique<Book>(std::move(source), path, options);
    for (std::u16string& message : book->TakeMessages()) report->messages.push_back(std::move(message));
    if (!book->Reader() || !book->MainDocument()) {
      TakeRefusal(&report->messages, &report->reason);
      return nullptr;
    }
    TakeRefusal(&report->messages, &report->reason);  // never shown as a message of its own
    return book;
  } catch (const StreamTooLong&) {
    // Text a UTF-16 file decodes to that no stream can hold, refused as a file that long is.
    report->reason = kLongerThanAStream;
    return nullptr;
  } catch (const std::bad_alloc&) {
    report->reason = kOutOfMemory;
    return nullptr;
  } catch (...) {
    // A failed read while the book is built: the book does not open.
    return nullptr;
  }
}

std::u16string CantOpenMessage(const std::u16string& path, const std::u16string& reason) {
  std::u16string message = u"Can't open file '" + path + u"'";
  if (!reason.empty()) message += u": " + reason;
  return message;
}

}  // namespace korvo
