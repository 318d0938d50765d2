/*
 * Opens whole EPUB books as documents and checks what a reader would see: parts, paragraphs,
 * links, attributes, anchors and the reason for a refusal. Open builds the archive, creates the
 * document over a recording BookRecord and loads it, keeping the result, reason and messages
 * together. Shown and Dump then turn paragraphs back into marked-up strings through the document's
 * public calls. Most tests share the book from TwoChapters, so their paragraph numbers depend on
 * its exact text.
 */
#include "epub/epub_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/book_record.h"
#include "epub/epub_fixture.h"
#include "platform/utf.h"

namespace korvo {
namespace {

using testing::ChapterXhtml;
using testing::EpubBuilder;
using testing::EpubFixtureItem;

// Collects the contents entries the document reports as text a test can compare; the remaining
// calls get fixed answers or do nothing.
class ContentsRecord : public BookRecord {
 public:
  int32_t Format() const override { return -1; }
  int32_t Encoding() const override { return -1; }
  void SetFormatAndEncoding(int32_t, int32_t) override {}
  void LoadBookmarks() override {}
  void AddContentsEntry(int32_t paragraph, int32_t, int32_t part, int32_t level) override {
    entries += (entries.empty() ? "" : " ") + std::to_string(level) + ":" + std::to_string(part) + "/" +
               std::to_string(paragraph);
  }
  void NormaliseContentsLevels() override {}
  TextPosition Position() const override { return TextPosition(); }
  bool SavePosition(const TextPosition&) override { return true; }
  std::string entries;  // "level:part/paragraph" each
};

// A paragraph's text, its links as "{target|text}", its pictures as "<pic:name>".
std::string Shown(Document& document, int32_t part, int32_t index) {
  const Paragraph p = document.GetParagraph(part, index);
  if (p.flags & para::kPicture) return "<pic:" + ToUtf8(p.refs[0].target) + ">";
  std::u16string text(p.text.Data(), p.length);
  std::string out;
  for (uint32_t i = 0; i < p.length; ++i) {
    // Opening marks go before the character at start, closing ones after the last character. In
    // "Note1 here." the note link has start 4 and length 1, so it opens before index 4 and closes
    // after it, as 4 + 1 == 4 + 1. References of length 0 get no braces.
    for (const Reference& ref : p.refs)
      if (ref.length > 0 && ref.start == static_cast<int32_t>(i)) out += "{" + ToUtf8(ref.target) + "|";
    if (p.attrs[i] & attr::kPicture) {
      // For a picture inside text the character is not a letter but the index of its entry in
      // refs.
      const Reference& ref = p.refs[text[i]];
      out += "<pic:" + ToUtf8(ref.target) + ">";
    } else {
      out += ToUtf8(text.substr(i, 1));
    }
    for (const Reference& ref : p.refs)
      if (ref.length > 0 && ref.start + ref.length == static_cast<int32_t>(i) + 1) out += "}";
  }
  return out;
}

// Every part as "name: paragraph | paragraph", parts on lines of their own.
std::string Dump(Document& document) {
  std::string out;
  for (int32_t part = 0; part < document.PartCount(); ++part) {
    out += ToUtf8(document.PartName(part)) + ":";
    for (int32_t i = 0; i < document.ParagraphCount(part); ++i) out += (i ? " | " : " ") + Shown(document, part, i);
    out += "\n";
  }
  return out;
}

class EpubDocumentTest : public testing::EpubTest {
 protected:
  struct Opened {
    std::unique_ptr<EpubDocument> document;
    bool loaded = false;
    std::u16string reason;
    std::vector<std::u16string> messages;
    ContentsRecord record;
  };
  // The result lives on the heap because the document is handed the address of its record, which
  // must not move when Open returns. A failed load is noted in loaded and left for the test to
  // judge.
  std::unique_ptr<Opened> Open(const EpubBuilder& book) {
    auto opened = std::make_unique<Opened>();
    opened->document = std::make_unique<EpubDocument>(nullptr, nullptr, std::make_unique<PrivateHeap>(), -1,
                                                      &opened->record, OpenArchive(book.Build()));
    opened->loaded = opened->document->Load(true, &opened->reason, &opened->messages);
    return opened;
  }
};

EpubBuilder TwoChapters() {
  EpubBuilder book;
  book.metadata = "<dc:title>The Book</dc:title><dc:creator>Ann Author</dc:creator><dc:language>en</dc:language>";
  book.items.push_back(EpubFixtureItem(
      "c1", "one.xhtml", "application/xhtml+xml",
      ChapterXhtml("One", "<p>First <b>bold</b> <a href=\"two.xhtml#far\">there</a>.</p>"
                          "<p>Note<a epub:type=\"noteref\" href=\"#n1\">1</a> here.</p>"
                          "<aside epub:type=\"footnote\" id=\"n1\"><p>The note.</p></aside>")));
  book.items.push_back(EpubFixtureItem("c2", "two.xhtml", "application/xhtml+xml",
                                       ChapterXhtml("Two", "<p id=\"far\">Far text.</p><p>Out "
                                                           "<a href=\"http://example.com/\">web</a>.</p>")));
  book.items.push_back(EpubFixtureItem("c3", "extra.xhtml", "application/xhtml+xml", ChapterXhtml("Extra")));
  book.spine = {{"c3", false}, {"c1"}, {"c2"}};
  book.AddNavigation("nav.xhtml", {{"One", "one.xhtml"}, {"Far", "two.xhtml#far", 2}, {"Extra", "extra.xhtml"}});
  return book;
}

TEST_F(EpubDocumentTest, ChaptersNotesAndDescriptionAreParts) {
  auto opened = Open(TwoChapters());
  ASSERT_TRUE(opened->loaded) << ToUtf8(opened->reason);
  // The aside leaves its chapter for the notes part, while the link to it stays in place. Targets
  // inside the book start with # and the document's path; outside ones stay as written. The extra
  // chapter comes last although the spine names it first, because it is not linear.
  EXPECT_EQ(Dump(*opened->document),
            "Main: One | First bold {#OEBPS/two.xhtml#far|there}. | Note{#OEBPS/one.xhtml#n1|1} here. | Two | Far "
            "text. | Out {http://example.com/|web}. | Extra | Text.\n"
            "notes: The note.\n"
            "#Description: metadata | \u00A0\u00A0title: The Book | \u00A0\u00A0creator: Ann Author | "
            "\u00A0\u00A0language: en\n");
  EXPECT_EQ(opened->document->DeclaredLanguage(), "en");
}

TEST_F(EpubDocumentTest, LinksAndContentsLeadToTheirAnchors) {
  auto opened = Open(TwoChapters());
  ASSERT_TRUE(opened->loaded);
  EpubDocument& document = *opened->document;
  // Paragraphs count through the whole main part: chapter one holds 0 to 2, chapter two 3 to 5 and
  // the extra one 6 and 7. A path without a fragment leads to the chapter's first paragraph, hence
  // 3 for two.xhtml but 4 for its #far. The note is paragraph 0 of part 1.
  struct Case {
    const char16_t* anchor;
    int32_t part, paragraph;
  } const cases[] = {
      {u"OEBPS/one.xhtml", 0, 0},   {u"OEBPS/two.xhtml#far", 0, 4}, {u"OEBPS/extra.xhtml", 0, 6},
      {u"OEBPS/one.xhtml#n1", 1, 0}, {u"OEBPS/two.xhtml", 0, 3},
  };
  for (const Case& c : cases) {
    TextPosition at;
    ASSERT_TRUE(document.FindAnchor(c.anchor, &at)) << ToUtf8(c.anchor);
    EXPECT_EQ(at.part, c.part) << ToUtf8(c.anchor);
    EXPECT_EQ(at.paragraph, c.paragraph) << ToUtf8(c.anchor);
  }
  TextPosition at;
  // A fragment that the chapter lacks fails the search; it does not fall back on the chapter's
  // start.
  EXPECT_FALSE(document.FindAnchor(u"OEBPS/two.xhtml#nowhere", &at));
  EXPECT_EQ(opened->record.entries, "1:0/0 2:0/4 1:0/6");
}

TEST_F(EpubDocumentTest, AttributeWordsShowTheTextsLook) {
  auto opened = Open(TwoChapters());
  ASSERT_TRUE(opened->loaded);
  const Paragraph p = opened->document->GetParagraph(0, 1);  // "First bold there."
  const std::u16string text(p.text.Data(), p.length);
  EXPECT_FALSE(p.attrs[text.find(u"First")] & attr::kBold);
  EXPECT_TRUE(p.attrs[text.find(u"bold")] & attr::kBold);
  const uint16_t link = p.attrs[text.find(u"there")];
  EXPECT_TRUE(link & attr::kUnderline);
  // Colour index 1 marks an ordinary link and 2 a note reference, which is how the two are told
  // apart here.
  EXPECT_EQ(attr::ColorIndex(link), 1);
  const Paragraph note = opened->document->GetParagraph(0, 2);
  EXPECT_EQ(attr::ColorIndex(note.attrs[4]), 2);  // the note reference "1"
  EXPECT_GT(attr::SizeStep(opened->document->GetParagraph(0, 0).attrs[0]), 0);  // the title
}

TEST_F(EpubDocumentTest, ChaptersAreReadAgainWhenShownAndGiveTheSameParagraphs) {
  EpubBuilder book;
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    book.items.push_back(EpubFixtureItem("c" + n, "c" + n + ".xhtml", "application/xhtml+xml",
                                         ChapterXhtml("Chapter " + n, "<p>Text of " + n + " <a href=\"c0.xhtml\">back</a>.</p>")));
    book.spine.push_back({"c" + n});
  }
  auto opened = Open(book);
  ASSERT_TRUE(opened->loaded);
  EpubDocument& document = *opened->document;
  // The main part's text is not kept: its records only measure it.
  const FictionBookTables& tables = document.Tables();
  // A part's paragraphs are a run in one table for the whole document, so the index is added to
  // firstParagraph.
  for (int32_t i = 0; i < document.ParagraphCount(0); ++i)
    EXPECT_NE(tables.paragraphs[static_cast<uint32_t>(tables.parts[0].firstParagraph + i)].kind, ParagraphRecord::kText);
  // Forwards, then backwards past the chapters kept read: the same text, lengths and links.
  std::vector<std::string> forwards;
  for (int32_t i = 0; i < document.ParagraphCount(0); ++i) {
    forwards.push_back(Shown(document, 0, i));
    // The length measured at loading must match the text read again from the chapter.
    EXPECT_EQ(static_cast<int32_t>(document.GetParagraph(0, i).length), document.ParagraphLength(0, i)) << i;
  }
  // Six chapters of a heading and one text paragraph make 12, and index 11 is the text of chapter
  // 5.
  ASSERT_EQ(forwards.size(), 12u);
  EXPECT_EQ(forwards[11], "Text of 5 {#OEBPS/c0.xhtml|back}.");
  for (int32_t i = document.ParagraphCount(0) - 1; i >= 0; --i) EXPECT_EQ(Shown(document, 0, i), forwards[i]) << i;
}

TEST_F(EpubDocumentTest, MissingChapterIsLeftOutAndTold) {
  EpubBuilder book = TwoChapters();
  // This is two.xhtml: it stays in the manifest and the spine, but its file is not written.
  book.items[1].inArchive = false;
  auto opened = Open(book);
  ASSERT_TRUE(opened->loaded);
  EXPECT_EQ(Dump(*opened->document).substr(0, 60).find("Far"), std::string::npos);
  bool told = false;
  for (const std::u16string& m : opened->messages)
    told |= ToUtf8(m) == "'OEBPS/two.xhtml' is not in the archive: the chapter is left out";
  EXPECT_TRUE(told);
}

TEST_F(EpubDocumentTest, ProtectedBookIsRefused) {
  EpubBuilder book;
  book.AddChapter("c1", "one.xhtml", "One");
  book.AddMember("META-INF/encryption.xml", testing::EncryptionXml({{"OEBPS/one.xhtml", testing::kAes128}}));
  auto opened = Open(book);
  EXPECT_FALSE(opened->loaded);
  EXPECT_EQ(ToUtf8(opened->reason), "the book is protected (DRM)");
}

}  // namespace
}  // namespace korvo
