#include "fiction_book/fiction_book_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "document/book_record.h"
#include "fiction_book/expat_heap.h"
#include "fiction_book/expat_setup.h"
#include "fiction_book/markup_repair.h"
#include "heap/private_heap.h"
#include "fiction_book/style_cache.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "text/code_page.h"
#include "text/shown_text.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

constexpr char kRoot[] = "http://www.gribuser.ru/xml/fictionbook/2.0|FictionBook";
constexpr char kNamespace[] = "http://www.gribuser.ru/xml/fictionbook/2.0|";
constexpr char kXlinkHref[] = "http://www.w3.org/1999/xlink|href";
constexpr uint32_t kInlineLimit = 2;  // runs this short live in the run record itself
constexpr uint32_t kPooledLimit = 4;  // and up to this in the string pool; longer stay in the file
// Of the piece before, as much as text cut at a piece's end can take: an unfinished reference,
// character or line break.
constexpr uint32_t kCarried = 4096;

const char* LocalName(const char* name) {
  const char* bar = std::strchr(name, '|');
  return bar ? bar + 1 : name;
}

const char* Attribute(const char** attributes, const char* name) {
  for (; attributes[0]; attributes += 2)
    if (std::strcmp(attributes[0], name) == 0) return attributes[1];
  return nullptr;
}

// The link target. Converters misspell the XLink namespace or leave it out: any attribute
// named "href" serves when the proper one is missing.
const char* Href(const char** attributes) {
  if (const char* href = Attribute(attributes, kXlinkHref)) return href;
  for (; attributes[0]; attributes += 2)
    if (std::strcmp(LocalName(attributes[0]), "href") == 0) return attributes[1];
  return nullptr;
}

bool Skip(const char** s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(*s, prefix, n) != 0) return false;
  *s += n;
  return true;
}

// The FictionBook namespace as books write it: with "https", without "www.", with a later
// version number or a trailing slash. `uri` ends at the separator before the local name.
bool IsFictionBookNamespace(const char* uri, const char* end) {
  if (!Skip(&uri, "http://") && !Skip(&uri, "https://")) return false;
  Skip(&uri, "www.");
  if (!Skip(&uri, "gribuser.ru/xml/fictionbook/2.")) return false;
  if (uri == end || !std::isdigit(static_cast<unsigned char>(*uri))) return false;
  while (uri != end && std::isdigit(static_cast<unsigned char>(*uri))) ++uri;
  if (uri != end && *uri == '/') ++uri;
  return uri == end;
}

void ToUtf16(const char* text, size_t length, std::u16string* out) {
  out->resize(length);
  uint32_t n = Utf8Decode(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length), &(*out)[0],
                          static_cast<uint32_t>(length));
  out->resize(n);
}

// The shown text itself, for runs kept in memory; their soft hyphens stay in it, to be
// counted as the scan counts them and hidden when the paragraph is rebuilt.
struct CollapsedWriter {
  std::u16string* out;
  bool Full() const { return false; }
  void Show(char16_t c) { out->push_back(c); }
  void Space() { out->push_back(u' '); }
  void SoftHyphen() {}
  void WhiteSpace() {}
};

void Collapse(const char16_t* text, size_t length, std::u16string* out) {
  out->clear();
  CollapsedWriter writer{out};
  WalkShown<SoftHyphens::kCounted>(text, static_cast<uint32_t>(length), writer);
}

// The name of a code page as books misspell it ("cp1251", "win-1251", "koi8r"): case,
// dashes and underscores ignored, and "cp" or "win" taken for "windows".
int FindMisspeltCodePage(const std::string& declared) {
  auto squeezed = [](const std::u16string& name) {
    std::u16string out;
    for (char16_t c : name) {
      if (c == u'-' || c == u'_' || c == u' ') continue;
      out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    }
    for (const char16_t* prefix : {u"windows", u"win", u"cp"}) {
      const std::u16string p(prefix);
      if (out.compare(0, p.size(), p) == 0 && out.size() > p.size() && out[p.size()] >= u'0' && out[p.size()] <= u'9')
        return u"windows" + out.substr(p.size());
    }
    return out;
  };
  const std::u16string wanted = squeezed(FromUtf8(declared));
  if (wanted.empty()) return -1;
  for (int i = 0; const CodePage* page = CodePageAt(i); ++i) {
    for (const char16_t* name : {page->displayName, page->name, page->altName}) {
      if (name && squeezed(name) == wanted) return i;
    }
  }
  return -1;
}

bool IsXmlSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding named by the declaration at the head of an 8-bit file, or empty.
std::string DeclaredEncoding(const uint8_t* head, uint32_t n) {
  const std::string text(reinterpret_cast<const char*>(head), n);
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size() && IsXmlSpace(static_cast<uint8_t>(text[start]))) ++start;
  if (text.compare(start, 5, "<?xml") != 0) return std::string();
  const size_t end = text.find("?>", start);
  const size_t at = text.find("encoding", start);
  if (end == std::string::npos || at == std::string::npos || at > end) return std::string();
  const size_t quote = text.find_first_of("\"'", at);
  if (quote == std::string::npos || quote > end) return std::string();
  const size_t close = text.find(text[quote], quote + 1);
  if (close == std::string::npos || close > end) return std::string();
  return text.substr(quote + 1, close - quote - 1);
}

// Expat takes a declaration only at the very start of a file (after its byte-order mark),
// and books put white space before it. In the first bytes expat is given, the declaration
// goes first and that white space after it: every byte after the declaration keeps its place
// in the file, and its line.
void HoistDeclaration(uint8_t* s, uint32_t n) {
  uint32_t from = 0, width = 1;
  bool big = false;
  if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) {
    from = 3;
  } else if (n >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
    from = 2, width = 2, big = s[0] == 0xFE;
  } else if (n >= 2 && (s[0] == 0) != (s[1] == 0)) {
    width = 2, big = s[0] == 0;  // UTF-16 without its mark
  }
  auto unit = [&](uint32_t i) -> uint32_t { return width == 1 ? s[i] : big ? s[i] << 8 | s[i + 1] : s[i] | s[i + 1] << 8; };
  uint32_t start = from;
  while (start + width <= n && IsXmlSpace(unit(start))) start += width;
  if (start == from) return;
  static const char kXml[] = "<?xml";
  for (uint32_t i = 0; i < 5; ++i)
    if (start + width * (i + 1) > n || unit(start + width * i) != static_cast<uint8_t>(kXml[i])) return;
  for (uint32_t end = start; end + 2 * width <= n; end += width) {
    if (unit(end) == '?' && unit(end + width) == '>') {
      std::rotate(s + from, s + start, s + end + 2 * width);
      return;
    }
  }
}

// The length of the UTF-8 character at `s`, or 0 when it is none.
int Utf8SequenceLength(const uint8_t* s, size_t n) {
  const uint8_t b = s[0];
  const int length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
  if (static_cast<size_t>(length) > n) return 0;
  for (int i = 1; i < length; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

FeedSizes& TheFeedSizes() {
  // Expat keeps count of lines and columns over every byte of a call but the last: a second
  // pass over the text that costs about half as much as the parse. A book up to 32 MiB long
  // therefore goes to expat in one last call, and a longer one in pieces until its rest is
  // that long; the memory it takes stays below what a quarter of such a book may take. A book
  // whose tables are large goes in a shorter last piece (LastPiece).
  static FeedSizes sizes{1u << 20, 32u << 20};
  return sizes;
}

// A declaration expat would refuse or misread, for a file that can be read all the same:
// the UTF-8 byte-order mark wins over a declaration of another encoding, and misspelt names
// of UTF-8 and of code pages are understood. Well-spelt declarations are left to expat.
std::string FictionBookParser::RepairedEncodingName() {
  uint8_t head[256];
  reader_->Seek(0);
  const uint32_t n = reader_->Read(head, sizeof head);
  const std::string declared = DeclaredEncoding(head, n);
  if (declared.empty()) return std::string();
  const bool marked = n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
  if (XmlText::IsExpatEncoding(declared.c_str())) {
    return marked && XmlText::ExpatEncoding(head, n, nullptr, declared.c_str()) != XmlEncoding::kUtf8 ? "UTF-8" : "";
  }
  if (marked) return "UTF-8";
  if (FindCodePageByName(FromUtf8(declared)) >= 0) return std::string();
  std::string squeezed;
  for (char c : declared)
    if (c != '-' && c != '_') squeezed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (squeezed == "utf8") return "UTF-8";
  const CodePage* page = CodePageAt(FindMisspeltCodePage(declared));
  return page ? ToUtf8(page->name ? page->name : page->displayName) : std::string();
}

FictionBookParser::FictionBookParser(FictionBookTables* tables, XmlText* text, PrivateHeap* heap,
                                     BufferedStream* reader, LoadProgress* progress, BookRecord* record)
    : tables_(tables),
      text_(text),
      heap_(heap),
      reader_(reader),
      progress_(progress),
      record_(record),
      documentStyles_(heap),
      stylesheet_(&documentStyles_) {
  if (!TheStyleTable().Loaded()) TheStyleTable().Load();
  styles_ = std::make_unique<StyleCache>();
  linkStyle_ = &FindStyle(u"|>link");
  footnoteStyle_ = &FindStyle(u"|>footnote");
  keywordStyle_ = &FindStyle(u">keyword");
}

FictionBookParser::~FictionBookParser() {
  if (parser_) {
    ExpatHeapScope scope(heap_);
    XML_ParserFree(parser_);
  }
}

bool FictionBookParser::Parse(int32_t encoding, int32_t* encodingUsed, bool repairing) {
  *encodingUsed = -1;
  repairing_ = repairing;
  repairAsked_ = repairing;
  if (const CodePage* page = encoding >= 0 ? CodePageAt(encoding) : nullptr) {
    forcedName_ = ToUtf8(page->name ? page->name : page->displayName);
  } else if (encoding < 0) {
    forcedName_ = RepairedEncodingName();
  }
  ExpatHeapScope scope(heap_);
  if (!CreateExpat()) return false;
  if (!FeedFrom(0, std::string())) {
    if (!Resumable()) return false;
    // The parser that refused the book is kept for its message, told only if the repair fails too.
    struct Refused {
      XML_Parser parser;
      ~Refused() { XML_ParserFree(parser); }
    } refused{parser_};
    parser_ = nullptr;
    if (!Resume() || ParagraphCount() == 0) {
      TellError(refused.parser, false);
      return false;
    }
  }
  if (repairing_ && ParagraphCount() == 0) return false;  // nothing to read: the strict parse's message stands
  if (!tables_->parts.empty()) {
    tables_->parts.push_back(PartEntry{0, tables_->parts[0].firstParagraph - 1, u"#Description"});
  } else if (ParagraphCount() > 0) {
    // A book without a body still has its title, author and annotation to show.
    tables_->parts.push_back(PartEntry{0, static_cast<int32_t>(ParagraphCount()), std::u16string()});
    AppendEmpty();
  }
  // Only a book that opens enters the contents: a failed parse may be tried again.
  if (record_)
    for (const ContentsEntry& e : contents_) record_->AddContentsEntry(e.paragraph, e.count, e.part, e.level);
  *encodingUsed = mapEncoding_;
  return true;
}

bool FictionBookParser::CreateExpat() {
  parser_ = XML_ParserCreate_MM(forcedName_.empty() ? nullptr : forcedName_.c_str(), ExpatHeapScope::Suite(), "|");
  if (!parser_) return false;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  XML_SetCdataSectionHandler(parser_, OnCdataStart, OnCdataEnd);
  XML_SetCommentHandler(parser_, OnComment);
  XML_SetProcessingInstructionHandler(parser_, OnInstruction);
  XML_SetXmlDeclHandler(parser_, OnDeclaration);
  XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
  XML_SetEntityDeclHandler(parser_, OnEntity);
  XML_SetUnknownEncodingHandler(parser_, OnUnknownEncoding, this);
  LimitEntities(parser_);
  return true;
}

namespace {

// The last piece is held whole beside the tables at the end of the parse, where memory peaks:
// the two together stay within this and a quarter of the book. The tables of the whole book
// are judged from those of the part read so far: a book of many short paragraphs has large
// tables, and goes to expat in a shorter last piece.
constexpr uint64_t kPeakAllowance = 24u << 20;

uint64_t LastPiece(uint32_t lastPiece, uint64_t length, uint64_t position, uint64_t tableBytes) {
  const uint64_t tables = position > 0 ? static_cast<uint64_t>(double(tableBytes) * double(length) / double(position)) : 0;
  const uint64_t room = kPeakAllowance + length / 4;
  const uint64_t left = room > tables ? room - tables : 0;
  return left < lastPiece ? left : lastPiece;
}

}  // namespace

bool FictionBookParser::FeedFrom(uint64_t from, const std::string& prelude) {
  const uint32_t blockSize = reader_->BlockSize();
  const uint64_t length = reader_->Length();
  const FeedSizes sizes = TheFeedSizes();
  const uint32_t piece = sizes.piece <= blockSize ? blockSize : (sizes.piece + blockSize - 1) & (0u - blockSize);
  uint64_t position = from & (0ull - blockSize);  // streams are read on their block grid
  uint64_t skip = from - position;
  bool first = true;
  for (;;) {
    // The rest of the book in one piece once it is short enough, asked for with a block more
    // than it holds, so that its end shows as a short read.
    const uint64_t left = length > position ? length - position : 0;
    // The repair takes its input in pieces: what it hands on is fed to expat in one.
    const uint64_t last = LastPiece(sizes.lastPiece, length, position, tables_->Bytes());
    const uint32_t wanted = left < last && (!repairing_ || left < piece)
                                ? static_cast<uint32_t>(left / blockSize + 1) * blockSize
                                : piece;
    void* buffer = repairing_ ? nullptr : XML_GetBuffer(parser_, static_cast<int>(wanted));
    if (!repairing_ && !buffer) {
      message_ = u"XML parser: Out of memory";
      return false;
    }
    if (repairing_) raw_.resize(wanted);
    const uint32_t n = ReadPiece(position, repairing_ ? raw_.data() : static_cast<uint8_t*>(buffer), wanted);
    const void* read = repairing_ ? raw_.data() : buffer;
    if (position == 0 && from == 0) {
      HoistDeclaration(repairing_ ? raw_.data() : static_cast<uint8_t*>(buffer), n);
      // With the forced name and the declaration, they tell which encoding expat reads in.
      std::memcpy(head_, read, n < sizeof head_ ? n : sizeof head_);
      headLength_ = n < sizeof head_ ? n : sizeof head_;
      if (repairing_) {
        // The declaration, not the four bytes kept, names the encoding; a code page is no UTF-8,
        // though expat's own encodings would take it for one.
        const std::string declared = DeclaredEncoding(static_cast<const uint8_t*>(read), n < 256 ? n : 256);
        const char* name = !forcedName_.empty() ? forcedName_.c_str() : declared.empty() ? nullptr : declared.c_str();
        const XmlEncoding taken = XmlText::ExpatEncoding(head_, headLength_, name, nullptr);
        if (taken == XmlEncoding::kUtf16Le || taken == XmlEncoding::kUtf16Be) return false;
        const bool utf8 = taken == XmlEncoding::kUtf8 && (!name || XmlText::IsExpatEncoding(name));
        repair_ = std::make_unique<MarkupRepair>(utf8);
      }
    }
    position += n;
    const bool final = n < wanted;
    int fed = static_cast<int>(n);
    if (repairing_) {
      // The mended bytes are no longer the file's: text is kept in the tables, not as places in the file.
      mended_.clear();
      if (first && !prelude.empty()) {
        repair_->Feed(reinterpret_cast<const uint8_t*>(prelude.data()), static_cast<uint32_t>(prelude.size()),
                      false, &mended_);
      }
      const uint32_t skipped = skip < n ? static_cast<uint32_t>(skip) : n;
      skip = 0;
      repair_->Feed(raw_.data() + skipped, n - skipped, final, &mended_);
      fed = static_cast<int>(mended_.size());
      buffer = XML_GetBuffer(parser_, fed);
      if (!buffer) {
        message_ = u"XML parser: Out of memory";
        return false;
      }
      std::memcpy(buffer, mended_.data(), mended_.size());
    }
    fedBytes_ = static_cast<const uint8_t*>(buffer);
    fedStart_ = position - n;
    fedCount_ = n;
    const XML_Status status = XML_ParseBuffer(parser_, fed, final);
    if (failure_) std::rethrow_exception(failure_);
    if (abandoned_) return false;
    if (status != XML_STATUS_OK) outOfMemory_ = XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY;
    if (status != XML_STATUS_OK && !tooDeep_ && EndsEarly(XML_GetErrorCode(parser_), final)) {
      CloseOpenElements();
      if (ParagraphCount() > 0) return true;  // else nothing could be read: the error is told
    }
    if (status != XML_STATUS_OK) {
      FindTheRealEncoding();
      refusedMarkup_ = !tooDeep_ && !outOfMemory_;
      // Expat counts lines over all it was given to tell where it stopped: a message the
      // repair makes needless is not worth it.
      if (!Resumable()) TellError(parser_, tooDeep_);
      return false;
    }
    if (final) return true;
    FlushFedContent();
    CarryTail();  // before expat's buffer takes the next piece
    first = false;
  }
}

void FictionBookParser::TellError(XML_Parser parser, bool deep) {
  const char* error = deep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(parser));
  const int line = deep ? deepLine_ : static_cast<int>(XML_GetCurrentLineNumber(parser));
  const int column = deep ? deepColumn_ : static_cast<int>(XML_GetCurrentColumnNumber(parser));
  message_ = FormatText("XML parse error: %s at line %d, column %d", error, line, column + 1);
}

// Whether the repair can take over where the strict parse stopped, instead of reading the
// book again from its start: everything before that place was read as it stands, and the
// elements open there can be told to expat again by their own start tags.
bool FictionBookParser::Resumable() const {
  const XmlEncoding encoding = text_->Encoding();
  return refusedMarkup_ && Repairable() && gapMode_ && retryEncoding_ < 0 && !internalSubset_ &&
         !(runFlags_ & run::kCdata) && !openTags_.empty() && openTags_.size() == openStyles_.size() &&
         encoding != XmlEncoding::kUtf16Le && encoding != XmlEncoding::kUtf16Be;
}

bool FictionBookParser::Resume() {
  // A new expat is given the declaration and the start tags of the elements open, as the file
  // has them (with their namespace declarations); their events change nothing already read.
  // Then it reads, through the repair, the rest of the book from the end of the last markup
  // read, or from where the text after it was last cut.
  std::string prelude = "<?xml version=\"1.0\"";
  if (declared_) prelude += " encoding=\"" + declaredEncoding_ + "\"";
  prelude += "?>";
  for (const TagRange& tag : openTags_) {
    const uint8_t* bytes = GapBytes(tag.start, tag.start + tag.count);
    prelude.append(reinterpret_cast<const char*>(bytes), tag.count);
  }
  const uint64_t from = gapStart_;
  repairing_ = true;
  gapMode_ = false;
  refusedMarkup_ = false;
  if (!CreateExpat()) return false;
  XML_SetCharacterDataHandler(parser_, OnText);
  replayed_ = openTags_.size();
  indexBase_ = static_cast<int64_t>(from) - static_cast<int64_t>(prelude.size());
  repair_ = std::make_unique<MarkupRepair>(text_->Encoding() == XmlEncoding::kUtf8);
  return FeedFrom(from, prelude);
}

// A book cut short, or one with something after its root, is whole up to that point.
bool FictionBookParser::EndsEarly(XML_Error error, bool final) const {
  if (!rootSeen_) return false;
  if (openStyles_.empty()) return true;  // whatever the fault, it follows the root's end
  if (error == XML_ERROR_NO_MEMORY) return true;  // what was read before stays, as in a cut file
  return final && (error == XML_ERROR_UNCLOSED_TOKEN || error == XML_ERROR_NO_ELEMENTS ||
                   error == XML_ERROR_PARTIAL_CHAR || error == XML_ERROR_UNCLOSED_CDATA_SECTION);
}

// Books declared (or taken) as UTF-8 are often in a code page: where expat finds a byte that
// is no UTF-8, the code page detection looks at the text from there on.
void FictionBookParser::FindTheRealEncoding() {
  if (repairing_ || tooDeep_ || !rootSeen_ || !forcedName_.empty() || mapEncoding_ >= 0) return;
  if (text_->Encoding() != XmlEncoding::kUtf8 || XML_GetErrorCode(parser_) != XML_ERROR_INVALID_TOKEN) return;
  const XML_Index index = XML_GetCurrentByteIndex(parser_);
  if (index < 0 || static_cast<uint64_t>(index) < fedStart_ || static_cast<uint64_t>(index) >= fedStart_ + fedCount_)
    return;
  if (fedBytes_[static_cast<uint64_t>(index) - fedStart_] < 0x80) return;
  // A few bad bytes in text that is UTF-8 otherwise are mended, not taken for a code page:
  // the UTF-8 characters just before the fault count as much as those after it.
  constexpr uint32_t kSample = 16384;
  const uint32_t fault = static_cast<uint32_t>(index);
  const uint32_t before = fault < kSample ? fault : kSample;
  std::vector<uint8_t> sample(before + kSample);
  reader_->Seek(fault - before);
  sample.resize(reader_->Read(sample.data(), static_cast<uint32_t>(sample.size())));
  if (sample.size() <= before) return;
  size_t valid = 0, invalid = 0;
  for (size_t i = 0; i < sample.size();) {
    const int length = Utf8SequenceLength(sample.data() + i, sample.size() - i);
    if (length > 1) ++valid;
    if (length == 0 && i >= before) ++invalid;  // before it, only where the sample cuts a character
    i += length > 0 ? static_cast<size_t>(length) : 1;
  }
  if (valid > invalid) return;
  const int page = DetectCodePage(sample.data() + before, static_cast<uint32_t>(sample.size() - before));
  char16_t table[256];
  if (page >= 0 && SingleByteTable(page, table)) retryEncoding_ = page;
}

void FictionBookParser::CloseOpenElements() {
  if (inBinary_) {
    // A picture cut short is no picture.
    inBinary_ = false;
    BinaryRecord& binary = tables_->binaries[tables_->binaries.Count() - 1];
    binary.runCount = 0;
  }
  while (!openStyles_.empty()) End("");
}

void FictionBookParser::Abandon(std::exception_ptr failure) {
  if (!failure_) failure_ = failure;
  XML_StopParser(parser_, XML_FALSE);
}

#define KORVO_GUARDED(call)                                         \
  auto* self = static_cast<FictionBookParser*>(data);               \
  if (self->abandoned_ || self->failure_ || self->tooDeep_) return; \
  try {                                                             \
    call;                                                           \
  } catch (...) {                                                   \
    self->Abandon(std::current_exception());                        \
  }

void XMLCALL FictionBookParser::OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  KORVO_GUARDED(self->Start(name, attributes))
}
void XMLCALL FictionBookParser::OnEnd(void* data, const XML_Char* name) { KORVO_GUARDED(self->End(name)) }
void XMLCALL FictionBookParser::OnText(void* data, const XML_Char* text, int length) {
  KORVO_GUARDED(self->Text(text, length))
}
void XMLCALL FictionBookParser::OnCdataStart(void* data) {
  KORVO_GUARDED(self->FlushGap(); self->runFlags_ |= run::kCdata)
}
void XMLCALL FictionBookParser::OnCdataEnd(void* data) {
  KORVO_GUARDED(self->FlushGap(); self->runFlags_ &= ~run::kCdata)
}
void XMLCALL FictionBookParser::OnComment(void* data, const XML_Char* /*text*/) { KORVO_GUARDED(self->FlushGap()) }
void XMLCALL FictionBookParser::OnInstruction(void* data, const XML_Char* /*target*/, const XML_Char* /*text*/) {
  KORVO_GUARDED(self->FlushGap())
}
void XMLCALL FictionBookParser::OnDeclaration(void* data, const XML_Char* /*version*/, const XML_Char* encoding,
                                              int /*standalone*/) {
  KORVO_GUARDED(if (encoding) self->declaredEncoding_ = encoding; self->declared_ = encoding != nullptr)
}
void XMLCALL FictionBookParser::OnDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*system*/,
                                          const XML_Char* /*publicId*/, int internalSubset) {
  // Attributes it gives defaults to would not be there again where the repair takes over.
  KORVO_GUARDED(if (internalSubset) self->internalSubset_ = true)
}
void XMLCALL FictionBookParser::OnEntity(void* data, const XML_Char* /*name*/, int parameter, const XML_Char* value,
                                         int /*length*/, const XML_Char* /*base*/, const XML_Char* /*system*/,
                                         const XML_Char* /*publicId*/, const XML_Char* /*notation*/) {
  // The text of such an entity exists only inside expat.
  KORVO_GUARDED(if (!parameter && value) self->entitiesDeclared_ = true)
}
#undef KORVO_GUARDED

int XMLCALL FictionBookParser::OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
  auto* self = static_cast<FictionBookParser*>(data);
  try {
    char16_t table[256];
    const int index = MapSingleByteEncoding(name, info, table);
    if (index < 0) return XML_STATUS_ERROR;
    self->mapEncoding_ = index;
    self->text_->SetByteMap(table);
    return XML_STATUS_OK;
  } catch (...) {
    return XML_STATUS_ERROR;
  }
}

const ElementStyle& FictionBookParser::Style(const char* name) {
  return styles_->Find(name, openStyles_.size());
}

const char16_t* FictionBookParser::Pool(const char* utf8) {
  ToUtf16(utf8, std::strlen(utf8), &scratch_);
  return tables_->strings.Store(scratch_.data(), static_cast<uint32_t>(scratch_.size()));
}

void FictionBookParser::CheckRoot(const char* name) {
  rootSeen_ = true;
  const char* local = LocalName(name);
  const bool known = std::strcmp(name, kRoot) == 0 ||
                     (std::strcmp(local, "FictionBook") == 0 &&
                      (local == name || IsFictionBookNamespace(name, local - 1)));
  // Elements in the book's own spelling of the namespace are looked up in the proper one.
  if (known && local != name && std::strcmp(name, kRoot) != 0) namespace_.assign(name, local);
  if (!known) {
    message_ = u"Not a FictionBook2 document";
    abandoned_ = true;
    XML_StopParser(parser_, XML_FALSE);
    return;
  }
  // By now expat has read the declaration and any entities it declares, so the encoding of
  // the file is settled, and so is how its text is read.
  if (mapEncoding_ < 0) {
    text_->SetEncoding(XmlText::ExpatEncoding(head_, headLength_, forcedName_.empty() ? nullptr : forcedName_.c_str(),
                                              declared_ ? declaredEncoding_.c_str() : nullptr));
  }
  gapMode_ = !entitiesDeclared_ && !repairing_;
  if (!gapMode_) XML_SetCharacterDataHandler(parser_, OnText);
}

void FictionBookParser::StartParagraph(bool continuation) {
  runFlags_ &= ~(run::kSpaceBefore | run::kSpaceAfter);
  paragraphOpen_ = true;
  continuation_ = continuation;
  lineBroken_ = false;
  if (!continuation) loose_ = false;
  firstRun_ = tables_->runs.Count();
  firstLink_ = tables_->links.Count();
  paragraphRuns_ = 0;
  charCount_ = 0;
  trailingSpace_ = false;
  lastAttrs_ = formatting_.attrs;
  if (continuation && linkTarget_) linkStart_ = 0;
}

void FictionBookParser::EndParagraph(bool dropIfEmpty) {
  if (!paragraphOpen_) return;
  paragraphOpen_ = false;
  if (trailingSpace_) {
    // No paragraph ends in a space.
    --charCount_;
    tables_->runs.ClearSpaceAfter(spaceRun_);
    trailingSpace_ = false;
  }
  const uint32_t runCount = tables_->runs.Count() - firstRun_;
  const uint32_t linkCount = tables_->links.Count() - firstLink_;
  if (runCount == 0 || charCount_ <= 0) {
    if (!dropIfEmpty) AppendEmpty();
    return;
  }
  tables_->paragraphs.Append(ParagraphRecord::Text(
      firstRun_, runCount, partOffset_, firstLink_, linkCount,
      ParagraphRecord::PackIndents(formatting_.leftIndent, formatting_.rightIndent,
                                   lineBroken_ ? 0 : formatting_.firstIndent),
      static_cast<uint8_t>(formatting_.align & 0x07)));
  partOffset_ += static_cast<uint32_t>(charCount_);
}

void FictionBookParser::LooseText(uint32_t shownLength) {
  // Text a book puts straight into a section or a body, outside any paragraph, is shown as one,
  // up to the next element that is not part of a line of text.
  if (paragraphOpen_ || shownLength == 0 || contentDepth_ == 0 || inBinary_ || stylesheetDepth_ > 0) return;
  StartParagraph(false);
  loose_ = true;
  if (linkTarget_) linkStart_ = 0;  // the paragraph begins inside a link
}

void FictionBookParser::EndLooseParagraph(uint32_t flags) {
  if (!loose_ || (flags & ~style::kInline) == 0) return;
  EndParagraph(true);
  loose_ = false;
}

void FictionBookParser::LineBreak() {
  // A new line of the same paragraph: the paragraph goes on in a record of its own, without
  // the first line's indent. Two breaks in a row leave an empty line between.
  if (!paragraphOpen_) return;
  LinkPiece(charCount_ - (trailingSpace_ ? 1 : 0));  // a link goes on in the next line
  EndParagraph(false);
  StartParagraph(true);
  lineBroken_ = true;
}

void FictionBookParser::LinkPiece(int32_t end) {
  // The part of the open link that lies in the open paragraph, up to `end`.
  if (!linkTarget_ || !paragraphOpen_ || tables_->links.Count() - firstLink_ >= ParagraphRecord::kMaxCount) return;
  const int32_t start = linkStart_ < 0 ? 0 : linkStart_ > end ? end : linkStart_;
  tables_->links.Append(LinkRecord{start, end - start, linkTarget_});
}

void FictionBookParser::ResumeParagraph() {
  // The rest of an outer paragraph, after an inner paragraph or a binary cut it.
  if (paragraphDepth_ > 0 && !paragraphOpen_ && !inBinary_) StartParagraph(true);
}

void FictionBookParser::ReserveRuns(uint32_t count) {
  // A paragraph record counts at most 1023 runs: a longer paragraph goes on in another.
  if (paragraphOpen_ && tables_->runs.Count() - firstRun_ + count > ParagraphRecord::kMaxCount) {
    EndParagraph(false);
    StartParagraph(true);
  }
}

void FictionBookParser::StoreRun(uint32_t source, uint32_t length, uint32_t attrWord) {
  tables_->runs.Append(source, length, attrWord);
  ++paragraphRuns_;
}

void FictionBookParser::StoreShort(const char16_t* text, uint32_t length, uint32_t attrWord) {
  tables_->runs.AppendText(text, length, attrWord | (length <= kInlineLimit ? run::kInline : run::kPooled));
  ++paragraphRuns_;
}

void FictionBookParser::SettleOwedSpace() {
  // A space owed between texts of different formatting takes the formatting before it.
  if ((runFlags_ & run::kSpaceBefore) && lastAttrs_ != formatting_.attrs) {
    StoreShort(u" ", 1, lastAttrs_);
    ++charCount_;
    runFlags_ &= ~run::kSpaceBefore;
  }
}

void FictionBookParser::DescriptionLine(const ElementStyle& style, const char* name, const char** attributes) {
  const bool item = (style.flags & style::kDescItem) != 0;
  auto pending = [this] { return formatting_.attrs | runFlags_; };
  auto store = [&](const char16_t* text, uint32_t length) {
    ReserveRuns(1);
    StoreShort(text, length, pending());
    charCount_ += static_cast<int32_t>(length);
  };
  auto storeUtf8 = [&](const char* text) {
    std::u16string converted;
    ToUtf16(text, std::strlen(text), &converted);
    store(converted.data(), static_cast<uint32_t>(converted.size()));
  };
  if (item) store(u"\u00A0\u00A0", 2);
  formatting_.ApplyStyle(*keywordStyle_);
  storeUtf8(LocalName(name));
  formatting_.Pop();
  if (item && attributes[0]) {
    store(u" (", 2);
    for (const char** a = attributes; a[0]; a += 2) {
      if (a != attributes) store(u" ", 1);  // pairs are easier to read apart
      storeUtf8(LocalName(a[0]));
      store(u"=", 1);
      storeUtf8(a[1]);
    }
    store(u")", 1);
  }
  if (style.flags & style::kDescHeading) {
    EndParagraph(false);
  } else {
    store(u": ", 2);
  }
}

void FictionBookParser::Picture(const char* href) {
  if (!href || href[0] != '#') return;
  const char16_t* id = Pool(href + 1);
  if (paragraphOpen_) {
    ReserveRuns(2);
    const uint32_t index = tables_->pictureNames.Count();
    tables_->pictureNames.Append(id);
    SettleOwedSpace();
    if (runFlags_ & run::kSpaceBefore) {
      // The space is text, not part of the picture: a run of its own in the formatting around it,
      // unless the run before already ends in one.
      if (!trailingSpace_) {
        StoreShort(u" ", 1, formatting_.attrs);
        ++charCount_;
      }
      runFlags_ &= ~run::kSpaceBefore;
    }
    StoreRun(index, 1, formatting_.attrs | attr::kPicture | runFlags_ | run::kPicture);
    ++charCount_;
    trailingSpace_ = false;
    runFlags_ &= ~(run::kSpaceBefore | run::kSpaceAfter);
    lastAttrs_ = formatting_.attrs;
  } else {
    const uint32_t index = tables_->pictureNames.Count();
    tables_->pictureNames.Append(id);
    tables_->paragraphs.Append(ParagraphRecord::Picture(
        index, partOffset_,
        ParagraphRecord::PackIndents(formatting_.leftIndent, formatting_.rightIndent, formatting_.firstIndent),
        static_cast<uint8_t>(formatting_.align & 0x07)));
    partOffset_ += ParagraphRecord::kPictureLength;
  }
}

void FictionBookParser::Start(const char* name, const char** attributes) {
  if (replayed_ > 0) {
    --replayed_;  // an element open where the repair took over: it has been read already
    return;
  }
  if (!rootSeen_) {
    CheckRoot(name);
    if (abandoned_) return;
  }
  if (openStyles_.size() >= kMaxDepth) {
    // Expat keeps a record for every open element: nesting without end would take memory
    // without end.
    tooDeep_ = true;
    deepLine_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
    deepColumn_ = static_cast<int>(XML_GetCurrentColumnNumber(parser_));
    XML_StopParser(parser_, XML_FALSE);
    return;
  }
  FlushGap();
  if (!namespace_.empty() && std::strncmp(name, namespace_.data(), namespace_.size()) == 0) {
    renamed_.assign(kNamespace).append(name + namespace_.size());
    name = renamed_.c_str();
  }
  const ElementStyle& style = Style(name);
  openStyles_.push_back(&style);  // the end tag finds it here
  openTags_.push_back(TagRange{static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_)),
                               static_cast<uint32_t>(XML_GetCurrentByteCount(parser_))});
  const char* local = LocalName(name);
  if (std::strcmp(local, "title-info") == 0) ++titleInfoDepth_;
  if (titleInfoDepth_ > 0 && langFrom_ == langTo_ && std::strcmp(local, "lang") == 0) {
    langFrom_ = langTo_ = XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_) + indexBase_;
  }
  const uint32_t flags = style.flags;
  if (flags == 0) return;  // unknown elements only hold text
  EndLooseParagraph(flags);

  if (flags & style::kBody) {
    if (tables_->parts.empty()) AppendEmpty();  // it ends the description
    const char* partName = Attribute(attributes, "name");
    std::u16string converted;
    if (partName) ToUtf16(partName, std::strlen(partName), &converted);
    tables_->parts.push_back(PartEntry{static_cast<int32_t>(ParagraphCount()), 0, converted});
    partOffset_ = 0;
  }
  if (flags & style::kContent) ++contentDepth_;
  if (flags & style::kSection) ++sectionDepth_;
  if (flags & style::kEmptyBefore) AppendEmpty();
  if (flags & style::kFormatted) formatting_.ApplyStyle(style);
  if (flags & style::kStyleRef) {
    const char* styleName = Attribute(attributes, "name");
    const ElementStyle* defined = nullptr;
    if (styleName) {
      ToUtf16(styleName, std::strlen(styleName), &scratch_);
      defined = documentStyles_.Find(scratch_.c_str());
    }
    if (defined) {
      formatting_.ApplyStyle(*defined);
    } else {
      formatting_.Push();
    }
  }
  if (flags & style::kStylesheet) {
    const char* type = Attribute(attributes, "type");
    if (stylesheetDepth_ > 0 || (type && std::strcmp(type, "text/css") == 0)) {
      if (stylesheetDepth_++ == 0) stylesheet_.Reset();
    }
  }
  if (flags & style::kTitle) titleStart_ = ParagraphCount();
  if (flags & style::kAnchor) {
    if (const char* id = Attribute(attributes, "id")) {
      tables_->anchors.Find(Pool(id), true, false)->value = static_cast<int32_t>(ParagraphCount());
    }
  }
  if (flags & style::kLink) {
    const char* type = Attribute(attributes, "type");
    formatting_.ApplyStyle(type && std::strcmp(type, "note") == 0 ? *footnoteStyle_ : *linkStyle_);
    const char* href = Href(attributes);
    linkTarget_ = href ? Pool(href) : nullptr;
    if (href) linkStart_ = charCount_;
  }
  const bool paragraphElement = contentDepth_ > 0 && (flags & style::kParagraph);
  if (paragraphElement || (flags & style::kDescHeading)) {
    EndParagraph(true);  // a paragraph inside an open one ends that one first
    StartParagraph(false);
    if (paragraphElement) ++paragraphDepth_;
  }
  if (flags & (style::kDescItem | style::kDescHeading)) DescriptionLine(style, name, attributes);
  if (flags & style::kBinary) {
    const char* id = Attribute(attributes, "id");
    const char* contentType = Attribute(attributes, "content-type");
    if (id) {  // a missing type is told by the picture's own first bytes
      EndParagraph(true);
      inBinary_ = true;
      const char16_t* pooledId = Pool(id);
      tables_->binaries.Append(BinaryRecord{pooledId, Pool(contentType ? contentType : ""), 0, tables_->runs.Count()});
      tables_->binaryIndex.Find(pooledId, true, false)->value = static_cast<int32_t>(tables_->binaries.Count() - 1);
    }
  }
  if (flags & style::kPicture) Picture(Href(attributes));
  if (flags & style::kLineBreak) LineBreak();
  ResumeParagraph();
}

void FictionBookParser::End(const char* name) {
  FlushGap();
  if (progress_) progress_->Progress(static_cast<uint32_t>(XML_GetCurrentByteIndex(parser_) + indexBase_));
  const ElementStyle* open = nullptr;
  if (!openStyles_.empty()) {
    open = openStyles_.back();
    openStyles_.pop_back();
    openTags_.pop_back();
  }
  const char* local = LocalName(name);
  if (std::strcmp(local, "title-info") == 0 && titleInfoDepth_ > 0) --titleInfoDepth_;
  if (titleInfoDepth_ > 0 && langFrom_ > 0 && langFrom_ == langTo_ && std::strcmp(local, "lang") == 0) {
    langTo_ = XML_GetCurrentByteIndex(parser_) + indexBase_;
  }
  const ElementStyle& style = open ? *open : Style(name);
  const uint32_t flags = style.flags;
  if (flags == 0) return;
  EndLooseParagraph(flags);

  if (contentDepth_ > 0 && (flags & style::kParagraph) && paragraphDepth_ > 0) {
    EndParagraph(continuation_);
    --paragraphDepth_;
  }
  if (flags & style::kStyleRef) formatting_.Pop();
  if ((flags & style::kStylesheet) && stylesheetDepth_ > 0) --stylesheetDepth_;
  if (flags & style::kFormatted) formatting_.Pop();
  if (flags & style::kLink) {
    LinkPiece(charCount_);
    linkTarget_ = nullptr;
    formatting_.Pop();
  }
  if (flags & style::kSection) --sectionDepth_;
  if (flags & style::kSpaceAfter) runFlags_ |= run::kSpaceBefore;
  if ((flags & style::kTitle) && !tables_->parts.empty() && sectionDepth_ > 0 && record_) {
    const PartEntry& part = tables_->parts.back();
    contents_.push_back(ContentsEntry{static_cast<int32_t>(titleStart_) - part.firstParagraph,
                                      static_cast<int32_t>(ParagraphCount() - titleStart_),
                                      static_cast<int32_t>(tables_->parts.size() - 1), sectionDepth_});
  }
  if (flags & style::kEmptyAfter) AppendEmpty();
  if (flags & style::kContent) --contentDepth_;
  if ((flags & style::kBody) && !tables_->parts.empty()) {
    PartEntry& part = tables_->parts.back();
    part.paragraphCount = static_cast<int32_t>(ParagraphCount()) - part.firstParagraph;
    AppendEmpty();  // it ends the part and carries its length
  }
  if ((flags & style::kBinary) && inBinary_) {
    inBinary_ = false;
    BinaryRecord& binary = tables_->binaries[tables_->binaries.Count() - 1];
    binary.runCount = tables_->runs.Count() - binary.firstRun;
  }
  ResumeParagraph();
}

void FictionBookParser::FlushGap() {
  if (!gapMode_) return;
  const XML_Index index = XML_GetCurrentByteIndex(parser_);
  const int count = XML_GetCurrentByteCount(parser_);
  if (index < 0) return;
  const uint64_t at = static_cast<uint64_t>(index);
  if (at > gapStart_) ProcessGap(gapStart_, at);
  const uint64_t after = at + static_cast<uint64_t>(count > 0 ? count : 0);
  if (after > gapStart_) gapStart_ = after;
}

void FictionBookParser::FlushFedContent() {
  // Content that runs on past the block expat was given is read up to a safe cut now, so
  // that what is read later is still in the reader's two blocks.
  if (!gapMode_ || !rootSeen_ || (!paragraphOpen_ && stylesheetDepth_ == 0 && !inBinary_)) return;
  const uint64_t fedEnd = fedStart_ + fedCount_;
  if (gapStart_ >= fedEnd) return;
  const uint64_t from = gapStart_ > fedStart_ ? gapStart_ : fedStart_;
  auto at = [this](uint64_t position) { return fedBytes_[position - fedStart_]; };
  const bool cdata = (runFlags_ & run::kCdata) != 0;
  const bool wide = text_->Encoding() == XmlEncoding::kUtf16Le || text_->Encoding() == XmlEncoding::kUtf16Be;
  const uint32_t step = wide ? 2 : 1;
  const bool little = text_->Encoding() == XmlEncoding::kUtf16Le;
  auto unitAt = [&](uint64_t p) -> uint32_t {
    return !wide ? at(p) : little ? at(p) | at(p + 1) << 8 : at(p) << 8 | at(p + 1);
  };
  // The cut falls where expat itself stops for more: before markup not yet complete, before
  // an unfinished reference, character or line break, and inside CDATA before a "]" that
  // may begin its end. Pieces then come out as expat would report them.
  uint64_t cut = from;
  if (cdata) {
    cut = fedEnd;
    for (int k = 0; k < 2 && cut >= from + step && unitAt(cut - step) == ']'; ++k) cut -= step;
  } else {
    while (cut + step <= fedEnd && unitAt(cut) != '<') cut += step;
  }
  // Not inside an unfinished reference, a line break or a character.
  if (!cdata) {
    for (uint64_t back = cut; back >= from + step && cut - back < 80 * step;) {
      back -= step;
      const uint32_t unit = unitAt(back);
      if (unit == ';') break;
      if (unit == '&') {
        cut = back;
        break;
      }
    }
  }
  if (cut == fedEnd) {
    if (wide) {
      if (cut >= from + 2) {
        const uint32_t unit = unitAt(cut - 2);
        if (unit >= 0xD800 && unit < 0xDC00) cut -= 2;
      }
    } else if (text_->Encoding() == XmlEncoding::kUtf8) {
      uint64_t lead = cut;
      int trailing = 0;
      while (lead > from && trailing < 3 && (at(lead - 1) & 0xC0) == 0x80) {
        --lead;
        ++trailing;
      }
      if (lead > from) {
        const uint8_t b = at(lead - 1);
        const int wanted = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (wanted > trailing) cut = lead - 1;
      }
    }
  }
  // A carriage return may be the first half of a line break.
  if (cut >= from + step && unitAt(cut - step) == '\r') cut -= step;
  if (cut <= gapStart_) return;
  ProcessGap(gapStart_, cut);
  gapStart_ = cut;
}

uint32_t FictionBookParser::ReadPiece(uint64_t position, uint8_t* into, uint32_t count) {
  // Straight from the stream into expat's buffer, in whole blocks: the reader's own two blocks
  // would be one copy more.
  ByteStream& stream = reader_->Stream();
  const uint32_t blockSize = reader_->BlockSize();
  stream.Seek(static_cast<uint32_t>(position));
  uint32_t got = 0;
  while (got < count) {
    const uint32_t n = stream.ReadBlock(into + got);
    got += n;
    if (n < blockSize) break;
  }
  return got;
}

void FictionBookParser::CarryTail() {
  // Text that runs on into the next piece is read from its start in the one before.
  if (!gapMode_) return;
  const uint32_t n = fedCount_ < kCarried ? fedCount_ : kCarried;
  carried_.assign(fedBytes_ + fedCount_ - n, fedBytes_ + fedCount_);
  carriedStart_ = fedStart_ + fedCount_ - n;
}

const uint8_t* FictionBookParser::GapBytes(uint64_t start, uint64_t end) {
  if (start >= fedStart_ && end <= fedStart_ + fedCount_) return fedBytes_ + (start - fedStart_);
  const uint32_t n = static_cast<uint32_t>(end - start);
  if (start >= carriedStart_ && carriedStart_ + carried_.size() == fedStart_ && end <= fedStart_ + fedCount_) {
    const uint64_t split = end < fedStart_ ? end : fedStart_;
    gapBytes_.assign(carried_.begin() + static_cast<ptrdiff_t>(start - carriedStart_),
                     carried_.begin() + static_cast<ptrdiff_t>(split - carriedStart_));
    gapBytes_.insert(gapBytes_.end(), fedBytes_, fedBytes_ + (end - split));
    return gapBytes_.data();
  }
  gapBytes_.resize(n);
  reader_->Seek(static_cast<uint32_t>(start));
  const uint32_t got = reader_->Read(gapBytes_.data(), n);
  if (got < n) std::memset(gapBytes_.data() + got, ' ', n - got);
  return gapBytes_.data();
}

void FictionBookParser::BinaryRange(uint64_t start, uint64_t end) {
  if (end - start <= 256) {
    const uint8_t* bytes = GapBytes(start, end);
    bool blank = true;
    for (uint64_t i = 0; i < end - start && blank; ++i) {
      const uint8_t c = bytes[i];
      blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0;
    }
    if (blank) return;
  }
  tables_->runs.Append(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), runFlags_ & run::kCdata);
}

void FictionBookParser::ProcessGap(uint64_t start, uint64_t end) {
  if (inBinary_) BinaryRange(start, end);
  const bool outside = !paragraphOpen_ && stylesheetDepth_ == 0;
  if (outside && contentDepth_ == 0) return;  // text outside paragraphs and content is dropped
  const uint8_t* bytes = GapBytes(start, end);
  if (outside) {
    // White space between paragraphs is all that most such gaps hold.
    uint64_t i = 0;
    while (i < end - start && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t' ||
                               bytes[i] == 0))
      ++i;
    if (i == end - start) return;
  }
  ContentSplitter splitter(*text_, bytes, static_cast<uint32_t>(end - start), (runFlags_ & run::kCdata) != 0);
  ContentPiece piece;
  while (splitter.Next(&piece)) {
    if (piece.kind == ContentPiece::kReference && piece.characterCount == 0) continue;  // its text is not here
    TextPiece t;
    if (piece.kind == ContentPiece::kCharacters) {
      t.bytes = bytes + piece.offset;
      t.count = piece.count;
      t.shown = piece.measured ? piece.shown : Measure(*text_, t.bytes, t.count);
      t.inFile = true;
      t.fileOffset = static_cast<uint32_t>(start + piece.offset);
      t.fileCount = piece.count;
    } else {
      t.characters = piece.characters;
      t.characterCount = piece.characterCount;
      t.shown = MeasureShown<SoftHyphens::kCounted>(piece.characters, piece.characterCount);
    }
    LooseText(t.shown.length);
    if (paragraphOpen_) ParagraphText(t);
    if (stylesheetDepth_ > 0) {
      if (t.characters) {
        StylesheetText(t.characters, t.characterCount);
      } else {
        scratch_.resize(t.count);
        scratch_.resize(text_->DecodePlain(t.bytes, t.count, &scratch_[0], t.count));
        StylesheetText(scratch_.data(), static_cast<uint32_t>(scratch_.size()));
      }
    }
  }
}

void FictionBookParser::Text(const char* text, int length) {
  if (length <= 0) return;
  if (!paragraphOpen_ && contentDepth_ > 0)
    LooseText(MeasureUtf8(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length)).length);
  if (paragraphOpen_) {
    TextPiece t;
    t.bytes = reinterpret_cast<const uint8_t*>(text);
    t.count = static_cast<uint32_t>(length);
    t.utf8 = true;
    t.shown = MeasureUtf8(t.bytes, t.count);
    const int byteCount = XML_GetCurrentByteCount(parser_);
    t.inFile = !repairing_ && byteCount > 0 && !EventFromInternalEntity(parser_, *text_, (runFlags_ & run::kCdata) != 0, text, length);
    t.fileOffset = static_cast<uint32_t>(XML_GetCurrentByteIndex(parser_));
    t.fileCount = static_cast<uint32_t>(byteCount > 0 ? byteCount : 0);
    ParagraphText(t);
  }
  if (stylesheetDepth_ > 0) {
    ToUtf16(text, static_cast<size_t>(length), &scratch_);
    StylesheetText(scratch_.data(), static_cast<uint32_t>(scratch_.size()));
  }
  if (inBinary_) BinaryText(text, length);
}

void FictionBookParser::CollapsedText(const TextPiece& piece, std::u16string* out) {
  if (piece.characters) {
    Collapse(piece.characters, piece.characterCount, out);
    return;
  }
  if (piece.utf8) {
    ToUtf16(reinterpret_cast<const char*>(piece.bytes), piece.count, &scratch_);
  } else {
    scratch_.resize(piece.count);
    scratch_.resize(text_->DecodePlain(piece.bytes, piece.count, &scratch_[0], piece.count));
  }
  Collapse(scratch_.data(), scratch_.size(), out);
}

void FictionBookParser::ParagraphText(const TextPiece& piece) {
  const uint32_t n = piece.shown.length;
  const uint16_t attrs = formatting_.attrs;
  if (n == 0) {
    if (paragraphRuns_ > 0) {
      runFlags_ |= run::kSpaceBefore;
      lastAttrs_ = attrs;
    }
    return;
  }
  ReserveRuns(2);
  SettleOwedSpace();
  if (piece.shown.leadingWhite && paragraphRuns_ > 0) runFlags_ |= run::kSpaceBefore;
  if (piece.shown.trailingWhite) {
    runFlags_ |= run::kSpaceAfter;
    ++charCount_;
  }
  charCount_ += static_cast<int32_t>(n);
  if (runFlags_ & run::kSpaceBefore) ++charCount_;
  if (paragraphRuns_ > 0 && trailingSpace_ && (runFlags_ & run::kSpaceBefore) && lastAttrs_ == attrs) {
    // The run before already ends in a space.
    runFlags_ &= ~run::kSpaceBefore;
    --charCount_;
  }
  const uint32_t word = attrs | runFlags_;
  if (n > kPooledLimit && piece.inFile) {
    StoreRun(piece.fileOffset, piece.fileCount, word);
  } else {
    CollapsedText(piece, &collapsed_);
    StoreShort(collapsed_.data(), static_cast<uint32_t>(collapsed_.size()), word);
  }
  if (runFlags_ & run::kSpaceAfter) spaceRun_ = tables_->runs.Count() - 1;
  trailingSpace_ = (runFlags_ & run::kSpaceAfter) != 0;
  runFlags_ &= ~(run::kSpaceBefore | run::kSpaceAfter);
  lastAttrs_ = attrs;
}

void FictionBookParser::BinaryText(const char* text, int length) {
  bool blank = true;
  for (int i = 0; i < length && blank; ++i) {
    const char c = text[i];
    blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }
  if (blank) return;
  const uint32_t word = runFlags_ & run::kCdata;
  const int byteCount = XML_GetCurrentByteCount(parser_);
  if (!repairing_ && byteCount > 0 &&
      !EventFromInternalEntity(parser_, *text_, (runFlags_ & run::kCdata) != 0, text, length)) {
    tables_->runs.Append(static_cast<uint32_t>(XML_GetCurrentByteIndex(parser_)), static_cast<uint32_t>(byteCount),
                         word);
  } else {
    ToUtf16(text, static_cast<size_t>(length), &scratch_);
    tables_->runs.AppendText(scratch_.data(), static_cast<uint32_t>(scratch_.size()), word | run::kPooled);
  }
}

}  // namespace korvo
