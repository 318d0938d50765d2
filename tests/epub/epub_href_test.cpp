/*
 * Checks how an href in a book's document becomes a path within the archive and a fragment,
 * including percent-encoding, dot segments and addresses that lead outside.
 */
#include "epub/epub_href.h"

#include <gtest/gtest.h>

#include "platform/utf.h"

namespace korvo {
namespace {

// The base is the document's folder, not the document. Climbing stops at the archive's root, so
// four ../ from OEBPS/Text still give up.xhtml. Broken escapes such as %zz stay as text, a
// backslash counts as a slash, and a query is dropped while the fragment after it is kept.
TEST(EpubHrefTest, HrefsAreResolvedAgainstTheirDocument) {
  struct Case {
    const char* document;
    const char* href;
    const char* path;  // null: external
    const char* fragment;
  } cases[] = {
      {"OEBPS/Text/ch1.xhtml", "ch2.xhtml", "OEBPS/Text/ch2.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "../Images/a.png", "OEBPS/Images/a.png", ""},
      {"OEBPS/Text/ch1.xhtml", "./a/./b/../c.xhtml", "OEBPS/Text/a/c.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "../../../../up.xhtml", "up.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "/OPS/rooted.xhtml", "OPS/rooted.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "#note1", "OEBPS/Text/ch1.xhtml", "note1"},
      {"OEBPS/Text/ch1.xhtml", "ch2.xhtml#", "OEBPS/Text/ch2.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "a%20b.xhtml#f%C3%A9te", "OEBPS/Text/a b.xhtml", "féte"},
      {"OEBPS/Text/ch1.xhtml", "%D0%93%D0%BB%D0%B0%D0%B2%D0%B0.xhtml", "OEBPS/Text/Глава.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "Глава.xhtml", "OEBPS/Text/Глава.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "100%.xhtml", "OEBPS/Text/100%.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "bad%zz%2.xhtml", "OEBPS/Text/bad%zz%2.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "  spaced.xhtml\n", "OEBPS/Text/spaced.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "Sub\\win.xhtml", "OEBPS/Text/Sub/win.xhtml", ""},
      {"OEBPS/Text/ch1.xhtml", "q.xhtml?x=1#f", "OEBPS/Text/q.xhtml", "f"},
      {"OEBPS/Text/ch1.xhtml", "http://example.com/a.xhtml", nullptr, ""},
      {"OEBPS/Text/ch1.xhtml", "mailto:someone@example.com", nullptr, ""},
      {"OEBPS/Text/ch1.xhtml", "data:image/png;base64,AAAA", nullptr, ""},
      {"content.opf", "one.xhtml", "one.xhtml", ""},
      {"", "META-INF/../OEBPS/a.opf", "OEBPS/a.opf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.document) + " + " + c.href);
    const EpubHref href = ResolveHref(FromUtf8(c.document), c.href);
    EXPECT_EQ(href.external, c.path == nullptr);
    // An external address must leave the path empty, and a null expectation may not reach the
    // string comparison.
    EXPECT_EQ(ToUtf8(href.path), c.path ? c.path : "");
    EXPECT_EQ(ToUtf8(href.fragment), c.fragment);
  }
}

TEST(EpubHrefTest, PercentSignsMayBeTakenAsTheyStand) {
  // Without decoding, 50%25 stays a literal name; with it, %25 becomes a percent sign and the path
  // ends in 50%.xhtml.
  const EpubHref literal = ResolveHref(u"OEBPS/a.opf", "50%25.xhtml", false);
  EXPECT_EQ(ToUtf8(literal.path), "OEBPS/50%25.xhtml");
  EXPECT_EQ(ToUtf8(ResolveHref(u"OEBPS/a.opf", "50%25.xhtml").path), "OEBPS/50%.xhtml");
}

}  // namespace
}  // namespace korvo
