/*
 * Checks that a lone PNG or JPEG file behaves as a document of one paragraph, and when its decoded
 * bitmap is reused. Open puts bytes in memory behind a buffered reader and creates the document on
 * that reader, which the tests keep in hand. They move the reader to position 7 before a request:
 * if it is still there afterwards, the picture came from the cache, and if it moved, the file was
 * read again. That works only if nothing else touches the reader between the two steps.
 */
#include "pictures/image_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_decoder.h"
#include "sources/buffered_stream.h"
#include "support/picture_builder.h"

namespace korvo {
namespace {

// A stream over bytes in memory, delivered in whole blocks as every stream does.
class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::string bytes) : ByteStream(kDefaultBlockSize), bytes_(std::move(bytes)) {}
  uint32_t Length() override { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t ReadBlock(uint8_t* buffer) override {
    // The position may lie past the data after a Seek. The inner min then makes the remainder 0
    // instead of letting the unsigned subtraction wrap to a huge count. The last block is short,
    // and reads after it return 0.
    const size_t n = std::min<size_t>(BlockSize(), bytes_.size() - std::min(at_, bytes_.size()));
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }
  void Seek(uint32_t position) override { at_ = position & BlockMask(); }
  void Describe(std::u16string& text) override { text = u"None"; }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// The order of the members matters: they are destroyed in reverse, so the document goes before the
// reader it points to.
struct Opened {
  std::unique_ptr<BufferedStream> reader;
  std::unique_ptr<Document> document;
};

Opened Open(const std::string& bytes, int32_t format) {
  Opened o;
  o.reader = std::make_unique<BufferedStream>(std::make_unique<MemoryStream>(bytes));
  // The document gets a plain pointer while the result keeps ownership. Moving the result leaves
  // both objects at their addresses.
  o.document = CreateDocument(nullptr, o.reader.get(), format, -1, nullptr);
  return o;
}

// A 60 x 40 picture.
std::string Png() {
  testing::PngPicture p;
  p.width = 60;
  p.height = 40;
  // Three samples for each pixel, all the same mid grey: 7200 bytes.
  p.samples.assign(60 * 40 * 3, 0x80);
  return testing::EncodePng(p);
}

TEST(ImageDocument, IsOnePictureParagraph) {
  for (int32_t format : {kFormatPng, kFormatJpeg}) {
    // 192 is 8 x 8 pixels with three samples each.
    Opened o = Open(format == kFormatPng ? Png() : testing::EncodeJpeg(8, 8, std::vector<uint8_t>(192, 9)), format);
    ASSERT_TRUE(o.document);
    Document& d = *o.document;
    EXPECT_TRUE(d.IsPicture());
    EXPECT_EQ(d.Format(), format);
    EXPECT_EQ(d.ParagraphCount(0), 1);
    // The picture takes up 32 character positions, filled with spaces below, so the code that
    // deals in text offsets has a range to work with.
    EXPECT_EQ(d.PartLength(0), 32);
    EXPECT_EQ(d.ParagraphLength(0, 0), 32);
    EXPECT_EQ(d.ParagraphLength(0, 1), 0);
    EXPECT_EQ(d.ParagraphStart(0, 0), 0);
    EXPECT_EQ(d.FindParagraph(0, 31), 0);
    Paragraph p = d.GetParagraph(0, 0);
    ASSERT_EQ(p.length, 32u);
    EXPECT_EQ(std::u16string(p.text.Data(), p.length), std::u16string(32, u' '));
    EXPECT_TRUE(std::all_of(p.attrs.begin(), p.attrs.end(), [](uint16_t a) { return a == 0; }));
    EXPECT_EQ(p.flags, para::kPicture);
    EXPECT_EQ(p.leftIndent + p.rightIndent + p.firstIndent, 0u);
    ASSERT_EQ(p.refs.Count(), 1u);
    EXPECT_EQ(p.refs[0].start, 0);
    EXPECT_EQ(p.refs[0].length, 32);
    // The one reference covers the whole paragraph and names the picture 1; a request for any
    // other name is refused.
    EXPECT_EQ(std::u16string(p.refs[0].target), u"1");
    EXPECT_TRUE(d.GetParagraph(0, 1).Empty());
    EXPECT_TRUE(d.GetParagraph(0, -1).Empty());

    PictureInfo info;
    EXPECT_FALSE(d.GetPicture(u"2", 0xFFFFFF, 100, 100, 0, &info));
    ASSERT_TRUE(d.GetPicture(u"1", 0xFFFFFF, 100, 100, 0, &info));
    ASSERT_NE(info.bitmap, nullptr);
    // Both pictures fit in 100 x 100 and keep their own size, so a small one is not enlarged.
    EXPECT_EQ(info.width, format == kFormatPng ? 60 : 8);
    int32_t w = 0, h = 0;
    // The cast relies on the factory having made an ImageDocument for both formats.
    ASSERT_TRUE(static_cast<ImageDocument&>(d).PictureSize(&w, &h));
    EXPECT_EQ(w, format == kFormatPng ? 60 : 8);
    EXPECT_EQ(h, format == kFormatPng ? 40 : 8);
  }
}

TEST(ImageDocument, CachedPictureIsReusedWhileTheRequestAllowsIt) {
  // Each row follows a first request for 100 x 100, which gives 60 x 40. The bitmap is reused only
  // if it is smaller than the new space both ways: 61 x 41 will do, but a height of 40 is decoded
  // again, although the size comes out the same. A space 30 wide halves the picture to 30 x 20.
  // Another orientation also forces a decode.
  struct {
    const char* name;
    int32_t maxWidth, maxHeight, orientation;
    bool reused;
    int32_t width, height;
  } second[] = {
      {"same request", 100, 100, 0, true, 60, 40},
      {"larger space, fitted both times", 200, 300, 0, true, 60, 40},
      {"smaller space that still fits", 61, 41, 0, true, 60, 40},
      {"space that no longer fits", 30, 100, 0, false, 30, 20},
      {"only the height no longer fits", 100, 40, 0, false, 60, 40},
      {"turned page", 100, 100, 900, false, 60, 40},
  };
  for (const auto& c : second) {
    // A new document for each row, so the cache holds nothing but the first request.
    Opened o = Open(Png(), kFormatPng);
    PictureInfo info;
    ASSERT_TRUE(o.document->GetPicture(u"1", 0, 100, 100, 0, &info));
    o.reader->Seek(7);  // a new decode reads from the start; a reused bitmap reads nothing
    ASSERT_TRUE(o.document->GetPicture(u"1", 0, c.maxWidth, c.maxHeight, c.orientation, &info)) << c.name;
    EXPECT_EQ(o.reader->Tell() == 7, c.reused) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    EXPECT_EQ(info.height, c.height) << c.name;
  }
  // A picture that filled its space exactly is decoded again for a larger one.
  Opened o = Open(Png(), kFormatPng);
  PictureInfo info;
  // This bitmap was scaled down to 30 x 20, so reusing it would leave the larger space below
  // unfilled.
  ASSERT_TRUE(o.document->GetPicture(u"1", 0, 30, 20, 0, &info));
  o.reader->Seek(7);
  ASSERT_TRUE(o.document->GetPicture(u"1", 0, 45, 30, 0, &info));
  EXPECT_NE(o.reader->Tell(), 7u);
  EXPECT_EQ(info.width, 45);
  // And a dropped picture is decoded again.
  o.document->DropPictures();
  o.reader->Seek(7);
  ASSERT_TRUE(o.document->GetPicture(u"1", 0, 45, 30, 0, &info));
  EXPECT_NE(o.reader->Tell(), 7u);
}

TEST(ImageDocument, DamagedPictureShowsNothingAndCachesNothing) {
  // A PNG signature takes 8 bytes and the header chunk 25, so 30 bytes end inside that chunk,
  // before any pixel data.
  std::string cut = Png().substr(0, 30);
  Opened o = Open(cut, kFormatPng);
  // Creating the document succeeds even so; the damage shows only when the picture is asked for.
  ASSERT_TRUE(o.document);
  PictureInfo info;
  EXPECT_FALSE(o.document->GetPicture(u"1", 0, 100, 100, 0, &info));
  EXPECT_EQ(info.bitmap, nullptr);
  // The reader moves again on the second request, so a failure is not remembered.
  o.reader->Seek(7);
  EXPECT_FALSE(o.document->GetPicture(u"1", 0, 100, 100, 0, &info));
  EXPECT_NE(o.reader->Tell(), 7u) << "tried again";
  int32_t w = 0, h = 0;
  EXPECT_FALSE(static_cast<ImageDocument&>(*o.document).PictureSize(&w, &h));
  // A PNG file read as a JPEG one is still known by its signature.
  EXPECT_TRUE(Open(Png(), kFormatJpeg).document->GetPicture(u"1", 0, 100, 100, 0, &info));
}

}  // namespace
}  // namespace korvo
