/*
 * Loads a book once into tables of parts, paragraphs, runs, links, anchors and pictures, and
 * afterwards rebuilds what is asked for from them. Load fills the tables through the parser and
 * must come before the other calls. A paragraph's length is the distance between its record's
 * offset and the next one's, while its characters come from its runs, which hold them inline, in a
 * pool or as a byte range of the file. For that last kind the document seeks in the reader again
 * and decodes with text_, so both must outlast the parse. The scratch buffers bytes_, units_ and
 * pictureIds_ are shared by these calls, and each call overwrites them.
 */
#include "fiction_book/fiction_book_document.h"

#include <cctype>
#include <cstring>

#include <algorithm>

#include "fiction_book/base64_reader.h"
#include "fiction_book/fiction_book_parser.h"
#include "fiction_book/run_writer.h"
#include "fiction_book/xml_content.h"
#include "pictures/picture_decoder.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "text/shown_text.h"

namespace korvo {

FictionBookDocument::FictionBookDocument(LoadProgress* progress, BufferedStream* reader,
                                         std::unique_ptr<PrivateHeap> heap, int32_t format, int32_t encoding,
                                         BookRecord* record)
    : Document(progress, reader, std::move(heap), format, encoding, record) {
  // The parameter of the same name has been moved into the base class, so the member has to be
  // named explicitly.
  tables_.Init(this->heap.get());
}

// The body of a destructor runs before members and base are destroyed, so the pictures are dropped
// while the tables and the heap still exist.
FictionBookDocument::~FictionBookDocument() { pictures_.Drop(); }

bool FictionBookDocument::Load(int32_t encoding, std::u16string* message, bool repairing) {
  // Stays -1 unless the parser reports a code page; EncodingName then asks text_ instead.
  this->encoding = -1;
  bool loaded;
  {
    // The parser is confined to this block, so it is gone before the progress and record pointers
    // it was given are cleared.
    FictionBookParser parser(&tables_, &text_, heap.get(), reader, progress, record);
    int32_t used = -1;
    loaded = parser.Parse(encoding, &used, repairing);
    this->encoding = used;
    if (!loaded) *message = parser.Message();
    if (!loaded) retryEncoding_ = parser.RetryEncoding();
    if (!loaded) repairable_ = parser.Repairable() || parser.RootPrefixUndeclared();
    int64_t from = 0;
    int64_t to = 0;
    parser.LanguageRange(&from, &to);
    if (loaded) language_ = ReadLanguage(from, to);
  }
  // Cleared after a failed load too: both serve the parse alone.
  progress = nullptr;
  record = nullptr;
  return loaded;
}

std::string FictionBookDocument::ReadLanguage(int64_t from, int64_t to) {
  // A tag is short and ASCII in every encoding a book comes in; the zero bytes of UTF-16 are
  // passed over, and anything but letters, digits, '-' and '_' makes it no tag.
  constexpr int64_t kLongest = 64;
  // A range the parser left at 0, 0 is rejected here, and the checks against the reader's length
  // come before the casts to 32 bits.
  if (from <= 0 || to <= from || to - from > kLongest || to > static_cast<int64_t>(reader->Length())) return "";
  uint8_t bytes[kLongest];
  reader->Seek(static_cast<uint32_t>(from));
  const uint32_t n = reader->Read(bytes, static_cast<uint32_t>(to - from));
  std::string tag;
  for (uint32_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(bytes[i]);
    // In UTF-16 the bytes 65 00 6E 00 thus give "en", in either byte order.
    if (c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return "";
    tag += c;
  }
  return tag;
}

const PartEntry* FictionBookDocument::Part(int32_t part) const {
  if (part < 0 || static_cast<size_t>(part) >= tables_.parts.size()) return nullptr;
  return &tables_.parts[static_cast<size_t>(part)];
}

// An index past the table gives the last record's offset. With five records, OffsetAt(5) equals
// OffsetAt(4), so the last record has no length of its own and serves as the end of the one before
// it.
uint32_t FictionBookDocument::OffsetAt(uint32_t record) const {
  const uint32_t count = tables_.paragraphs.Count();
  if (count == 0) return 0;
  return tables_.paragraphs[record < count ? record : count - 1].offset;
}

int32_t FictionBookDocument::ParagraphCount(int32_t part) {
  const PartEntry* p = Part(part);
  return p ? p->paragraphCount : 0;
}

int32_t FictionBookDocument::ParagraphLength(int32_t part, int32_t index) {
  const PartEntry* p = Part(part);
  if (!p || index < 0 || index >= p->paragraphCount) return 0;
  const uint32_t i = static_cast<uint32_t>(p->firstParagraph + index);
  const uint32_t start = OffsetAt(i);
  const uint32_t end = OffsetAt(i + 1);
  return end > start ? static_cast<int32_t>(end - start) : 0;
}

int32_t FictionBookDocument::ParagraphStart(int32_t part, int32_t index) {
  const PartEntry* p = Part(part);
  if (!p || index < 0) return 0;
  // An index beyond the part is held at its paragraph count, which gives the part's end.
  return static_cast<int32_t>(OffsetAt(static_cast<uint32_t>(p->firstParagraph + std::min(index, p->paragraphCount))));
}

int32_t FictionBookDocument::PartLength(int32_t part) {
  const PartEntry* p = Part(part);
  return p ? static_cast<int32_t>(OffsetAt(static_cast<uint32_t>(p->firstParagraph + p->paragraphCount))) : 0;
}

// Binary search for the last paragraph that starts at or before the offset. With offsets 0, 10, 10
// and 25 for three paragraphs and their end, offset 10 moves lo past the empty paragraph 1 and
// returns 2. The part's very end returns the paragraph count, one past the last index; an offset
// outside the part returns 0.
int32_t FictionBookDocument::FindParagraph(int32_t part, int32_t charOffset) {
  const PartEntry* p = Part(part);
  if (!p || charOffset < 0) return 0;
  const int32_t total = PartLength(part);
  if (charOffset > total) return 0;
  if (charOffset == total) return p->paragraphCount;
  const uint32_t offset = static_cast<uint32_t>(charOffset);
  int64_t lo = p->firstParagraph;
  int64_t hi = static_cast<int64_t>(p->firstParagraph) + p->paragraphCount - 1;
  while (hi >= lo) {
    const int64_t mid = (lo + hi) / 2;
    if (offset < OffsetAt(static_cast<uint32_t>(mid))) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
      // Empty paragraphs share their offset with the next record and never win.
      if (offset < OffsetAt(static_cast<uint32_t>(lo))) return static_cast<int32_t>(mid - p->firstParagraph);
    }
  }
  return 0;
}

// For a run left in the file, source is a byte position and length a count of bytes. The buffer
// only grows, so it may be longer than the run, and its content lasts until the next read.
bool FictionBookDocument::ReadFileRun(const TextRun& run) {
  if (bytes_.size() < run.length) bytes_.resize(run.length);
  reader->Seek(run.source);
  return reader->Read(bytes_.data(), run.length) == run.length;  // else the file changed since
}

int32_t FictionBookDocument::DecodeFileRun(const TextRun& run) {
  // One unit for each byte is enough: four bytes of UTF-8 make at most two units, and a
  // single-byte page makes one.
  if (units_.size() < run.length) units_.resize(run.length);
  if (!ReadFileRun(run)) return -1;
  // Inside CDATA an ampersand is ordinary text, so references must not be resolved there.
  if (run.attrWord & run::kCdata) {
    return static_cast<int32_t>(text_.DecodePlain(bytes_.data(), run.length, units_.data(), run.length));
  }
  return text_.DecodeContent(bytes_.data(), run.length, units_.data(), run.length);
}

// Returns how many characters were stored, 0 for a picture and -1 for an unknown run or one that
// cannot be read. The vector only grows, so the caller must go by the returned count and not by
// its size.
int32_t FictionBookDocument::RunText(uint32_t runIndex, std::vector<char16_t>* out) {
  if (runIndex >= tables_.runs.Count()) return -1;
  const TextRun run = tables_.runs[runIndex];
  if (run.attrWord & run::kPicture) return 0;
  // An inline run packs its characters into source, the first in the low 16 bits: 0x00420041 with
  // length 2 is "AB".
  if (run.attrWord & run::kInline) {
    if (out->size() < 2) out->resize(2);
    (*out)[0] = static_cast<char16_t>(run.source);
    (*out)[1] = static_cast<char16_t>(run.source >> 16);
    return static_cast<int32_t>(run.length > 2 ? 2 : run.length);
  }
  if (run.attrWord & run::kPooled) {
    if (out->size() < run.length) out->resize(run.length);
    for (uint32_t k = 0; k < run.length; ++k) (*out)[k] = run.Unit(k);
    return static_cast<int32_t>(run.length);
  }
  const int32_t n = DecodeFileRun(run);
  if (n <= 0) return n;
  if (out->size() < static_cast<size_t>(n)) out->resize(static_cast<size_t>(n));
  std::copy(units_.begin(), units_.begin() + n, out->begin());
  return n;
}

// Fills arrays of exactly the length the offsets promise, since positions elsewhere are computed
// from the same offsets. Runs are written in order until the arrays are full or a run fails, and
// the rest is padded. An invalid index gives an empty paragraph.
Paragraph FictionBookDocument::GetParagraph(int32_t part, int32_t index) {
  const PartEntry* p = Part(part);
  if (!p || index < 0 || index >= p->paragraphCount) return Paragraph();
  const uint32_t recordIndex = static_cast<uint32_t>(p->firstParagraph + index);
  if (recordIndex >= tables_.paragraphs.Count()) return Paragraph();
  const ParagraphRecord r = tables_.paragraphs[recordIndex];
  Paragraph out;
  out.leftIndent = r.LeftIndent();
  out.rightIndent = r.RightIndent();
  out.firstIndent = r.FirstIndent();

  if (r.IsPicture()) {
    // A picture number outside the table gives an empty name, so the paragraph keeps its reference
    // and its length.
    const char16_t* id = r.picture < tables_.pictureNames.Count() ? tables_.pictureNames[r.picture] : u"";
    out.text = SharedArray<char16_t>(ParagraphRecord::kPictureLength);
    out.attrs = SharedArray<uint16_t>(ParagraphRecord::kPictureLength);
    for (uint32_t i = 0; i < ParagraphRecord::kPictureLength; ++i) {
      out.text[i] = u' ';
      out.attrs[i] = 0;
    }
    out.length = ParagraphRecord::kPictureLength;
    out.flags = static_cast<uint8_t>(r.Alignment() | para::kPicture);
    const Reference picture{0, static_cast<int32_t>(ParagraphRecord::kPictureLength), id};
    out.refs = SharedArray<Reference>(&picture, 1);
    return out;
  }

  const uint32_t start = r.offset;
  const uint32_t end = OffsetAt(recordIndex + 1);
  if (end <= start) return Paragraph();
  const uint32_t length = end - start;
  out.text = SharedArray<char16_t>(length);
  out.attrs = SharedArray<uint16_t>(length);
  out.length = length;
  out.flags = r.Alignment();

  const uint32_t runCount = tables_.runs.Count();
  // Clamping the first run before the subtraction keeps the unsigned difference from wrapping.
  // With 10 runs in the table, a record that starts at 8 and claims 5 ends at 10. The links below
  // are bounded the same way.
  const uint32_t firstRun = r.FirstRun() < runCount ? r.FirstRun() : runCount;
  const uint32_t endRun = firstRun + std::min(r.RunCount(), runCount - firstRun);
  const uint32_t linkTotal = tables_.links.Count();
  const uint32_t firstLink = r.FirstLink() < linkTotal ? r.FirstLink() : linkTotal;
  const uint32_t links = std::min(r.LinkCount(), linkTotal - firstLink);

  // The references are the links, then a picture for each picture run, reached or not; a
  // picture character's code is the index of its reference.
  pictureIds_.clear();
  RunWriter writer{out.text.Data(), out.attrs.Data(), length};
  uint32_t i = firstRun;
  for (; i < endRun && !writer.Full(); ++i) {
    const TextRun run = tables_.runs[i];
    const uint16_t a = static_cast<uint16_t>(run.attrWord & run::kAttrMask);
    // PutKept takes no attributes of its own, so the writer needs the run's before any text is
    // put.
    writer.attrWord = a;
    if (run.attrWord & run::kSpaceBefore) writer.Put(u' ', a);
    if (run.attrWord & run::kPicture) {
      pictureIds_.push_back(run.source < tables_.pictureNames.Count() ? tables_.pictureNames[run.source] : u"");
      // With 2 links, the second picture gets code 2 + 2 - 1 = 3, its place in the references
      // built below.
      writer.Put(static_cast<char16_t>(links + pictureIds_.size() - 1), a);
    } else if (run.attrWord & run::kInline) {
      writer.PutKept(static_cast<char16_t>(run.source));
      if (run.length > 1) writer.PutKept(static_cast<char16_t>(run.source >> 16));
    } else if (run.attrWord & run::kPooled) {
      for (uint32_t k = 0; k < run.length; ++k) writer.PutKept(run.Unit(k));
    } else if (run.attrWord & run::kCdata) {
      const int32_t n = DecodeFileRun(run);
      // Leaving the loop keeps i at the failed run, so the count of unreached pictures starts from
      // there.
      if (n < 0) break;
      WalkShown<SoftHyphens::kHidden>(units_.data(), static_cast<uint32_t>(n), writer);
    } else {
      if (!ReadFileRun(run)) break;
      // The walk works on a copy of the writer. If decoding fails the copy is dropped, the
      // original's count stands, and the padding covers whatever was already stored.
      ShownRunWriter walk{writer};
      // A run that does not decode writes nothing, as if it had been decoded whole first.
      if (text_.DecodeContentTo(bytes_.data(), run.length, walk) < 0) break;
      writer = walk.writer;
    }
    if (run.attrWord & run::kSpaceAfter) writer.Put(u' ', a);
  }
  // Unwritten characters (soft hyphens counted by the parse, unreadable runs) are spaces.
  for (uint32_t k = writer.written; k < length; ++k) {
    out.text[k] = u' ';
    out.attrs[k] = 0;
  }
  // Picture runs not reached still name a picture, an empty one.
  uint32_t unreached = 0;
  // These still need places in the reference array: 2 links, 1 picture written and 1 unreached
  // make 4 references, the last with an empty name.
  for (; i < endRun; ++i) unreached += (tables_.runs[i].attrWord & run::kPicture) != 0;
  const uint32_t refs = links + static_cast<uint32_t>(pictureIds_.size()) + unreached;
  if (refs > 0) {
    out.refs = SharedArray<Reference>(refs);
    for (uint32_t k = 0; k < links; ++k) {
      const LinkRecord& link = tables_.links[firstLink + k];
      // A link that reached into the trailing space of its paragraph stops at the end.
      const int32_t linkStart = std::min<int32_t>(std::max(link.start, 0), static_cast<int32_t>(length));
      // The start is limited first, so the room left cannot be negative: in a paragraph of 10, a
      // link at 8 with length 5 is cut to 2.
      const int32_t linkLength = std::min<int32_t>(std::max(link.length, 0), static_cast<int32_t>(length) - linkStart);
      out.refs[k] = Reference{linkStart, linkLength, link.target};
    }
    for (uint32_t k = links; k < refs; ++k) {
      out.refs[k] = Reference{0, 0, k - links < pictureIds_.size() ? pictureIds_[k - links] : u""};
    }
  }
  return out;
}

std::u16string FictionBookDocument::EncodingName() {
  // A code page index is named by the base class; the encodings below have no such index and are
  // told apart by text_.
  if (encoding >= 0) return Document::EncodingName();
  switch (text_.Encoding()) {
    case XmlEncoding::kUtf8:
      return u"UTF-8";
    case XmlEncoding::kUtf16Le:
      return u"UTF-16 LE";
    case XmlEncoding::kUtf16Be:
      return u"UTF-16 BE";
    case XmlEncoding::kLatin1:
      return u"ISO 8859-1 Latin I";
    case XmlEncoding::kAscii:
      return u"US-ASCII";
    default:
      return Document::EncodingName();
  }
}

std::u16string FictionBookDocument::PartName(int32_t part) {
  const PartEntry* p = Part(part);
  if (!p) return std::u16string();
  // Only the first part gets a substitute name; other unnamed parts return an empty string.
  if (part == 0 && p->name.empty()) return u"Main";
  return p->name;
}

// The anchor table holds record numbers for the whole book, so the part containing the record is
// searched for: record 12 in a part starting at 10 is paragraph 2. The position is left untouched
// when nothing is found.
bool FictionBookDocument::FindAnchor(const std::u16string& name, TextPosition* position) {
  int32_t record = 0;
  if (!tables_.anchors.Lookup(name.c_str(), &record)) return false;
  for (size_t i = 0; i < tables_.parts.size(); ++i) {
    const PartEntry& p = tables_.parts[i];
    if (p.firstParagraph <= record && record < p.firstParagraph + p.paragraphCount) {
      *position = TextPosition(record - p.firstParagraph, 0, static_cast<int32_t>(i));
      return true;
    }
  }
  return false;
}

bool FictionBookDocument::GetPicture(const char16_t* name, uint32_t background, int32_t maxWidth, int32_t maxHeight,
                                     int32_t orientation, PictureInfo* out) {
  if (!name) return false;
  // Decoding is handed to pictures_ as a callback. It captures the arguments by reference, so it
  // may run only during the Get call below.
  auto decode = [&](PictureBitmap* bitmap, int32_t* width, int32_t* height) {
    int32_t index = 0;
    // The negative test has to precede the cast, which would make a negative index a huge one.
    if (!tables_.binaryIndex.Lookup(name, &index) || index < 0 ||
        static_cast<uint32_t>(index) >= tables_.binaries.Count()) {
      return false;
    }
    const BinaryRecord& binary = tables_.binaries[static_cast<uint32_t>(index)];
    Base64Reader source(this, binary.firstRun, binary.firstRun + binary.runCount);
    std::string mimeType = binary.contentType ? ToUtf8(binary.contentType) : std::string();
    if (mimeType == "image/jpg") mimeType = "image/jpeg";  // a common misspelling in real books
    if (mimeType != "image/jpeg" && mimeType != "image/png") {
      // Converters leave the type out or name another: the picture's first bytes tell.
      Base64Reader head(this, binary.firstRun, binary.firstRun + binary.runCount);
      uint8_t signature[8] = {};
      const uint32_t n = head.Read(signature, sizeof signature);
      // PNG needs all eight bytes and JPEG only the first three. If neither matches, the declared
      // type, possibly empty, goes to the decoder as it is.
      if (n == 8 && std::memcmp(signature, "\x89PNG\r\n\x1A\n", 8) == 0) mimeType = "image/png";
      if (n >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) mimeType = "image/jpeg";
    }
    return DecodePicture(background, mimeType.c_str(), source, maxWidth, maxHeight, orientation, pictureOptions,
                         bitmap, width, height);
  };
  return pictures_.Get(name, maxWidth, maxHeight, orientation, decode, out);
}

}  // namespace korvo
