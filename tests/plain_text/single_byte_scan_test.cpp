// The scan of single-byte texts counts many bytes at a time, straight from the stream's blocks:
// on any text, in every mode and code page, it must give what a scan byte by byte gives, with
// each paragraph decoded and walked.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/book_record.h"
#include "document/document.h"
#include "platform/file.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/load_progress.h"
#include "support/temp_dir.h"
#include "text/code_page.h"
#include "text/shown_text.h"

namespace korvo {
namespace {

using testing::TempDir;

// What a document must report for one text. texts and lengths run in step, one entry a paragraph;
// progress holds byte positions in the file, and headings holds paragraph indexes.
struct Reference {
  std::vector<std::u16string> texts;
  std::vector<int32_t> lengths;
  std::vector<uint32_t> progress;
  std::vector<int32_t> headings;
};

// Receives the walk of one decoded paragraph. Full stays false so the walk is not stopped early,
// and soft hyphens and WhiteSpace calls add nothing, so the size of text counts shown characters
// and can be less than the paragraph's bytes.
struct Writer {
  std::u16string text;
  bool Full() const { return false; }
  void Show(char16_t c) { text += c; }
  void Space() { text += u' '; }
  void SoftHyphen() {}
  void WhiteSpace() {}
};

// The paragraphs as a scan byte by byte finds them, each decoded by the code page and walked.
Reference ReferenceScan(const std::string& bytes, int32_t format, int32_t page) {
  // The mode picks the line end: 0 ends at LF, 1 at LF then a space, 2 at CR, 3 at CR then a
  // space. The mask keeps one or two of the latest bytes for the comparison.
  static const uint32_t kMask[] = {0xFF, 0xFFFF, 0xFF, 0xFFFF};
  static const uint32_t kValue[] = {0x0A, 0x0A20, 0x0D, 0x0D20};
  Reference r;
  std::string paragraph;
  // Closes the paragraph gathered so far. The position is the count of bytes read, so it includes
  // the line end and, after a cut, the byte carried on.
  auto add = [&](uint32_t position) {
    r.progress.push_back(position);
    std::u16string decoded(paragraph.size() + 1, u'\0');
    decoded.resize(DecodedLength(page, reinterpret_cast<const uint8_t*>(paragraph.data()),
                                 static_cast<uint32_t>(paragraph.size())));
    Decode(page, reinterpret_cast<const uint8_t*>(paragraph.data()), static_cast<uint32_t>(paragraph.size()),
           decoded.data(), static_cast<uint32_t>(decoded.size()));
    Writer writer;
    WalkShown<SoftHyphens::kHidden>(decoded.data(), static_cast<uint32_t>(decoded.size()), writer);
    r.texts.push_back(writer.text);
    r.lengths.push_back(static_cast<int32_t>(writer.text.size()));
    paragraph.clear();
  };
  // The last four bytes, newest lowest: after CR LF CR LF it is 0x0D0A0D0A. It is not cleared when
  // a paragraph ends, so three LFs in mode 1 end a paragraph at the second and again at the third.
  uint32_t window = 0;
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    window = (window << 8) | b;
    const bool ends = (window & 0xFFFF) == 0x0A0A || (window & 0xFFFF) == 0x0D0D || window == 0x0D0A0D0A ||
                      (window & kMask[format]) == kValue[format];
    // Only the byte that completes an end is left out. In mode 1 the LF of an LF and space pair is
    // already in the paragraph when the space closes it, and goes through the decoding with the
    // rest.
    if (paragraph.size() < 4096 && !ends) {
      paragraph += static_cast<char>(b);
    } else {
      // A full paragraph of 4096 bytes is closed by whatever byte comes next, and that byte opens
      // the new one. This holds for a line end too: in mode 0 an LF arriving then is carried as
      // text and does not close a second paragraph.
      const bool carried = paragraph.size() == 4096;
      add(i + 1);
      if (carried) paragraph += static_cast<char>(b);
    }
  }
  // The rest is closed even when empty, so an empty text has one paragraph at position 0, and a
  // text ending in a line end has an empty last one.
  add(static_cast<uint32_t>(bytes.size()));
  const size_t count = r.lengths.size();
  // A heading has 1 to 89 shown characters, nothing shown before it (or it comes first) and an
  // empty paragraph after it. Lengths 5, 0, 12, 0 give headings 0 and 2. The last paragraph has no
  // follower, so the loop stops short of it.
  for (size_t i = 0; i + 1 < count; ++i) {
    const int32_t n = r.lengths[i];
    if ((i == 0 || r.lengths[i - 1] == 0) && r.lengths[i + 1] == 0 && n >= 1 && n <= 89)
      r.headings.push_back(static_cast<int32_t>(i));
  }
  return r;
}

// Stands in for both the book's record and the progress display, keeping just the heading
// paragraphs and the reported positions in the order they arrive.
class Recorder : public BookRecord, public LoadProgress {
 public:
  int32_t Format() const override { return -1; }
  int32_t Encoding() const override { return -1; }
  void SetFormatAndEncoding(int32_t, int32_t) override {}
  void LoadBookmarks() override {}
  void AddContentsEntry(int32_t paragraph, int32_t, int32_t, int32_t) override { headings.push_back(paragraph); }
  void NormaliseContentsLevels() override {}
  TextPosition Position() const override { return TextPosition(); }
  bool SavePosition(const TextPosition&) override { return true; }
  void Start(uint32_t) override {}
  void Progress(uint32_t position) override { progress.push_back(position); }
  std::vector<int32_t> headings;
  std::vector<uint32_t> progress;
};

// Words of any bytes, runs of the code page's white space and soft hyphens, line ends of every
// kind, and now and then a run longer than a paragraph may be, so that it is cut.
std::string RandomText(std::mt19937& random, const std::string& white, const std::string& soft) {
  static const char* const kEnds[] = {"\n", "\r", "\r\n", "\n ", "\r ", "\n\n", "\r\r", "\r\n\r\n", "\n\n ", " \n"};
  // About one text in five aims at 6000 to 14999 bytes, the others at 0 to 399, so empty texts
  // occur as well. The last piece may run past the aim.
  const size_t size = random() % 5 == 0 ? 6000 + random() % 9000 : random() % 400;
  std::string out;
  while (out.size() < size) {
    const uint32_t pick = random() % 100;
    if (pick < 2) {
      // Up to the cut and a little past it, ending on any byte.
      const size_t run = 4090 + random() % 12;
      // With 4090 to 4101 bytes in the run, a paragraph that starts with it meets its line end
      // just before, at or just after the 4096-byte limit.
      for (size_t k = 0; k < run; ++k) out += static_cast<char>(random() % 3 ? 'a' + random() % 26 : ' ');
      out += kEnds[random() % (sizeof kEnds / sizeof kEnds[0])];
    } else if (pick < 14) {
      out += kEnds[random() % (sizeof kEnds / sizeof kEnds[0])];
    } else if (pick < 34) {
      // white must hold at least one byte for the remainder to be defined. soft may be empty:
      // picks 34 to 39 then make words instead.
      for (uint32_t n = 1 + random() % 3; n > 0; --n) out += white[random() % white.size()];
    } else if (pick < 40 && !soft.empty()) {
      out += soft[random() % soft.size()];
    } else {
      for (uint32_t n = 1 + random() % 40; n > 0; --n) {
        const uint32_t kind = random() % 8;
        out += static_cast<char>(kind == 0 ? random() % 256 : kind < 3 ? 0xC0 + random() % 64 : 'a' + random() % 26);
      }
    }
  }
  return out;
}

TEST(PlainTextScan, SingleByteTextsScanAsByteByByte) {
  std::vector<int32_t> pages;
  for (int32_t page = 0; page < CodePageCount(); ++page) {
    char16_t table[256];
    if (SingleByteTable(page, table)) pages.push_back(page);
  }
  // Without this a build that lost its tables would pass by testing nothing.
  ASSERT_GE(pages.size(), 5u);
  // The fixed seed makes a failing round come out the same on the next run.
  std::mt19937 random(1404);
  TempDir dir;
  for (const int32_t page : pages) {
    char16_t table[256];
    SingleByteTable(page, table);
    // Collected from the page's own table, because the bytes that mean white space or a soft
    // hyphen differ between pages.
    std::string white;
    std::string soft;
    for (int b = 0; b < 256; ++b) {
      if (IsWhiteSpace(table[b])) white += static_cast<char>(b);
      if (table[b] == kSoftHyphen) soft += static_cast<char>(b);
    }
    for (int round = 0; round < 24; ++round) {
      const std::string bytes = RandomText(random, white, soft);
      const std::string path = dir.WriteFile("book.txt", bytes);
      for (int32_t format = 0; format < 4; ++format) {
        const std::string label = ToUtf8(CodePageName(page)) + ", round " + std::to_string(round) + ", mode " +
                                  std::to_string(format);
        const Reference expected = ReferenceScan(bytes, format, page);
        // Blocks of the usual size, and small ones so that line ends and cuts fall on their edges.
        for (const uint32_t block : {kDefaultBlockSize, 64u}) {
          auto file = std::make_unique<File>();
          ASSERT_TRUE(file->Open(FromUtf8(path)));
          BufferedStream reader(std::make_unique<FileStream>(std::move(file), block));
          Recorder recorder;
          std::unique_ptr<Document> d = CreateDocument(&recorder, &reader, format, page, &recorder);
          ASSERT_TRUE(d) << label;
          const int32_t count = d->ParagraphCount(0);
          // Must stop the test on a mismatch, since the loop below indexes the expected paragraphs
          // by this count.
          ASSERT_EQ(count, static_cast<int32_t>(expected.lengths.size())) << label;
          // Sum of the lengths so far. Paragraph starts are counted in shown characters, not in
          // bytes of the file.
          int32_t before = 0;
          for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(d->ParagraphStart(0, i), before) << label << ", paragraph " << i;
            ASSERT_EQ(d->ParagraphLength(0, i), expected.lengths[i]) << label << ", paragraph " << i;
            Paragraph p = d->GetParagraph(0, i);
            ASSERT_EQ(std::u16string(p.text.Data(), p.length), expected.texts[i]) << label << ", paragraph " << i;
            before += expected.lengths[i];
          }
          ASSERT_EQ(d->PartLength(0), before) << label;
          ASSERT_EQ(recorder.progress, expected.progress) << label;
          ASSERT_EQ(recorder.headings, expected.headings) << label;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvo
