// The FictionBook paragraph store: rebuilding paragraphs from the file, positions, anchors,
// embedded pictures and their cache.
#include "fiction_book/fiction_book_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fiction_book/base64_reader.h"
#include "fiction_book/fiction_book_fixture.h"
#include "pictures/picture_cache.h"
#include "support/picture_builder.h"

namespace korvo {
namespace {

using testing::FictionBook;
using testing::OpenFictionBook;

// Packs three bytes into a 24-bit group and writes it as four characters, filling missing bytes
// with zeros and their places with "=". "Hi" makes the group 0x486900, whose six-bit parts 18, 6
// and 36 give "SGk" and then "=". Line breaks are put in so that the reader has to step over them.
std::string Base64(const std::string& bytes, size_t lineLength = 76) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) {
      // n bytes need n + 1 characters; the rest of the four are padding.
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
      if (++column == lineLength) {
        out += '\n';
        column = 0;
      }
    }
  }
  return out;
}

std::string Decoded(FictionBookDocument* document, const std::u16string& id, uint32_t chunk = 4096) {
  int32_t index = 0;
  const FictionBookTables& t = document->Tables();
  if (!const_cast<StringMap&>(t.binaryIndex).Lookup(id.c_str(), &index)) return "<none>";
  const BinaryRecord& b = t.binaries[static_cast<uint32_t>(index)];
  Base64Reader reader(document, b.firstRun, b.firstRun + b.runCount);
  std::string out;
  std::vector<uint8_t> buffer(chunk);
  for (uint32_t n; (n = reader.Read(buffer.data(), chunk)) > 0;) out.append(buffer.begin(), buffer.begin() + n);
  return out;
}

TEST(FictionBookStore, SoftHyphensBecomeBreakPoints) {
  // The string literal is split after \xAD because "d" and "e" are hex digits and would be taken
  // into the escape.
  auto book = OpenFictionBook(FictionBook("<p>un\xC2\xAD" "der ground</p><p>one \xC2\xADtwo words</p>"));
  ASSERT_TRUE(book->document);
  Paragraph p = book->document->GetParagraph(0, 0);
  // Twelve characters are shown, and the place of the soft hyphen is filled with a space at the
  // end. The length fixed by the parse must hold, since offsets were built on it.
  ASSERT_EQ(p.length, 13u);  // the parse counted the soft hyphen
  EXPECT_EQ(std::u16string(p.text.Data(), p.length), u"under ground ");
  EXPECT_EQ(p.attrs[2], attr::kHyphenPoint);  // the "d"
  EXPECT_EQ(p.attrs[1], 0);
  EXPECT_EQ(p.attrs[12], 0);
  // After white space a soft hyphen is white space too, and marks nothing.
  Paragraph q = book->document->GetParagraph(0, 1);
  EXPECT_EQ(std::u16string(q.text.Data(), q.length), u"one two words ");
  for (uint32_t i = 0; i < q.length; ++i) EXPECT_EQ(q.attrs[i] & attr::kHyphenPoint, 0) << i;
}

TEST(FictionBookStore, SoftHyphensFromReferencesAreBreakPointsToo) {
  // However a soft hyphen is written, and however short the text around it, it shows nothing
  // and lets the line break before the letter after it.
  struct Case {
    const char* body;
    const char16_t* text;
    // Each soft hyphen that was counted leaves one space at the end of the text, so two of them
    // give two spaces. The break point goes to the next shown letter, even when that letter is in
    // another element, as with "cd" inside the emphasis.
    std::vector<uint32_t> points;  // the characters that carry a break point
  } cases[] = {
      {"incom\xC2\xAD" "pre\xC2\xAD" "hen", u"incomprehen  ", {5, 8}},
      {"incom&#173;pre&#173;hen", u"incomprehen  ", {5, 8}},
      {"incom&#xAD;prehen", u"incomprehen ", {5}},
      {"ab\xC2\xAD" "c", u"abc ", {2}},
      {"ab&#173;c", u"abc ", {2}},
      {"ab&#173;<emphasis>cd</emphasis>", u"abcd ", {2}},
      {"ab &#173;cd", u"ab cd ", {}},
      {"&#173;", u" ", {}},
  };
  for (const Case& c : cases) {
    auto book = OpenFictionBook(FictionBook(std::string("<p>") + c.body + "</p>"));
    ASSERT_TRUE(book->document) << c.body;
    Paragraph p = book->document->GetParagraph(0, 0);
    EXPECT_EQ(ToUtf8(std::u16string(p.text.Data(), p.length)), ToUtf8(c.text)) << c.body;
    std::vector<uint32_t> points;
    for (uint32_t i = 0; i < p.length; ++i) {
      if (p.attrs[i] & attr::kHyphenPoint) points.push_back(i);
    }
    EXPECT_EQ(points, c.points) << c.body;
  }
}

TEST(FictionBookStore, PositionsAndLengths) {
  auto book = OpenFictionBook(FictionBook("<p>ab</p><empty-line/><p>cde</p>"));
  ASSERT_TRUE(book->document);
  Document& d = *book->document;
  ASSERT_EQ(d.ParagraphCount(0), 3);
  EXPECT_EQ(d.PartLength(0), 5);
  // Offset 2 is the start of both the empty line and "cde", and gives the paragraph that has text.
  // The end, 5, gives the count, 3; offsets outside the part give 0.
  struct {
    int32_t offset;
    int32_t paragraph;
  } finds[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 2}, {4, 2}, {5, 3}, {6, 0}};
  for (auto f : finds) EXPECT_EQ(d.FindParagraph(0, f.offset), f.paragraph) << f.offset;
  EXPECT_EQ(d.ParagraphLength(0, 1), 0);
  EXPECT_EQ(d.ParagraphLength(0, 3), 0);
  EXPECT_EQ(d.ParagraphStart(0, -1), 0);
  EXPECT_EQ(d.ParagraphStart(0, 2), 2);
  EXPECT_EQ(d.ParagraphStart(0, 99), 5);
  EXPECT_TRUE(d.GetParagraph(0, 1).Empty());
  EXPECT_TRUE(d.GetParagraph(0, 3).Empty());
  EXPECT_TRUE(d.GetParagraph(0, -1).Empty());
  // The book has no such parts, and each question about them gets zero or an empty paragraph.
  for (int32_t part : {-1, 9}) {
    EXPECT_EQ(d.ParagraphCount(part), 0);
    EXPECT_EQ(d.PartLength(part), 0);
    EXPECT_EQ(d.FindParagraph(part, 1), 0);
    EXPECT_TRUE(d.GetParagraph(part, 0).Empty());
  }
  EXPECT_FALSE(d.IsPicture());
}

TEST(FictionBookStore, ShortParagraphsCostAFewBytesEach) {
  // All that the document keeps in its heap once the book is open: records, strings, maps,
  // and what expat left there. Plain text keeps 12 bytes a paragraph.
  constexpr int kParagraphs = 200000;
  std::string body = "<section>";
  for (int i = 0; i < kParagraphs; ++i) body += "<p>Line " + std::to_string(i) + ".</p>\n";
  testing::TempDir dir;
  auto file = std::make_unique<File>();
  ASSERT_TRUE(file->Open(dir.WriteFile16("short.fb2", FictionBook(body + "</section>"))));
  BufferedStream reader(std::make_unique<FileStream>(std::move(file)));
  auto owned = std::make_unique<PrivateHeap>(0);
  const PrivateHeap* heap = owned.get();
  FictionBookDocument document(nullptr, &reader, std::move(owned), kFormatXml, -1, nullptr);
  std::u16string message;
  ASSERT_TRUE(document.Load(-1, &message));
  ASSERT_EQ(document.ParagraphCount(0), kParagraphs + 1);  // and the empty line the section begins with
  Paragraph p = document.GetParagraph(0, 123457);
  EXPECT_EQ(ToUtf8(std::u16string(p.text.Data(), p.length)), "Line 123456.");
  // Fixed records took 32 bytes a paragraph, and the heap twice as much at times.
  EXPECT_LE(document.Tables().Bytes(), kParagraphs * 6u);
  EXPECT_LE(heap->BytesReserved(), kParagraphs * 24u);
}

TEST(FictionBookStore, OffsetsAroundEmptyAndLongParagraphs) {
  // Empty lines, short and long paragraphs and a second body, past the records' checkpoints:
  // every paragraph starts where the one before ends, is found at each of its offsets, and
  // shows its own text.
  std::string main;
  std::vector<std::u16string> texts;
  for (int i = 0; i < 700; ++i) {
    if (i % 7 == 3) {
      main += "<empty-line/>";
      texts.push_back(u"");
      continue;
    }
    const std::string word = i % 11 == 0 ? std::string(64 + i, 'w') : "p" + std::to_string(i);
    main += i % 5 == 0 ? "<p>" + word + " <emphasis>" + word + "</emphasis> end</p>" : "<p>" + word + "</p>";
    texts.push_back(FromUtf8(i % 5 == 0 ? word + " " + word + " end" : word));
  }
  auto book = OpenFictionBook(FictionBook(main, "<body name=\"notes\"><p>a note</p><empty-line/></body>"));
  ASSERT_TRUE(book->document);
  Document& d = *book->document;
  ASSERT_EQ(book->Texts(), texts);
  int32_t start = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(texts.size()); ++i) {
    ASSERT_EQ(d.ParagraphStart(0, i), start) << i;
    ASSERT_EQ(d.ParagraphLength(0, i), static_cast<int32_t>(texts[static_cast<size_t>(i)].size())) << i;
    for (int32_t k = 0; k < d.ParagraphLength(0, i); k += 13) ASSERT_EQ(d.FindParagraph(0, start + k), i) << i;
    start += d.ParagraphLength(0, i);
  }
  EXPECT_EQ(d.PartLength(0), start);
  EXPECT_EQ(d.FindParagraph(0, start), d.ParagraphCount(0));
  // The notes start again at 0.
  EXPECT_EQ(book->Texts(1), (std::vector<std::u16string>{u"a note", u""}));
  EXPECT_EQ(d.ParagraphStart(1, 1), 6);
  EXPECT_EQ(d.PartLength(1), 6);
  EXPECT_EQ(d.FindParagraph(1, 3), 0);
}

TEST(FictionBookStore, LongTextsKeptInTheTables) {
  // Text from the book's own entities is kept in the tables, however long: longer than a
  // chunk of the run table, in letters of one byte and of two.
  const std::string latin(70000, 'q');
  std::string cyrillic;
  for (int i = 0; i < 40000; ++i) cyrillic += "\xD0\x96";
  auto book = OpenFictionBook("<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY l \"" + latin +
                              "\"><!ENTITY c \"" + cyrillic + "\">]>" + std::string(testing::kFictionBookOpen) +
                              "<body><p>&l;</p><p>a &c; b</p><p>&l;<strong>&c;</strong></p></body></FictionBook>");
  ASSERT_TRUE(book->document);
  const std::u16string l = FromUtf8(latin);
  const std::u16string c = FromUtf8(cyrillic);
  EXPECT_TRUE(book->Texts() == (std::vector<std::u16string>{l, u"a " + c + u" b", l + c}));
}

TEST(FictionBookStore, LinksStayInsideTheirParagraph) {
  auto book = OpenFictionBook(FictionBook("<p><a l:href=\"#x\">end </a></p>"));
  ASSERT_TRUE(book->document);
  Paragraph p = book->document->GetParagraph(0, 0);
  // The space after "end" is white space at the end of the paragraph and is dropped. The link
  // covered it too and must shrink from 4 to 3, or it would reach past the text.
  ASSERT_EQ(p.length, 3u);
  ASSERT_EQ(p.refs.Count(), 1u);
  EXPECT_EQ(p.refs[0].start, 0);
  EXPECT_EQ(p.refs[0].length, 3);
}

TEST(FictionBookStore, FileChangedAfterTheParse) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "<p>paragraph number " + std::to_string(i) + " with some words</p>\n";
  auto book = OpenFictionBook(FictionBook(body));
  ASSERT_TRUE(book->document);
  Document& d = *book->document;
  const int32_t last = d.ParagraphCount(0) - 1;
  // The reader's two blocks now hold the start and the middle, not the end.
  EXPECT_EQ(book->Text(0, 0), u"paragraph number 0 with some words");
  EXPECT_EQ(book->Text(0, 1500), u"paragraph number 1500 with some words");
  // The paragraph tables stay as parsed while the bytes behind them are gone. The last paragraph,
  // "paragraph number 2999 with some words", keeps its length of 37 and is filled with spaces, so
  // layout and offsets still agree.
  std::filesystem::resize_file(book->dir.Path() + "/book.fb2", 1000);
  Paragraph p = d.GetParagraph(0, last);
  ASSERT_EQ(p.length, 37u);
  EXPECT_EQ(std::u16string(p.text.Data(), p.length), std::u16string(37, u' '));
  EXPECT_EQ(p.attrs[0], 0);
}

TEST(FictionBookStore, Base64OfBinaries) {
  std::string large;
  // The pattern gives varied byte values without a data file. 40000 is one more than a multiple of
  // 3, so the encoded text ends in "==".
  for (int i = 0; i < 40000; ++i) large += static_cast<char>((i * 7919) >> 3);
  auto book = OpenFictionBook(FictionBook(
      "<p>x</p>",
      "<binary id=\"hi\" content-type=\"text/plain\">SGk=</binary>"
      "<binary id=\"spaced\" content-type=\"text/plain\">S G\n\tk*h</binary>"
      "<binary id=\"short\" content-type=\"text/plain\">SGk</binary>"
      "<binary id=\"cdata\" content-type=\"text/plain\">SG<![CDATA[kh]]>SGk=</binary>"
      "<binary id=\"large\" content-type=\"application/octet-stream\">\n" + Base64(large) + "</binary>"
      "<binary content-type=\"text/plain\">SGk=</binary>"));
  ASSERT_TRUE(book->document);
  FictionBookDocument* fb = book->Fb();
  EXPECT_EQ(Decoded(fb, u"hi"), "Hi");
  // With room for one byte per call, the reader has to keep the rest of a decoded group for the
  // next call.
  EXPECT_EQ(Decoded(fb, u"hi", 1), "Hi");
  EXPECT_EQ(Decoded(fb, u"spaced"), "Hi!");  // white space and stray characters are skipped
  EXPECT_EQ(Decoded(fb, u"short"), "");      // an unfinished group is dropped
  // "SG" and "kh" come from different runs but form one group, "Hi!"; the reader carries a
  // half-filled group across runs, and then starts afresh with "SGk=".
  EXPECT_EQ(Decoded(fb, u"cdata"), "Hi!Hi");
  // EXPECT_TRUE is used so that a failure does not print 40000 bytes.
  EXPECT_TRUE(Decoded(fb, u"large") == large);  // 40000 bytes over several blocks of the file
  // 1000 is not a multiple of 3, so reads end inside a group here as well.
  EXPECT_TRUE(Decoded(fb, u"large", 1000) == large);
  EXPECT_EQ(fb->Tables().binaries.Count(), 5u);  // the one without an id is skipped
  EXPECT_EQ(book->Texts(), std::vector<std::u16string>{u"x"});
}

TEST(FictionBookStore, EmbeddedPictures) {
  testing::PngPicture png;
  png.width = 6;
  png.height = 4;
  for (int i = 0; i < 6 * 4; ++i) png.samples.insert(png.samples.end(), {200, 100, 50});
  const std::string picture = Base64(testing::EncodePng(png));
  auto book = OpenFictionBook(FictionBook(
      "<image l:href=\"#p.png\"/><p>x</p>",
      "<binary id=\"p.png\" content-type=\"image/png\">" + picture + "</binary>"
      "<binary id=\"garbage\" content-type=\"image/png\">!!!*** not base64 ***</binary>"
      "<binary id=\"text\" content-type=\"image/png\">" + Base64("just some text, not a picture") + "</binary>"
      "<binary id=\"cut\" content-type=\"image/png\">" + picture.substr(0, picture.size() / 2) + "</binary>"
      "<binary id=\"typed\" content-type=\"image/gif\">" + picture + "</binary>"
      "<binary id=\"untyped\">" + picture + "</binary>"
      "<binary id=\"j\" content-type=\"image/jpg\">" +
          Base64(testing::EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 128))) + "</binary>"
      "<binary id=\"png as jpeg\" content-type=\"image/jpeg\">" + picture + "</binary>"
      "<binary id=\"jpeg as png\" content-type=\"image/png\">" +
          Base64(testing::EncodeJpeg(6, 4, std::vector<uint8_t>(6 * 4 * 3, 128))) + "</binary>"));
  ASSERT_TRUE(book->document);
  Document& d = *book->document;
  PictureInfo info;
  ASSERT_TRUE(d.GetPicture(u"p.png", 0xFFFFFF, 100, 100, 0, &info));
  EXPECT_EQ(info.width, 6);
  EXPECT_EQ(info.height, 4);
  ASSERT_TRUE(info.bitmap);
  const PictureBitmap* first = info.bitmap;
  PictureInfo again;
  ASSERT_TRUE(d.GetPicture(u"p.png", 0xFFFFFF, 200, 100, 0, &again));  // not limited by the width: cached
  EXPECT_EQ(again.bitmap, first);
  ASSERT_TRUE(d.GetPicture(u"p.png", 0xFFFFFF, 3, 100, 900, &again));
  EXPECT_EQ(again.width, 3);
  // A picture under a wrong type or none is known by its signature.
  for (const char16_t* name : {u"typed", u"untyped", u"png as jpeg", u"jpeg as png"}) {
    ASSERT_TRUE(d.GetPicture(name, 0xFFFFFF, 100, 100, 0, &again)) << ToUtf8(name);
    EXPECT_EQ(again.width, 6);
  }
  for (const char16_t* name : {u"garbage", u"text", u"missing", u"", static_cast<const char16_t*>(nullptr)}) {
    EXPECT_FALSE(d.GetPicture(name, 0, 100, 100, 0, &info)) << (name ? ToUtf8(name) : "null");
  }
  ASSERT_TRUE(d.GetPicture(u"j", 0, 100, 100, 0, &info));  // "image/jpg", as many books write it
  EXPECT_EQ(info.width, 8);
  PictureInfo cut;
  d.GetPicture(u"cut", 0, 100, 100, 0, &cut);  // a picture cut short keeps what decoded, or nothing
  d.DropPictures();
  EXPECT_EQ(book->Texts(), (std::vector<std::u16string>{std::u16string(32, u' '), u"x"}));
}

TEST(FictionBookStore, PictureCacheIsFirstInFirstOut) {
  PictureCache cache;
  int decodes = 0;
  // Makes a decode callback that counts its calls and yields a picture of the given width and
  // height 1; width 0 plays a failed decode. The width is captured by copy, since the parameter is
  // gone when the callback runs.
  auto decoder = [&](int32_t width) {
    return [&decodes, width](PictureBitmap* bitmap, int32_t* w, int32_t* h) {
      ++decodes;
      bitmap->Allocate(PixelFormat::Rgb888, width, 1);
      *w = width;
      *h = 1;
      return width > 0;
    };
  };
  PictureInfo info;
  for (const char16_t* name : {u"1", u"2", u"3", u"4"}) EXPECT_TRUE(cache.Get(name, 50, 50, 0, decoder(10), &info));
  EXPECT_EQ(decodes, 4);
  EXPECT_TRUE(cache.Get(u"1", 50, 50, 0, decoder(10), &info));  // found: it keeps its place
  // The picture was 10 by 1 within 50 by 50, so the bounds did not shape it and larger ones would
  // give the same bitmap.
  EXPECT_TRUE(cache.Get(u"1", 80, 60, 0, decoder(10), &info));  // smaller than both bounds
  EXPECT_EQ(decodes, 4);
  EXPECT_TRUE(cache.Get(u"5", 50, 50, 0, decoder(10), &info));   // evicts "1", the oldest
  EXPECT_EQ(cache.Count(), 4u);
  // "1" went out although it was used last, so it is decoded again, the sixth time in all, and
  // pushes out "2".
  EXPECT_TRUE(cache.Get(u"1", 50, 50, 0, decoder(10), &info));
  EXPECT_EQ(decodes, 6);
  EXPECT_TRUE(cache.Get(u"3", 50, 50, 900, decoder(10), &info));  // another orientation
  EXPECT_EQ(decodes, 7);
  // The decoder would yield 40 if it ran; the width of 10 below shows that the kept bitmap was
  // given out.
  EXPECT_TRUE(cache.Get(u"4", 40, 50, 0, decoder(40), &info));  // 10 wide: narrower bounds change nothing
  EXPECT_EQ(decodes, 7);
  EXPECT_EQ(info.width, 10);
  EXPECT_TRUE(cache.Get(u"6", 50, 50, 0, decoder(50), &info));
  // At 50 wide the kept picture filled its bound and does not fit into 40, so it has to be decoded
  // anew.
  EXPECT_TRUE(cache.Get(u"6", 40, 50, 0, decoder(40), &info));  // the width was the limit
  EXPECT_EQ(decodes, 9);
  EXPECT_EQ(info.width, 40);
  EXPECT_FALSE(cache.Get(u"6", 30, 50, 0, decoder(0), &info));  // a failed decode leaves no entry
  EXPECT_EQ(cache.Count(), 3u);
  cache.Drop();
  EXPECT_EQ(cache.Count(), 0u);
}

}  // namespace
}  // namespace korvo
