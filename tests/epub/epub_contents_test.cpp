/*
 * Reads contents documents of both kinds, an EPUB 3 navigation document and an NCX, and compares
 * the entries they give with one short string per case. Two helpers wrap a case's fragment in a
 * root element with its namespaces. The test then places the document in a one-chapter book,
 * declares it the way the matching EPUB version does and loads the whole package, so the way from
 * manifest to contents list is covered together with the parsing.
 */
#include "epub/epub_contents.h"

#include <gtest/gtest.h>

#include "epub/epub_fixture.h"

namespace korvo {
namespace {

using testing::EpubBuilder;
using testing::EpubFixtureItem;
using testing::EpubTest;

// The epub prefix is bound here because the cases select their list by epub:type; the markup in
// navs goes straight into the body.
std::string Navigation(const std::string& navs) {
  return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\">"
         "<body>" +
         navs + "</body></html>";
}

// What is passed as after lands behind the closed navMap but still inside the ncx root, where the
// page list case needs it.
std::string Ncx(const std::string& map, const std::string& after = "") {
  return "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>" + map + "</navMap>" +
         after + "</ncx>";
}

TEST_F(EpubTest, ContentsDocumentsAsBooksWriteThem) {
  struct Case {
    const char* name;
    std::string document;
    // Must agree with the helper that wrapped the document, since it decides how the manifest
    // declares it.
    bool ncx;
    std::string contents;
  } cases[] = {
      {"headings over links, marked-up labels, a heading wrapping its link",
       Navigation(
           "<nav epub:type=\"toc\"><ol><li><span>Part I</span><ol><li><a href=\"a.xhtml\">Chapter "
           "<em>One</em>\n  </a></li></ol></li><li><span><a href=\"b.xhtml#x\">Wrapped</a></span></li></ol></nav>"),
       false, "1 Part I> | 2 Chapter One>OEBPS/a.xhtml | 1 Wrapped>OEBPS/b.xhtml#x"},
      {"a link that shows a picture is named by its title",
       Navigation("<nav epub:type=\"toc\"><ol><li><a href=\"c.xhtml\" title=\"Plates\"><img src=\"p.png\" alt=\"\"/>"
                  "</a></li><li><a href=\"d.xhtml\"></a></li></ol></nav>"),
       false, "1 Plates>OEBPS/c.xhtml | 1 >OEBPS/d.xhtml"},
      {"what follows an item's own list labels nothing",
       Navigation("<nav epub:type=\"toc\"><ol><li><ol><li><a href=\"a.xhtml\">Inner</a></li></ol>"
                  "<a href=\"late.xhtml\">Late</a></li><li><a href=\"b.xhtml\">Next</a></li></ol></nav>"),
       false, "2 Inner>OEBPS/a.xhtml | 1 Next>OEBPS/b.xhtml"},
      {"a list right inside a list is a level down; a link out of the book leads nowhere",
       Navigation("<nav epub:type=\"toc\"><ol><li><a href=\"a.xhtml\">A</a></li><ol><li><a href=\"b.xhtml\">B</a></li>"
                  "</ol><li><a href=\"http://example.com/\">Web</a></li></ol></nav>"),
       false, "1 A>OEBPS/a.xhtml | 2 B>OEBPS/b.xhtml | 1 Web>"},
      {"only the toc nav, known by its type or its role, and only the first",
       Navigation("<nav epub:type=\"page-list\"><ol><li><a href=\"a.xhtml#p1\">1</a></li></ol></nav>"
                  "<nav role=\"doc-toc\"><ol><li><a href=\"a.xhtml\">By role</a></li></ol></nav>"
                  "<nav epub:type=\"toc\"><ol><li><a href=\"b.xhtml\">Second toc</a></li></ol></nav>"),
       false, "1 By role>OEBPS/a.xhtml"},
      {"NCX: nested points, the first label and the first content of each, no page list",
       Ncx("<navPoint><content src=\"a.xhtml\"/><navLabel><text>A</text></navLabel><navLabel><text>Other "
           "language</text></navLabel><content src=\"z.xhtml\"/><navPoint><navLabel><text> A\n one </text>"
           "</navLabel><content src=\"a.xhtml#one\"/></navPoint></navPoint><navPoint><navLabel><text>B</text>"
           "</navLabel><content src=\"sub/b.xhtml\"/></navPoint><navPoint><navLabel><text></text></navLabel>"
           "</navPoint>",
           "<pageList><pageTarget><navLabel><text>1</text></navLabel><content src=\"a.xhtml#p1\"/></pageTarget>"
           "</pageList>"),
       true, "1 A>OEBPS/a.xhtml | 2 A one>OEBPS/a.xhtml#one | 1 B>OEBPS/sub/b.xhtml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpubBuilder b;
    // Entries that lead to b.xhtml or sub/b.xhtml are expected whole and without a message
    // although this is the one chapter added, so a target need not exist to be listed.
    b.AddChapter("a", "a.xhtml", "A");
    if (c.ncx) {
      b.version = "2.0";
      b.items.push_back(EpubFixtureItem("ncx", "toc.ncx", "application/x-dtbncx+xml", c.document));
      // Points at the item by its manifest id, so this value and the first argument above must
      // stay equal.
      b.spineAttributes = " toc=\"ncx\"";
    } else {
      // The last argument is the manifest property by which EPUB 3 marks its navigation document.
      b.items.push_back(EpubFixtureItem("nav", "nav.xhtml", "application/xhtml+xml", c.document, "nav"));
    }
    const testing::LoadedEpub epub = Load(b);
    EXPECT_EQ(testing::Contents(epub.package), c.contents);
    EXPECT_EQ(epub.messages.size(), 0u) << epub.Messages();
  }
}

}  // namespace
}  // namespace korvo
