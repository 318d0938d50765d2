/*
 * Turns a byte stream into a concrete document by way of the table of registered formats.
 * SniffFormat yields a format id from the opening bytes, and CreateDocument passes an id to its
 * handler's create function. Each rewinds the stream first, so sniffing does not disturb the
 * build. CreateDocument never sniffs: a negative id gives null, so recognition must come before
 * it.
 */
#include "document/document.h"

#include "document/format_table.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "text/code_page.h"

namespace korvo {

Document::Document(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
                   int32_t encoding, BookRecord* record)
    : reader(reader), format(format), encoding(encoding), progress(progress), record(record), heap(std::move(heap)) {
  // A base constructor runs before the derived one's body, so Start precedes any progress reported
  // there.
  if (progress) progress->Start(reader->Length());
}

Document::~Document() = default;

std::u16string Document::EncodingName() {
  const char16_t* name = encoding < 0 ? u"Auto" : CodePageName(encoding);
  return name ? name : u"";
}

namespace {

// The language a code page was made for, where one page means one language.
const char* CodePageLanguage(int32_t index) {
  // `index` is a place in the code page table, while the switch tests the page's id. Page 1252,
  // shared by many languages, falls to the default and names none.
  const CodePage* page = index < 0 ? nullptr : CodePageAt(index);
  if (!page) return "";
  switch (page->id) {
    case 866: case 1251: case 10007: case 20866: case 28595: return "ru";
    case 21866: return "uk";
    case 1253: case 28597: return "el";
    default: return "";
  }
}

}  // namespace

std::string Document::Language() {
  std::string declared = DeclaredLanguage();
  return declared.empty() ? CodePageLanguage(encoding) : declared;
}

const char16_t* FormatName(int32_t id) {
  if (id < 0) return u"Auto";
  const FormatHandler* handler = FindFormat(id);
  return handler ? handler->name : u"Invalid format ID";
}

int32_t SniffFormat(BufferedStream& reader) {
  uint8_t bytes[2048];
  reader.Seek(0);
  const uint32_t n = reader.Read(bytes, sizeof bytes);
  for (const FormatHandler& handler : RegisteredFormats()) {
    if (!handler.sniff) continue;
    // Table order settles ties: the first handler to return a non-negative id wins. A short file
    // gives n below 2048, and bytes past n are uninitialised.
    const int32_t id = handler.sniff(bytes, n);
    if (id >= 0) return id;
  }
  return kFormatAuto;
}

std::unique_ptr<Document> CreateDocument(LoadProgress* progress, BufferedStream* reader, int32_t format,
                                         int32_t encoding, BookRecord* record, const PictureOptions& pictures,
                                         std::vector<std::u16string>* messages) {
  const FormatHandler* handler = format < 0 ? nullptr : FindFormat(format);
  if (!handler || !handler->create) return nullptr;
  reader->Seek(0);
  std::vector<std::u16string> ignored;
  // Handlers get a list even when the caller passed none; `ignored` then takes the messages and
  // dies on return.
  std::unique_ptr<Document> document = handler->create(progress, reader, std::make_unique<PrivateHeap>(), format,
                                                       encoding, record, messages ? messages : &ignored);
  if (document) document->SetPictureOptions(pictures);
  return document;
}

}  // namespace korvo
