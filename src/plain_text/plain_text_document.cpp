#include "plain_text/plain_text_document.h"

#include <algorithm>
#include <cstring>

#include "document/book_record.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "sources/utf16_stream.h"
#include "text/code_page.h"
#include "text/shown_text.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

constexpr uint32_t kParagraphBytes = 4096;

struct TextMode {
  uint32_t mask;
  uint32_t value;
};
constexpr TextMode kModes[] = {{0xFF, 0x0A}, {0xFFFF, 0x0A20}, {0xFF, 0x0D}, {0xFFFF, 0x0D20}};

}  // namespace

PlainTextDocument::PlainTextDocument(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap,
                                     int32_t format, int32_t encoding, BookRecord* record)
    : Document(progress, reader, std::move(heap), format, encoding, record) {
  paragraphs_.Init(sizeof(Record), this->heap.get(), false);
  const TextMode& mode = kModes[format >= 0 && format < 4 ? format : 0];
  mask_ = mode.mask;
  value_ = mode.value;
  if (this->encoding < 0) {
    uint8_t sample[1024];
    const uint32_t at = reader->Tell();
    const uint32_t n = reader->Read(sample, sizeof sample);
    reader->Seek(at);
    // A byte-order mark says more than any statistic of the bytes.
    const Utf16Stream::ByteOrder order = Utf16Stream::OrderOf(sample, n);
    if (order != Utf16Stream::kNotUtf16) {
      std::unique_ptr<ByteStream> text = std::make_unique<Utf16Stream>(*reader, order);
      text->Describe(decodedFrom_);
      decoded_ = std::make_unique<BufferedStream>(std::move(text));
      this->reader = decoded_.get();
      this->encoding = FindCodePage(65001);
      if (progress) progress->Start(decoded_->Length());
    } else {
      this->encoding = DetectCodePage(sample, n);
    }
  }
  const int32_t page = CodePageAt(this->encoding) ? this->encoding : FindCodePage(1252);
  codePage_ = CodePageAt(page);
  if (codePage_ && codePage_->id == 65001) {
    // The byte-order mark of UTF-8 is not part of the text.
    const uint32_t at = this->reader->Tell();
    uint8_t mark[3];
    const bool marked = this->reader->Read(mark, 3) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0;
    this->reader->Seek(marked ? at + 3 : at);
  }
  char16_t table[256];
  if (codePage_ && SingleByteTable(page, table)) {
    ScanSingleByte(ShownBytes(table));
  } else {
    Scan();
  }
  if (this->record) AddAutomaticContents();
  this->progress = nullptr;
  this->record = nullptr;
}

PlainTextDocument::~PlainTextDocument() = default;

std::u16string PlainTextDocument::EncodingName() {
  return decodedFrom_.empty() ? Document::EncodingName() : decodedFrom_;
}

const char16_t* PlainTextDocument::DecodeBytes(const uint8_t* bytes, uint32_t n, uint32_t* length) {
  if (!codePage_) {
    *length = 0;
    return nullptr;
  }
  if (codePage_->id == 65001) {
    // UTF-8 never gives more units than bytes: decode in one pass instead of counting first.
    if (scratch_.size() < n) scratch_.resize(n);
    *length = Utf8Decode(bytes, n, scratch_.data(), n);
    return scratch_.data();
  }
  uint32_t units = codePage_->decodedLength(*codePage_, bytes, n);
  if (scratch_.size() < units) scratch_.resize(units);
  codePage_->decode(*codePage_, bytes, n, scratch_.data(), units);
  *length = units;
  return scratch_.data();
}

namespace {

// Without soft hyphens the count is the shown characters plus one space for every
// white-to-text step after the first text, so each character is looked at on its own: a
// faster way to what the walk counts. With them (they are rare) the walk counts.
template <typename CharAt>
int32_t CountShown(uint32_t n, CharAt charAt) {
  uint32_t text = 0;
  uint32_t steps = 0;
  uint32_t soft = 0;
  uint32_t previousWhite = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = charAt(i);
    const uint32_t white = IsWhiteSpace(c);
    const uint32_t isSoft = c == kSoftHyphen;
    const uint32_t shown = 1 - white - isSoft;
    text += shown;
    steps += previousWhite & shown;
    soft |= isSoft;
    previousWhite = white;
  }
  if (!soft) {
    if (text > 0 && IsWhiteSpace(charAt(0))) --steps;  // the step out of leading white space adds nothing
    return static_cast<int32_t>(text + steps);
  }
  ShownCount count;
  ShownWalk<SoftHyphens::kHidden, ShownCount> walk(count);
  walk.Walk(n, charAt);
  return static_cast<int32_t>(count.length);
}

// Writes the characters shown into a paragraph of the length the scan counted.
struct ShownWriter {
  char16_t* at;
  char16_t* end;
  bool Full() const { return at == end; }
  void Show(char16_t c) { *at++ = c; }
  void Space() { *at++ = u' '; }
  void SoftHyphen() {}
  void WhiteSpace() {}
};

}  // namespace

int32_t PlainTextDocument::ShownLength(const char16_t* text, uint32_t n) {
  return CountShown(n, [text](uint32_t i) { return text[i]; });
}

int32_t PlainTextDocument::ShownLength(const char16_t* table, const uint8_t* bytes, uint32_t n) {
  return static_cast<int32_t>(ShownBytes(table).Count(bytes, n));
}

void PlainTextDocument::AddParagraph(const uint8_t* bytes, uint32_t n, uint32_t start) {
  if (codePage_ && codePage_->id == 65001) {
    AddRecord(start, n, static_cast<int32_t>(Utf8ShownLength(bytes, n)));
    return;
  }
  uint32_t units;
  const char16_t* text = DecodeBytes(bytes, n, &units);
  AddRecord(start, n, ShownLength(text, units));
}

// The scan of a text in a code page of one character per byte: each paragraph's bytes are
// counted where they lie in the stream's block, so none is copied or decoded. Only a line end,
// or the byte after one in the indented modes, can end a paragraph.
void PlainTextDocument::ScanSingleByte(const ShownBytes& shown) {
  const bool indented = mask_ > 0xFF;
  ShownBytes::Tally tally;
  uint32_t fill = 0;
  uint32_t window = 0;    // the last bytes of the blocks before this one
  bool stepNext = false;  // the next byte goes straight to the paragraph-end test
  uint32_t start = reader->Tell();
  while (reader->Fill()) {
    const uint8_t* data = reader->Current();
    const uint32_t n = reader->Available();
    const uint32_t base = reader->Tell();
    // The last four bytes read when data[i] is the newest.
    auto windowAt = [data, window](uint32_t i) {
      uint32_t w = window;
      for (uint32_t k = i >= 3 ? i - 3 : 0; k <= i; ++k) w = (w << 8) | data[k];
      return w;
    };
    uint32_t i = 0;
    while (i < n) {
      if (!stepNext) {
        const uint32_t j = shown.CountToLineEnd(data, i, std::min(n, i + (kParagraphBytes - fill)), &tally);
        fill += j - i;
        i = j;
        if (i == n) break;
      }
      const uint8_t b = data[i];
      // In the modes of a line per paragraph their line end ends one whatever came before.
      const bool ends = (!indented && b == value_) || EndsParagraph(windowAt(i));
      ++i;
      // The next byte may end a paragraph too: a line feed after a carriage return that ended
      // none, a space after the line end of the indented modes.
      stepNext = (indented && b == value_ >> 8) || (b == 0x0D && !ends);
      if (fill < kParagraphBytes && !ends) {
        shown.Add(b, &tally);
        ++fill;
        continue;
      }
      // The paragraph ends here; a byte that did not fit starts the next one.
      const uint32_t after = base + i;
      if (progress) progress->Progress(after);
      AddRecord(start, fill, static_cast<int32_t>(tally.Shown()));
      tally = ShownBytes::Tally();
      start = after;
      if (fill == kParagraphBytes) {
        shown.Add(b, &tally);
        fill = 1;
        --start;
      } else {
        fill = 0;
      }
    }
    window = windowAt(n - 1);
    reader->Advance(n);
  }
  if (progress) progress->Progress(reader->Tell());
  AddRecord(start, fill, static_cast<int32_t>(tally.Shown()));
  AddRecord(0, 0, 0);
}

void PlainTextDocument::Scan() {
  // Only a line feed, a carriage return or a space can end a paragraph; runs of other
  // bytes are copied whole.
  bool mayEnd[256] = {};
  mayEnd[0x0A] = mayEnd[0x0D] = true;
  mayEnd[value_ & 0xFF] = true;
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const uint64_t below = (value_ & 0xFF) == 0x20 ? 0x21 : 0x0E;
  const bool utf8 = codePage_ && codePage_->id == 65001;
  uint8_t buffer[kParagraphBytes];
  uint32_t fill = 0;
  uint32_t window = 0;
  uint32_t start = reader->Tell();
  while (reader->Fill()) {
    const uint8_t* data = reader->Current();
    const uint32_t n = reader->Available();
    const uint32_t base = reader->Tell();
    uint32_t i = 0;
    while (i < n) {
      uint32_t limit = std::min(n, i + (kParagraphBytes - fill));
      uint32_t j = i;
      // Eight bytes at a time while none of them is below the smallest byte that may end a paragraph.
      for (uint64_t x; j + 8 <= limit; j += 8) {
        std::memcpy(&x, data + j, 8);
        if ((x - kOnes * below) & ~x & kHighBits) break;
      }
      while (j < limit && !mayEnd[data[j]]) ++j;
      if (j > i) {
        std::memcpy(buffer + fill, data + i, j - i);
        fill += j - i;
        for (uint32_t k = j - i > 4 ? j - 4 : i; k < j; ++k) window = (window << 8) | data[k];
        i = j;
        if (i == n) break;
      }
      const uint8_t b = data[i++];
      window = (window << 8) | b;
      const bool ends = EndsParagraph(window);
      if (fill < kParagraphBytes) {
        if (!ends) {
          buffer[fill++] = b;
          continue;
        }
      }
      // The paragraph ends here; a byte that did not fit starts the next one.
      const bool carried = fill == kParagraphBytes;
      uint32_t keep = fill;
      if (carried && utf8 && (b & 0xC0) == 0x80) {
        // Never tear a UTF-8 character in two: cut before its lead byte instead.
        for (uint32_t back = 1; back <= 3; ++back) {
          uint8_t c = buffer[fill - back];
          if ((c & 0xC0) == 0x80) continue;
          if (c >= 0xC0) keep = fill - back;
          break;
        }
      }
      const uint32_t after = base + i;  // the position after this byte
      if (progress) progress->Progress(after);
      AddParagraph(buffer, keep, start);
      start = after;
      if (carried) {
        uint32_t moved = fill - keep;
        std::memmove(buffer, buffer + keep, moved);
        buffer[moved] = b;
        fill = moved + 1;
        start -= fill;
      } else {
        fill = 0;
      }
    }
    reader->Advance(n);
  }
  if (progress) progress->Progress(reader->Tell());
  AddParagraph(buffer, fill, start);
  AddRecord(0, 0, 0);
}

void PlainTextDocument::AddAutomaticContents() {
  // A short line standing alone between empty lines is taken for a heading.
  const int32_t count = ParagraphCount(0);
  int32_t before = 0;  // the characters of paragraph i - 1, of i and of i + 1
  int32_t here = At(1).charsBefore - At(0).charsBefore;
  for (int32_t i = 0; i < count - 1; ++i) {
    const int32_t next = At(i + 2).charsBefore - At(i + 1).charsBefore;
    if (before == 0 && next == 0 && here >= 1 && here <= 89) record->AddContentsEntry(i, 1, 0, 1);
    before = here;
    here = next;
  }
}

int32_t PlainTextDocument::ParagraphCount(int32_t) { return static_cast<int32_t>(paragraphs_.Count()) - 1; }

int32_t PlainTextDocument::ParagraphLength(int32_t, int32_t index) {
  if (index < 0 || index >= ParagraphCount(0)) return 0;
  return At(index + 1).charsBefore - At(index).charsBefore;
}

int32_t PlainTextDocument::ParagraphStart(int32_t, int32_t index) {
  if (index < 0) return 0;
  if (index >= ParagraphCount(0)) return total_;
  return At(index).charsBefore;
}

int32_t PlainTextDocument::PartLength(int32_t) { return total_; }

int32_t PlainTextDocument::FindParagraph(int32_t, int32_t charOffset) {
  const int32_t count = ParagraphCount(0);
  if (charOffset < 0 || charOffset > total_) return 0;
  if (charOffset == total_) return count;
  // The last paragraph that starts at or before the offset is the non-empty one holding it,
  // since empty paragraphs share their start with the paragraph after them.
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo + 1) / 2;
    if (At(mid).charsBefore <= charOffset) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

Paragraph PlainTextDocument::GetParagraph(int32_t, int32_t index) {
  Paragraph p;
  const int32_t n = ParagraphLength(0, index);
  if (n <= 0) return p;
  const Record& r = At(index);
  uint8_t bytes[kParagraphBytes];
  reader->Seek(r.start);
  uint32_t got = reader->Read(bytes, static_cast<uint32_t>(std::min<int32_t>(r.byteLength, kParagraphBytes)));
  uint32_t units;
  const char16_t* text = DecodeBytes(bytes, got, &units);
  p.text = SharedArray<char16_t>(static_cast<uint32_t>(n));
  p.attrs = SharedArray<uint16_t>(static_cast<uint32_t>(n));
  char16_t* out = p.text.Data();
  ShownWriter writer{out, out + n};
  WalkShown<SoftHyphens::kHidden>(text, units, writer);
  // A file changed since the scan may show fewer characters: the rest reads as spaces.
  std::fill(writer.at, writer.end, u' ');
  std::fill(p.attrs.begin(), p.attrs.end(), uint16_t(0));
  p.length = static_cast<uint32_t>(n);
  p.flags = 0;
  p.leftIndent = 0;
  p.rightIndent = 0;
  p.firstIndent = 3;
  return p;
}

}  // namespace korvo
