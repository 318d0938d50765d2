/*
 * Loads complete books and checks the package that comes out: spine, contents and where they came
 * from, metadata, cover, encryption and messages. The tests mostly start from Chapters, a plain
 * two-chapter book, and change it, so a case shows what sets it apart. Load writes the book to a
 * temporary archive, reads it and hands back the package with its messages; Spine and Contents
 * shrink that package to strings. The tables run from sound books of both EPUB versions to damaged
 * ones, where the loader is expected to keep what it can and to say what went wrong.
 */
#include "epub/epub_loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "epub/epub_fixture.h"

namespace korvo {
namespace {

using testing::EpubBuilder;
using testing::EpubFixtureEntry;
using testing::EpubFixtureItem;
using testing::EpubTest;

// Three chapters and the entries that lead to them, with a second level under the first.
const std::vector<EpubFixtureEntry> kEntries = {
    {"One", "Text/one.xhtml", 1}, {"One, a part", "Text/one.xhtml#part", 2}, {"Two", "Text/two.xhtml", 1}};

// No contents document is added here, so a test picks the kind it needs. The order of the calls
// matters: another test relies on items[0] being one.xhtml and items[1] two.xhtml.
EpubBuilder Chapters() {
  EpubBuilder b;
  b.AddChapter("one", "Text/one.xhtml", "One").AddChapter("two", "Text/two.xhtml", "Two");
  return b;
}

// Works on its own copy, so that a case can give its altered book as a single expression inside
// the table.
EpubBuilder Changed(EpubBuilder b, const std::function<void(EpubBuilder&)>& change) {
  change(b);
  return b;
}

TEST_F(EpubTest, VariantsGiveTheirSpineAndContents) {
  const std::string kTwoChapters = "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml";
  const std::string kTwoEntries =
      "1 One>OEBPS/Text/one.xhtml | 2 One, a part>OEBPS/Text/one.xhtml#part | 1 Two>OEBPS/Text/two.xhtml";
  struct Case {
    const char* name;
    EpubBuilder book;
    std::string spine;
    std::string contents;
    EpubContentsSource source;
  } cases[] = {
      {"EPUB 2 with an NCX only",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.version = "2.0";
                 b.AddNcx("toc.ncx", kEntries);
               }),
       kTwoChapters, kTwoEntries, EpubContentsSource::kNcx},
      {"EPUB 3 with a navigation document only",
       Changed(Chapters(), [](EpubBuilder& b) { b.AddNavigation("nav.xhtml", kEntries); }), kTwoChapters, kTwoEntries,
       EpubContentsSource::kNavigation},
      {"both: the navigation document wins",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.AddNcx("toc.ncx", {{"From the NCX", "Text/one.xhtml"}});
                 b.AddNavigation("nav.xhtml", kEntries);
               }),
       kTwoChapters, kTwoEntries, EpubContentsSource::kNavigation},
      {"a navigation document without a toc falls back on the NCX",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.AddNcx("toc.ncx", {{"From the NCX", "Text/one.xhtml"}});
                 b.AddNavigation("nav.xhtml", {});
               }),
       kTwoChapters, "1 From the NCX>OEBPS/Text/one.xhtml", EpubContentsSource::kNcx},
      {"package and contents in folders of their own, hrefs climbing out of them",
       [] {
         EpubBuilder b;
         // Hrefs are relative to the document that holds them. From book/en/OPS the chapter's
         // ../text/one.xhtml is book/en/text/one.xhtml; the navigation document lies one folder
         // deeper, in OPS/nav, and needs ../../ for the same file. A leading slash starts at the
         // archive's root, so /cover.xhtml becomes cover.xhtml.
         b.packagePath = "book/en/OPS/package.opf";
         b.AddChapter("one", "../text/one.xhtml", "One");
         b.AddNavigation("nav/toc.xhtml", {{"One", "../../text/one.xhtml#start"}, {"Cover", "/cover.xhtml"}});
         b.AddNcx("../toc.ncx", {{"NCX", "text/one.xhtml"}});
         return b;
       }(),
       "book/en/text/one.xhtml", "1 One>book/en/text/one.xhtml#start | 1 Cover>cover.xhtml",
       EpubContentsSource::kNavigation},
      {"package at the root, NCX in a folder",
       [] {
         EpubBuilder b;
         b.packagePath = "content.opf";
         b.AddChapter("one", "one.xhtml", "One");
         b.AddNcx("nav/toc.ncx", {{"One", "../one.xhtml#a"}});
         return b;
       }(),
       "one.xhtml", "1 One>one.xhtml#a", EpubContentsSource::kNcx},
      {"percent-encoded, non-ASCII, percent-named and differently cased names",
       [] {
         EpubBuilder b;
         b.AddChapter("space", "Text/Chapter%201.xhtml", "Space");
         // The member is the name in the archive, set apart from the href so that the two can
         // differ. Here %20 must be decoded to find the file.
         b.items.back().member = "OEBPS/Text/Chapter 1.xhtml";
         b.AddChapter("encoded", "Text/%D0%93%D0%BB%D0%B0%D0%B2%D0%B0.xhtml", "Encoded");
         b.items.back().member = "OEBPS/Text/Глава.xhtml";
         b.AddChapter("raw", "Text/Глава 2.xhtml", "Raw");
         b.AddChapter("percent", "50%25.xhtml", "Percent");
         // Decoded, the href would name 50%.xhtml, which this archive does not hold; the member
         // whose name has the escape written out is the one to find.
         b.items.back().member = "OEBPS/50%25.xhtml";
         b.AddChapter("case", "Text/CH5.XHTML", "Case");
         // Differs from the href in case alone. The expected spine has the member's spelling, not
         // the href's.
         b.items.back().member = "OEBPS/Text/ch5.xhtml";
         b.AddNavigation("nav.xhtml", {{"Глава", "Text/%D0%93%D0%BB%D0%B0%D0%B2%D0%B0.xhtml#%C3%A9t%C3%A9"}});
         return b;
       }(),
       "OEBPS/Text/Chapter 1.xhtml OEBPS/Text/Глава.xhtml OEBPS/Text/Глава 2.xhtml OEBPS/50%25.xhtml "
       "OEBPS/Text/ch5.xhtml",
       "1 Глава>OEBPS/Text/Глава.xhtml#été", EpubContentsSource::kNavigation},
      {"linear=\"no\" items follow the main flow in their order",
       [] {
         EpubBuilder b;
         // First in the spine, yet expected behind one and two; extra comes after it because the
         // items out of the main flow keep their order among themselves.
         b.AddChapter("notes", "notes.xhtml", "Notes", false);
         b.AddChapter("one", "one.xhtml", "One");
         b.AddChapter("extra", "extra.xhtml", "Extra", false);
         b.AddChapter("two", "two.xhtml", "Two");
         b.spine.push_back({"one", true});  // named twice: read once
         b.spine.push_back({"no-such-item", true});
         return b;
       }(),
       "OEBPS/one.xhtml OEBPS/two.xhtml (OEBPS/notes.xhtml) (OEBPS/extra.xhtml)", "", EpubContentsSource::kNone},
      {"spine items that point into a document",
       [] {
         EpubBuilder b;
         b.AddChapter("whole", "all.xhtml", "All");
         // The two items share one file but differ by fragment, so both stay in the spine, unlike
         // an item named twice.
         b.items.push_back(EpubFixtureItem("second", "all.xhtml#second", "application/xhtml+xml"));
         b.items.back().inArchive = false;  // the member is there already
         b.spine.push_back({"second", true});
         return b;
       }(),
       "OEBPS/all.xhtml OEBPS/all.xhtml#second", "", EpubContentsSource::kNone},
      {"a manifest without a spine is read in its order",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 // With no spine the chapters are taken from the manifest. The navigation document
                 // and the picture added below are in the manifest too and must not turn up as
                 // chapters.
                 b.spine.clear();
                 b.AddNavigation("nav.xhtml", kEntries);
                 b.items.push_back(EpubFixtureItem("pic", "a.png", "image/png", "png"));
               }),
       kTwoChapters, kTwoEntries, EpubContentsSource::kNavigation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadedEpub epub = Load(c.book);
    // A book that failed to load leaves nothing to compare, so the test stops here with its
    // messages; the cases behind it do not run.
    ASSERT_TRUE(epub.loaded) << epub.Messages();
    EXPECT_EQ(testing::Spine(epub.package), c.spine);
    EXPECT_EQ(testing::Contents(epub.package), c.contents);
    EXPECT_EQ(epub.package.contentsSource, c.source);
    EXPECT_FALSE(epub.package.protection.protectedBook);
  }
}

TEST_F(EpubTest, EntitiesAreTheirCharacters) {
  EpubBuilder b = Chapters();
  // XML itself knows just five named entities, and none of these is among them. The package does
  // not declare them either, which makes it not well-formed.
  b.metadata = "<dc:title>A&nbsp;Book &mdash; One</dc:title><dc:creator>Jos&eacute;</dc:creator>";
  // A document that names an outside DTD may use them as it stands; one without is mended.
  std::string nav = testing::NavigationXhtml({{"One&nbsp;&hellip;", "Text/one.xhtml"}});
  nav.insert(nav.find("<html"),
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
             "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n");
  b.items.push_back(EpubFixtureItem("nav", "nav.xhtml", "application/xhtml+xml", nav, "nav"));
  const testing::LoadedEpub epub = Load(b);
  EXPECT_EQ(ToUtf8(epub.package.metadata.title), "A\u00A0Book \u2014 One");
  ASSERT_EQ(epub.package.metadata.creators.size(), 1u);
  EXPECT_EQ(ToUtf8(epub.package.metadata.creators[0].name), "José");
  EXPECT_EQ(testing::Contents(epub.package), "1 One\u00A0\u2026>OEBPS/Text/one.xhtml");
  // The whole text is compared, so a message about nav.xhtml would fail too: its outside DTD may
  // declare the entities, and they are taken without mending.
  EXPECT_EQ(epub.Messages(), "'OEBPS/content.opf' is not well-formed (undefined entity at line 3): it was mended\n");
}

TEST_F(EpubTest, MetadataOfEpub2AndEpub3) {
  EpubBuilder epub2 = Chapters();
  epub2.version = "2.0";
  // Holds rivals for several fields. The first title is taken, with its line break and spaces
  // folded to one space; the identifier is the one with the id bookid, not the ISBN before it; the
  // publication date beats the modification date that precedes it. The empty creator is dropped,
  // which leaves two people. The escaped description is decoded once, so its p tags remain as
  // text.
  epub2.metadata =
      "<dc:title>  The\n  Title </dc:title><dc:title>Second title</dc:title>"
      "<dc:creator opf:role=\"aut\" opf:file-as=\"Tolstoy, Leo\">Leo Tolstoy</dc:creator>"
      "<dc:contributor opf:role=\"trl\">A Translator</dc:contributor><dc:creator></dc:creator>"
      "<dc:identifier opf:scheme=\"ISBN\">978-0</dc:identifier><dc:identifier id=\"bookid\">urn:uuid:1</dc:identifier>"
      "<dc:date opf:event=\"modification\">2020-01-01</dc:date><dc:date opf:event=\"publication\">1869</dc:date>"
      "<dc:language>ru</dc:language><dc:publisher>House</dc:publisher>"
      "<dc:description>&lt;p&gt;About   it&lt;/p&gt;</dc:description><meta name=\"cover\" content=\"cover-pic\"/>";
  epub2.items.push_back(EpubFixtureItem("cover-pic", "cover.jpg", "image/jpeg", "jpeg"));

  EpubBuilder epub3 = Chapters();
  // Here meta elements refine others by id. The title typed as main wins although the subtitle
  // comes first, and the date comes from dc:date, not from the later dcterms:modified.
  epub3.metadata =
      "<dc:title id=\"t1\">Subtitle first</dc:title><dc:title id=\"t2\">Main Title</dc:title>"
      "<meta refines=\"#t1\" property=\"title-type\">subtitle</meta>"
      "<meta refines=\"#t2\" property=\"title-type\">main</meta>"
      "<dc:creator id=\"c1\">Ann Author</dc:creator><meta refines=\"#c1\" property=\"role\" "
      "scheme=\"marc:relators\">aut</meta><meta refines=\"#c1\" property=\"file-as\">Author, Ann</meta>"
      "<dc:identifier id=\"bookid\">urn:isbn:1</dc:identifier><dc:date>2011-05-06</dc:date>"
      "<meta property=\"dcterms:modified\">2012-01-01T00:00:00Z</meta><dc:language>ja</dc:language>";
  epub3.items.push_back(EpubFixtureItem("not-cover", "a.png", "image/png", "png"));
  epub3.items.push_back(EpubFixtureItem("c", "images/cover.png", "image/png", "png", "cover-image"));
  epub3.spineAttributes = " page-progression-direction=\"rtl\"";

  EpubBuilder coverByHref = Chapters();
  // In the first book the content is a manifest id; here it holds the picture's href, and the
  // cover is still expected to be found.
  coverByHref.metadata = "<meta name=\"cover\" content=\"images/c.jpg\"/>";
  coverByHref.items.push_back(EpubFixtureItem("pic", "images/c.jpg", "image/jpeg", "jpeg"));

  const EpubPackage two = Load(epub2).package;
  EXPECT_EQ(ToUtf8(two.version), "2.0");
  EXPECT_EQ(ToUtf8(two.metadata.title), "The Title");
  ASSERT_EQ(two.metadata.creators.size(), 2u);
  EXPECT_EQ(ToUtf8(two.metadata.creators[0].name), "Leo Tolstoy");
  EXPECT_EQ(ToUtf8(two.metadata.creators[0].role), "aut");
  EXPECT_EQ(ToUtf8(two.metadata.creators[0].fileAs), "Tolstoy, Leo");
  EXPECT_FALSE(two.metadata.creators[0].contributor);
  EXPECT_EQ(ToUtf8(two.metadata.creators[1].role), "trl");
  EXPECT_TRUE(two.metadata.creators[1].contributor);
  EXPECT_EQ(ToUtf8(two.metadata.identifier), "urn:uuid:1");
  EXPECT_EQ(ToUtf8(two.metadata.date), "1869");
  EXPECT_EQ(ToUtf8(two.metadata.language), "ru");
  EXPECT_EQ(ToUtf8(two.metadata.publisher), "House");
  EXPECT_EQ(ToUtf8(two.metadata.description), "<p>About it</p>");
  // The cover is an index into the manifest, so it must be known not to be negative before the
  // next line uses it.
  ASSERT_GE(two.cover, 0);
  EXPECT_EQ(ToUtf8(two.manifest[two.cover].path), "OEBPS/cover.jpg");
  EXPECT_EQ(two.progression, EpubPageProgression::kDefault);

  const EpubPackage three = Load(epub3).package;
  EXPECT_EQ(ToUtf8(three.metadata.title), "Main Title");
  ASSERT_EQ(three.metadata.creators.size(), 1u);
  EXPECT_EQ(ToUtf8(three.metadata.creators[0].role), "aut");
  EXPECT_EQ(ToUtf8(three.metadata.creators[0].fileAs), "Author, Ann");
  EXPECT_EQ(ToUtf8(three.metadata.identifier), "urn:isbn:1");
  EXPECT_EQ(ToUtf8(three.metadata.date), "2011-05-06");
  ASSERT_GE(three.cover, 0);
  EXPECT_EQ(ToUtf8(three.manifest[three.cover].path), "OEBPS/images/cover.png");
  EXPECT_EQ(three.progression, EpubPageProgression::kRightToLeft);

  const EpubPackage byHref = Load(coverByHref).package;
  ASSERT_GE(byHref.cover, 0);
  EXPECT_EQ(ToUtf8(byHref.manifest[byHref.cover].id), "pic");
}

TEST_F(EpubTest, TheNcxIsTheOneTheSpineNames) {
  EpubBuilder named = Chapters();
  // This NCX goes first in the manifest. The toc attribute then has to pick the second by its id;
  // once the attribute is cleared, the first of the two with the right media type wins.
  named.AddNcx("old.ncx", {{"Old", "Text/one.xhtml"}});
  named.items.push_back(
      EpubFixtureItem("toc", "toc.ncx", "application/x-dtbncx+xml", testing::NcxXml({{"Named", "Text/two.xhtml"}})));
  named.spineAttributes = " toc=\"toc\"";
  EXPECT_EQ(testing::Contents(Load(named).package), "1 Named>OEBPS/Text/two.xhtml");
  // Without the attribute the NCX is known by its media type.
  named.spineAttributes.clear();
  EXPECT_EQ(testing::Contents(Load(named).package), "1 Old>OEBPS/Text/one.xhtml");
}

TEST_F(EpubTest, MissingItemsAreKeptAndTold) {
  EpubBuilder b = Chapters();
  b.items[1].inArchive = false;
  b.items.push_back(EpubFixtureItem("pic", "images/a.png", "image/png"));
  // Twelve ids for one file name: missing items are counted by manifest entry, not by file.
  for (int i = 0; i < 12; ++i) b.items.push_back(EpubFixtureItem("f" + std::to_string(i), "f.otf", "font/otf"));
  // Index 0 stays in the archive and index 1 was taken out above. That makes 14 missing items:
  // two.xhtml, the picture and 12 fonts.
  for (size_t i = 2; i < b.items.size(); ++i) b.items[i].inArchive = false;
  const testing::LoadedEpub epub = Load(b);
  ASSERT_TRUE(epub.loaded);
  EXPECT_EQ(testing::Spine(epub.package), "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml");
  EXPECT_TRUE(epub.package.manifest[0].present);
  EXPECT_FALSE(epub.package.manifest[1].present);
  EXPECT_FALSE(epub.package.manifest[2].present);
  const std::string messages = epub.Messages();
  EXPECT_NE(messages.find("'OEBPS/Text/two.xhtml' (manifest item 'two') is not in the archive"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("'OEBPS/images/a.png'"), std::string::npos) << messages;
  // Ten items are told by name and the rest as a number: 14 - 10 = 4.
  EXPECT_NE(messages.find("4 more manifest items are not in the archive"), std::string::npos) << messages;
}

TEST_F(EpubTest, EncryptionOfDocumentsIsProtectionAndFontObfuscationIsNot) {
  // Builds a book with a font and a picture beside the chapters, so that encryption can be tried
  // on different kinds of resource. The list pairs a path in the archive with its algorithm.
  const auto book = [](const std::vector<std::pair<std::string, std::string>>& encrypted) {
    EpubBuilder b = Chapters();
    b.items.push_back(EpubFixtureItem("font", "fonts/a.otf", "font/otf", "font"));
    b.items.push_back(EpubFixtureItem("pic", "a.png", "image/png", "png"));
    b.AddMember("META-INF/encryption.xml", testing::EncryptionXml(encrypted));
    return b;
  };
  const std::string kDrm = testing::kAes128;
  const std::string kIdpf = testing::kFontObfuscation;
  const std::string kAdobe = testing::kAdobeFontObfuscation;
  struct Case {
    const char* name;
    EpubBuilder book;
    std::string algorithm;  // empty: not protected
    uint32_t documents, obfuscated;
  } cases[] = {
      {"a chapter encrypted", book({{"OEBPS/fonts/a.otf", kIdpf}, {"OEBPS/Text/two.xhtml", kDrm}}), kDrm, 1, 1},
      {"an unknown algorithm", book({{"OEBPS/Text/one.xhtml", "urn:x-kobo:drm"}}), "urn:x-kobo:drm", 1, 0},
      {"a percent-encoded reference", book({{"OEBPS/Text/one%2Exhtml", kDrm}}), kDrm, 1, 0},
      {"fonts obfuscated two ways", book({{"OEBPS/fonts/a.otf", kIdpf}, {"OEBPS/fonts/a.otf", kAdobe}}), "", 0, 2},
      {"a picture encrypted, no document", book({{"OEBPS/a.png", kDrm}}), "", 0, 0},
      {"an empty list", book({}), "", 0, 0},
      {"licence files without a list",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.AddMember("META-INF/rights.xml", "<rights/>");
                 b.AddMember("META-INF/license.lcpl", "{}");
               }),
       "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadedEpub epub = Load(c.book);
    ASSERT_TRUE(epub.loaded);
    EXPECT_EQ(epub.package.protection.protectedBook, !c.algorithm.empty());
    EXPECT_EQ(ToUtf8(epub.package.protection.algorithm), c.algorithm);
    EXPECT_EQ(epub.package.protection.encryptedDocuments, c.documents);
    EXPECT_EQ(epub.package.protection.obfuscatedResources, c.obfuscated);
  }
}

// The last case pads the manifest with 9 MiB, past the 8 MiB that are read. The spine behind the
// padding is lost, but both items stand before it and are taken in manifest order.
TEST_F(EpubTest, DamagedBooksGiveWhatCanBeRead) {
  const auto package = [](const std::string& text) {
    EpubBuilder b = Chapters();
    b.package = text;
    return b;
  };
  const std::string built = Chapters().PackageDocument();
  // The cut falls before the second item, so the spine is gone as well. The first chapter is then
  // read in manifest order, which is why the expected spine holds it alone.
  const std::string manifestOnly = built.substr(0, built.find("<item id=\"two\""));
  std::string deepNavigation = "<html><body><nav epub:type=\"toc\">";
  // Opens 3000 lists inside one another and closes just the last, to reach the depth limit the
  // expected message speaks of.
  for (int i = 0; i < 3000; ++i) deepNavigation += "<ol><li><a href=\"Text/one.xhtml\">Deep</a>";
  deepNavigation += "</li></ol></nav></body></html>";
  std::string deepNcx = "<ncx><navMap>";
  for (int i = 0; i < 3000; ++i)
    deepNcx += "<navPoint><navLabel><text>N</text></navLabel><content src=\"Text/one.xhtml\"/>";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE package [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  // Defines b to l, each as ten references to the entity before it, so that l stands for ten to
  // the power of 11 copies of a. Expanding it in full would exhaust memory, and the title below
  // refers to it.
  for (int i = 1; i < 12; ++i) {
    laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "]>" + built.substr(built.find("<package"));
  // The 27 is the length of the title element being replaced: 10 for the opening tag, 6 for the
  // text and 11 for the closing tag.
  laughs.replace(laughs.find("<dc:title>A Book</dc:title>"), 27, "<dc:title>&l;</dc:title>");

  struct Case {
    const char* name;
    EpubBuilder book;
    bool loaded;
    std::string spine;
    // Found as a substring, so other messages may stand beside it. An empty string is stricter: it
    // demands that the book gives no message at all.
    std::string message;  // a line the messages hold
  } cases[] = {
      {"no container: the package is looked for", Changed(Chapters(), [](EpubBuilder& b) { b.withContainer = false; }),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "'OEBPS/content.opf' is read as the package document"},
      {"a container that is not well-formed",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.container =
                     "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                     "media-type=\"application/oebps-package+xml\"></container>";
               }),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "'META-INF/container.xml' is not well-formed"},
      {"a container naming a package that is not there",
       Changed(Chapters(), [](EpubBuilder& b) { b.container = testing::ContainerXml("OEBPS/gone.opf"); }), true,
       "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "The package document 'OEBPS/gone.opf' is not in the archive"},
      {"a container of noise", Changed(Chapters(), [](EpubBuilder& b) { b.container = std::string("\0\xFF\x01<", 4); }),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "'OEBPS/content.opf' is read as the package document"},
      {"several renditions: the first package, not the first rootfile, nor the package nearest the root",
       Changed(Chapters(),
               [](EpubBuilder& b) {
                 b.packagePath = "OPS/book.opf";
                 b.container =
                     "<container><rootfiles><rootfile full-path=\"book.pdf\" media-type=\"application/pdf\"/>"
                     "<rootfile full-path=\"OPS/book.opf\" media-type=\"application/oebps-package+xml\"/>"
                     "</rootfiles></container>";
                 // A package at the root that a search might prefer; the expected spine shows that
                 // the container was followed instead.
                 b.AddMember("decoy.opf", "<package><manifest/></package>");
               }),
       true, "OPS/Text/one.xhtml OPS/Text/two.xhtml", ""},
      {"no package anywhere",
       Changed(EpubBuilder(),
               [](EpubBuilder& b) {
                 // The container names nothing and the package has a name without the opf ending,
                 // so neither way of finding it succeeds.
                 b.container = "<container/>";
                 b.packagePath = "content.xml";
               }),
       false, "", "The archive holds no package document"},
      {"a package that is not well-formed",
       package("<package><metadata><dc:title>Fish & Chips<br></dc:title></metadata><manifest>"
               "<item id=\"one\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\">"
               "<item id=\"two\" href=\"Text/two.xhtml\" media-type=\"application/xhtml+xml\">"
               "</manifest><spine><itemref idref=\"two\"></spine></package>"),
       true, "OEBPS/Text/two.xhtml", "'OEBPS/content.opf' is not well-formed"},
      {"a package cut in its manifest", package(manifestOnly), true, "OEBPS/Text/one.xhtml",
       "'OEBPS/content.opf' is damaged"},
      {"a package of noise", package(std::string("\x89PNG\r\n\x1A\n\0\0\0", 11)), true, "", "is damaged"},
      {"a package of the old kind, names in capitals",
       package("<package><metadata><dc-metadata><dc:Title>Old</dc:Title></dc-metadata></metadata><Manifest>"
               "<Item id=\"one\" href=\"Text/one.xhtml\" media-type=\"text/html\"/></Manifest>"
               "<Spine><ItemRef idref=\"one\"/></Spine></package>"),
       true, "OEBPS/Text/one.xhtml", ""},
      {"a package in UTF-16",
       package("\xFF\xFE" +
               [&] {
                 // Behind the byte order mark the text is little-endian: the low byte, then a
                 // zero. This widening is right as long as the built package is plain ASCII.
                 std::string wide;
                 for (char c : built) wide += std::string{c, '\0'};
                 // The declared encoding must change along with the bytes. The 9 bytes cover UTF-8
                 // without the zero that follows the 8; the 11 new ones end in the same way, so
                 // that zero now completes the 6. Lengths are given because the text holds zero
                 // bytes, and the literal is split so that \0 and the digit 1 do not merge into
                 // one escape.
                 return wide.replace(wide.find(std::string("U\0T\0F\0-\0"
                                                           "8",
                                                           9)),
                                     9,
                                     std::string("U\0T\0F\0-\0"
                                                 "1\0"
                                                 "6",
                                                 11));
               }()),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", ""},
      // The repair knows no declared entity: the second reading shows the reference as text.
      {"entities that multiply", package(laughs), true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml",
       "'OEBPS/content.opf' is not well-formed ("},
      {"contents nested past all reason",
       Changed(Chapters(),
               [&](EpubBuilder& b) {
                 b.items.push_back(EpubFixtureItem("nav", "nav.xhtml", "application/xhtml+xml", deepNavigation, "nav"));
                 b.AddNcx("toc.ncx", {});
                 // AddNcx declares an NCX without entries and its text is then swapped for the
                 // deep one, which relies on that item being the last added.
                 b.items.back().data = deepNcx;
               }),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "'OEBPS/nav.xhtml' is damaged (elements nested too deep)"},
      {"a package longer than is read",
       package(built.substr(0, built.find("</manifest>")) + "<!--" + std::string(9 << 20, 'x') + "-->" +
               built.substr(built.find("</manifest>"))),
       true, "OEBPS/Text/one.xhtml OEBPS/Text/two.xhtml", "'OEBPS/content.opf' is longer than 8 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::LoadedEpub epub = Load(c.book);
    EXPECT_EQ(epub.loaded, c.loaded);
    EXPECT_EQ(testing::Spine(epub.package), c.spine);
    const std::string messages = epub.Messages();
    if (c.message.empty()) {
      EXPECT_EQ(messages, "");
    } else {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
  }
}

TEST_F(EpubTest, APackageInASingleByteCodePage) {
  EpubBuilder b = Chapters();
  // In windows-1252 the bytes 93 and 94 are curly quotes, whereas Latin-1 has control codes there,
  // so the declared encoding must be followed exactly.
  b.package =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><package><metadata><dc:title>Caf\xE9 \x93Noir\x94"
      "</dc:title></metadata><manifest><item id=\"one\" href=\"Text/one.xhtml\" "
      "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"one\"/></spine></package>";
  EXPECT_EQ(ToUtf8(Load(b).package.metadata.title), "Café \u201CNoir\u201D");
  // Not well-formed as well: the repair reads single bytes as such.
  b.package->replace(b.package->find("Caf"), 3, "Fish & Caf");
  // The bare ampersand forces the repair, and the bytes above 7F must still come out by the same
  // code page.
  EXPECT_EQ(ToUtf8(Load(b).package.metadata.title), "Fish & Café \u201CNoir\u201D");
}

}  // namespace
}  // namespace korvo
