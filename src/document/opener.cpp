#include "document/opener.h"

#include "document/book.h"
#include "sources/buffered_stream.h"
#include "sources/palm_doc_stream.h"
#include "sources/tcr_stream.h"
#include "sources/zip_archive.h"

namespace korvo {

namespace {

// The stream of a path that runs into a ZIP archive, or null.
std::unique_ptr<ByteStream> OpenArchiveMember(const std::u16string& path, const BookOptions& options) {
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
  return archive.OpenMember(rest.substr(last + 1), options.blockSize);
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

struct Folder {
  std::vector<std::pair<std::u16string, bool>> entries;  // name, is a folder
  size_t next = 0;
  size_t prefixLength = 0;  // of the path of the folder above
};

Folder ListCurrentFolder(ZipArchive& archive, size_t prefixLength) {
  Folder folder;
  folder.prefixLength = prefixLength;
  archive.StartListing();
  std::u16string name;
  bool isDirectory = false;
  uint64_t size = 0;
  while (archive.NextEntry(name, isDirectory, size)) folder.entries.emplace_back(name, isDirectory);
  return folder;
}

bool ListMembers(const std::u16string& path, int32_t nameCodePage, std::vector<std::u16string>* members) {
  auto file = std::make_unique<File>();
  if (!file->Open(path)) return false;
  ZipArchive archive(std::move(file), nameCodePage);
  if (!archive.ReadDirectory()) return false;
  // Walked without recursion: an archive may nest its folders as deep as its names allow.
  std::u16string prefix;
  std::vector<Folder> folders;
  folders.push_back(ListCurrentFolder(archive, 0));
  while (!folders.empty()) {
    Folder& folder = folders.back();
    if (folder.next == folder.entries.size()) {
      prefix.resize(folder.prefixLength);
      folders.pop_back();
      if (!folders.empty()) archive.ChangeDirectory(u"..");
      continue;
    }
    const auto& [name, isFolder] = folder.entries[folder.next++];
    if (!isFolder) {
      members->push_back(prefix + name);
      continue;
    }
    if (!archive.ChangeDirectory(name)) continue;
    const size_t above = prefix.size();
    prefix += name + u"/";
    folders.push_back(ListCurrentFolder(archive, above));
  }
  return true;
}

}  // namespace

bool ListArchiveMembers(const std::u16string& path, const BookOptions& options, std::vector<std::u16string>* members) {
  if (path == u"NUL") return false;
  try {
    return ListMembers(path, options.zipNameCodePage, members);
  } catch (...) {
    // A failed read or exhausted memory: not an archive to list; opening it fails the same way.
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
          report->reason = u"larger than 4 GiB";
          return nullptr;
        }
        source = FileSource(std::move(file), options, &report->messages);
      } else {
        source = OpenArchiveMember(path, options);
      }
    }
    if (!source) return nullptr;
    auto book = std::make_unique<Book>(std::move(source), path, options);
    for (std::u16string& message : book->TakeMessages()) report->messages.push_back(std::move(message));
    if (!book->Reader() || !book->MainDocument()) return nullptr;
    return book;
  } catch (const StreamTooLong&) {
    // Text a UTF-16 file decodes to that no stream can hold, refused as a file that long is.
    report->reason = u"larger than 4 GiB";
    return nullptr;
  } catch (...) {
    // A failed read or exhausted memory while the book is built: the book does not open.
    return nullptr;
  }
}

std::u16string CantOpenMessage(const std::u16string& path, const std::u16string& reason) {
  std::u16string message = u"Can't open file '" + path + u"'";
  if (!reason.empty()) message += u": " + reason;
  return message;
}

}  // namespace korvo
