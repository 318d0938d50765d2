/*
 * Checks how an EPUB is recognised and how its members are found and read. Recognition is tried
 * twice on the same bytes, once from the first 2048 alone and once from the opened archive, as the
 * two may rightly differ. The second test builds a zip whose names differ in case, clash or lie
 * too deep, and then finds, reads and locates members in it.
 */
#include "epub/epub_archive.h"

#include <gtest/gtest.h>

#include "epub/epub_fixture.h"
#include "support/zip_writer.h"

namespace korvo {
namespace {

using testing::EpubBuilder;
using testing::EpubTest;
using testing::ZipMemberOptions;
using testing::ZipWriter;

// Method 0 is a zip's plain storage, which leaves the data readable in the raw bytes; method 8,
// used below, is deflate.
ZipMemberOptions Stored() {
  ZipMemberOptions o;
  o.method = 0;
  return o;
}

TEST_F(EpubTest, RecognisedByTheFirstBytesOrByTheArchive) {
  // Members are written in the order given, which matters because the first bytes can show only
  // the member that comes first.
  const auto zip = [](const std::vector<std::pair<std::string, std::string>>& members, bool stored = true,
                      const std::string& extra = "") {
    ZipWriter w;
    for (const auto& [name, data] : members) {
      ZipMemberOptions o = Stored();
      if (!stored) o.method = 8;
      o.extraField = extra;
      w.Add(name, data, o);
    }
    return w.Finish();
  };
  const std::string kMimetype = "application/epub+zip";
  const std::string container = testing::ContainerXml("a.opf");
  struct Case {
    const char* name;
    std::string bytes;
    // The first bytes suffice only when the mimetype is stored and comes first. The archive can
    // also go by a mimetype found elsewhere or by META-INF/container.xml, but only at those exact
    // places and not in another folder.
    bool firstBytes, archive;
  } cases[] = {
      {"mimetype stored first", EpubBuilder().Build(), true, true},
      {"mimetype deflated and last",
       [] {
         EpubBuilder b;
         b.mimetype = EpubBuilder::Mimetype::kDeflatedLast;
         return b.Build();
       }(),
       false, true},
      {"no mimetype, a container", zip({{"META-INF/container.xml", container}}), false, true},
      {"mimetype first, deflated", zip({{"mimetype", kMimetype}}, false), false, true},
      {"mimetype with an extra field and a line end", zip({{"mimetype", kMimetype + "\r\n"}}, true, "\x01\x02\x00\x00"),
       true, true},
      {"mimetype of another kind", zip({{"mimetype", "application/zip"}, {"a.opf", "<package/>"}}), false, false},
      {"mimetype in a folder", zip({{"sub/mimetype", kMimetype}}), false, false},
      {"an archive of texts", zip({{"a.txt", "text"}, {"b/container.xml", container}}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the start is handed over, as a prefix of the file. A shorter archive is given whole.
    const std::string head = c.bytes.substr(0, 2048);
    EXPECT_EQ(LooksLikeEpub(reinterpret_cast<const uint8_t*>(head.data()), static_cast<uint32_t>(head.size())),
              c.firstBytes);
    std::unique_ptr<ZipArchive> archive = OpenArchive(c.bytes);
    EXPECT_EQ(IsEpubArchive(*archive), c.archive);
  }
  // The first bytes cut short of the mimetype's text say nothing.
  const std::string whole = EpubBuilder().Build();
  // A local header takes 30 bytes and the name 8, so without an extra field the text runs from 38
  // to 58. At 50 it ends after "application/", which other kinds share.
  EXPECT_FALSE(LooksLikeEpub(reinterpret_cast<const uint8_t*>(whole.data()), 50));
}

TEST_F(EpubTest, MembersAreFoundByPathAndReadUpToALimit) {
  ZipWriter w;
  w.AddDeflated("OEBPS/Text/Chapter.xhtml", std::string(5000, 'x'));
  w.AddStored("OEBPS/a.xhtml", "lower");
  w.AddStored("OEBPS/A.xhtml", "upper");
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "d/";
  w.AddStored(deep + "deep.opf", "<package/>");
  std::unique_ptr<ZipArchive> zip = OpenArchive(w.Finish());
  EpubArchive archive(*zip);

  ASSERT_NE(archive.Find(u"oebps/text/CHAPTER.XHTML"), nullptr);
  EXPECT_EQ(*archive.Find(u"oebps/text/CHAPTER.XHTML"), u"OEBPS/Text/Chapter.xhtml");
  // An exact spelling wins even though another member differs from it only by case.
  EXPECT_EQ(*archive.Find(u"OEBPS/A.xhtml"), u"OEBPS/A.xhtml");
  EXPECT_EQ(archive.Find(u"oebps/a.XHTML"), nullptr);  // two members are so spelled: neither is meant
  EXPECT_EQ(archive.Members().size(), 3u);             // the member 300 folders down is no part of a book

  std::string bytes;
  // Set to true first, so that the false expected below must have been written by Read.
  bool cut = true;
  ASSERT_TRUE(archive.Read(u"OEBPS/Text/Chapter.xhtml", 1 << 20, &bytes, &cut));
  EXPECT_EQ(bytes, std::string(5000, 'x'));
  EXPECT_FALSE(cut);
  // Reaching the limit is not a failure: the first 1000 of the 5000 bytes are given and the cut is
  // reported.
  ASSERT_TRUE(archive.Read(u"OEBPS/Text/Chapter.xhtml", 1000, &bytes, &cut));
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(archive.Read(u"OEBPS/a.xhtml", 1000, &bytes, &cut));
  EXPECT_EQ(bytes, "lower");
  EXPECT_FALSE(archive.Read(u"OEBPS/none.xhtml", 1000, &bytes, &cut));
  // A folder that only appears within the members' paths is not itself something to read.
  EXPECT_FALSE(archive.Read(u"OEBPS", 1000, &bytes, &cut));

  // The address is taken relative to the folder of the first path, OEBPS. That file need not
  // exist; this archive has no content.opf.
  const EpubTarget target = archive.Locate(u"OEBPS/content.opf", "text/chapter.xhtml#x");
  EXPECT_TRUE(target.present);
  EXPECT_EQ(target.path, u"OEBPS/Text/Chapter.xhtml");
  EXPECT_EQ(target.fragment, u"x");
  EXPECT_FALSE(archive.Locate(u"OEBPS/content.opf", "nowhere.xhtml").present);
}

}  // namespace
}  // namespace korvo
