// EPUB books opened as the reader opens any path: recognised among the formats, read through
// their own stream, refused when protected.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "document/book.h"
#include "document/format_table.h"
#include "document/opener.h"
#include "platform/utf.h"
#include "support/epub_builder.h"
#include "support/picture_builder.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace korvo {
namespace {

using testing::ChapterXhtml;
using testing::EpubBuilder;
using testing::EpubFixtureItem;

// The main part's paragraphs, " | " between them.
std::string MainText(Book& book) {
  std::string out;
  // Part 0 is the main part. Headings are paragraphs too, so a plain chapter gives two of them,
  // such as "One | Text.".
  for (int32_t i = 0; i < book.ParagraphCount(0); ++i) {
    const Paragraph p = book.GetParagraph(0, i);
    // The length comes from the paragraph and not from a terminator in its text.
    out += (i ? " | " : "") + ToUtf8(std::u16string(p.text.Data(), p.length));
  }
  return out;
}

// The common starting point that the tests alter. They rely on the order here: items[0] is the
// first chapter and items[1] the second, so a chapter added before these would shift the changes
// to the wrong one.
EpubBuilder Plain() {
  EpubBuilder book;
  book.AddChapter("c1", "one.xhtml", "One");
  book.AddChapter("c2", "two.xhtml", "Two");
  book.AddNavigation("nav.xhtml", {{"One", "one.xhtml"}, {"Two", "two.xhtml"}});
  return book;
}

class EpubBookTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and opens it by its path. A test that opens a second book while the
  // first is still open gives another name, so that the first book's file is not written over.
  std::unique_ptr<Book> Open(const std::string& bytes, OpenReport* report, const std::string& name = "book.epub") {
    const std::u16string path = dir.WriteFile16(name, bytes);
    return OpenBook(path, BookOptions(), report);
  }
  testing::TempDir dir;
};

TEST_F(EpubBookTest, VariantsOpenAsBooks) {
  struct Case {
    const char* name;
    // Applied to a fresh plain book for each case, so changes do not add up.
    std::function<void(EpubBuilder&)> change;
    std::string main;
  } const cases[] = {
      {"mimetype stored first", [](EpubBuilder&) {}, "One | Text. | Two | Text."},
      {"mimetype deflated last", [](EpubBuilder& b) { b.mimetype = EpubBuilder::Mimetype::kDeflatedLast; },
       "One | Text. | Two | Text."},
      {"no mimetype", [](EpubBuilder& b) { b.mimetype = EpubBuilder::Mimetype::kAbsent; }, "One | Text. | Two | Text."},
      {"package in sub-folders", [](EpubBuilder& b) { b.packagePath = "a/b/c/package.opf"; },
       "One | Text. | Two | Text."},
      {"linear no after the main flow",
       [](EpubBuilder& b) {
         b.AddChapter("c0", "cover.xhtml", "Cover", false);
         // Rotating the reversed spine by one brings its last entry to the front: c1, c2, c0
         // becomes c0, c1, c2. The cover still reads last, so its linear="no" and not its place in
         // the spine decides.
         std::rotate(b.spine.rbegin(), b.spine.rbegin() + 1, b.spine.rend());  // the cover first in the spine
       },
       "One | Text. | Two | Text. | Cover | Text."},
      {"missing chapter", [](EpubBuilder& b) { b.items[0].inArchive = false; }, "Two | Text."},
      {"not well-formed chapter",
       [](EpubBuilder& b) { b.items[1].data = ChapterXhtml("Two", "<p>Broken &nbsp;<b>text</p>"); },
       "One | Text. | Two | Broken \u00A0text"},
      {"non-ASCII and percent-encoded names",
       [](EpubBuilder& b) {
         // The address is percent-encoded and the member's name holds the same letters as raw
         // UTF-8, so the chapter is found only if the address is decoded first.
         b.items[0].href = "%C3%A9t%C3%A9.xhtml";
         b.items[0].member = "OEBPS/\xC3\xA9t\xC3\xA9.xhtml";
       },
       "One | Text. | Two | Text."},
  };
  for (const Case& c : cases) {
    EpubBuilder book = Plain();
    c.change(book);
    OpenReport report;
    std::unique_ptr<Book> opened = Open(book.Build(), &report);
    // The reason is printed with the case's name, and the test stops here because the lines below
    // use the book.
    ASSERT_TRUE(opened) << c.name << ": " << ToUtf8(report.reason);
    EXPECT_EQ(opened->MainDocument()->Format(), kFormatEpub) << c.name;
    EXPECT_EQ(MainText(*opened), c.main) << c.name;
  }
}

TEST_F(EpubBookTest, ProtectedBookIsRefusedWithTheReason) {
  EpubBuilder book = Plain();
  // One encrypted chapter is enough for the whole book to be refused, though the other could be
  // read.
  book.AddMember("META-INF/encryption.xml", testing::EncryptionXml({{"OEBPS/one.xhtml", testing::kAes128}}));
  OpenReport report;
  EXPECT_FALSE(Open(book.Build(), &report));
  EXPECT_EQ(ToUtf8(CantOpenMessage(u"b.epub", report.reason)), "Can't open file 'b.epub': the book is protected (DRM)");
  // The reason is expected in report.reason alone. An entry of messages beginning with U+FFFF
  // would be the refusal turning up there as well.
  for (const std::u16string& m : report.messages) EXPECT_NE(m[0], u'\uFFFF') << "the refusal is not a message";

  // Obfuscated fonts are no protection.
  EpubBuilder fonts = Plain();
  fonts.AddMember("META-INF/encryption.xml",
                  testing::EncryptionXml({{"OEBPS/font.otf", testing::kFontObfuscation}}));
  fonts.items.push_back(EpubFixtureItem("font", "font.otf", "font/otf", "not really a font"));
  EXPECT_TRUE(Open(fonts.Build(), &report, "fonts.epub"));
}

TEST_F(EpubBookTest, OpensThroughAnArchiveThatHoldsIt) {
  testing::ZipWriter library;
  library.Add("books/book.epub", Plain().Build(), testing::ZipMemberOptions());
  library.Add("books/other.txt", "text", testing::ZipMemberOptions());
  const std::u16string path = dir.WriteFile16("library.zip", library.Finish());
  OpenReport report;
  // The path goes on past the zip file to the member inside it, so the book is read from within
  // the outer archive.
  std::unique_ptr<Book> book = OpenBook(path + u"/books/book.epub", BookOptions(), &report);
  ASSERT_TRUE(book);
  EXPECT_EQ(MainText(*book), "One | Text. | Two | Text.");

  // By its own path an EPUB is a book, not an archive to list.
  std::vector<std::u16string> members;
  // An EPUB is a zip underneath, so listing has to turn it down by its kind.
  EXPECT_FALSE(ListArchiveMembers(dir.WriteFile16("own.epub", Plain().Build()), BookOptions(), &members, nullptr));
}

TEST_F(EpubBookTest, PositionsAndAnchorsAreTheSameOnEveryOpen) {
  EpubBuilder book = Plain();
  // The second chapter now gives its heading and two paragraphs. With the two of the first chapter
  // before it, "Here" is paragraph 4, counting from 0: One, Text., Two, Before., Here.
  book.items[1].data = ChapterXhtml("Two", "<p>Before.</p><p id=\"here\">Here <a href=\"one.xhtml\">back</a>.</p>");
  const std::string bytes = book.Build();
  OpenReport report;
  std::unique_ptr<Book> first = Open(bytes, &report);
  std::unique_ptr<Book> second = Open(bytes, &report, "again.epub");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(MainText(*first), MainText(*second));
  TextPosition a, b;
  ASSERT_TRUE(first->MainDocument()->FindAnchor(u"OEBPS/two.xhtml#here", &a));
  ASSERT_TRUE(second->MainDocument()->FindAnchor(u"OEBPS/two.xhtml#here", &b));
  EXPECT_EQ(a.part, b.part);
  EXPECT_EQ(a.paragraph, b.paragraph);
  EXPECT_EQ(a.paragraph, 4);
  // The link back leads to the first chapter's start.
  const Paragraph here = first->GetParagraph(0, a.paragraph);
  ASSERT_EQ(here.refs.Count(), 1u);
  TextPosition back;
  // The first character of the target stands before the anchor's name and is passed over. The link
  // names the chapter without a fragment, so it leads to the anchor at the chapter's start.
  ASSERT_TRUE(first->MainDocument()->FindAnchor(here.refs[0].target + 1, &back));
  EXPECT_EQ(back.paragraph, 0);
}

TEST_F(EpubBookTest, PicturesDecodeFromTheArchive) {
  testing::PngPicture png;
  png.width = 4;
  png.height = 2;
  // Three samples for each of the 4 by 2 pixels, 24 in all, to match the width and height set
  // above.
  png.samples.assign(4 * 2 * 3, 0x80);
  EpubBuilder book = Plain();
  book.items[0].data = ChapterXhtml("One", "<p><img src=\"pic.png\" alt=\"a picture\"/></p>");
  book.items.push_back(EpubFixtureItem("pic", "pic.png", "image/png", testing::EncodePng(png)));
  OpenReport report;
  std::unique_ptr<Book> opened = Open(book.Build(), &report);
  ASSERT_TRUE(opened);
  // Paragraph 0 is the chapter's heading, so the picture is in paragraph 1.
  const Paragraph p = opened->GetParagraph(0, 1);
  ASSERT_GE(p.refs.Count(), 1u);
  // The last reference is taken, so the test does not depend on whether others come before the
  // picture's. Its target is the member's full path, with no character to pass over.
  const char16_t* name = p.refs[p.refs.Count() - 1].target;
  EXPECT_EQ(ToUtf8(name), "OEBPS/pic.png");
  PictureInfo info;
  ASSERT_TRUE(opened->MainDocument()->GetPicture(name, 0xFFFFFF, 400, 400, 0, &info));
  // The picture's own size is expected and not the 400 by 400 passed in, so a small picture is not
  // reported as enlarged.
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
}

}  // namespace
}  // namespace korvo
