/*
 * Builds ZIP archives in memory with ZipWriter, writes each to a temporary file and checks what
 * ZipArchive makes of it. Cases go through the fixture: Archive writes the bytes and reads the
 * directory, Listing walks the current directory, and Member follows a path and reads one member
 * to its end. The archive keeps a current directory and a listing position, so the order of calls
 * on one archive matters, and several tests rely on state left by earlier steps. Well-formed
 * archives must give back exact bytes, while lying sizes, damage and truncation must end in a
 * refusal, a null member or a stream no longer than its stated length.
 */
#include "sources/zip_archive.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <set>

#include "sources/stream_fixture.h"
#include "support/zip_writer.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using testing::MixedText;
using testing::RawDeflate;
using testing::ZipMemberOptions;
using testing::ZipWriter;

// Gives each test a fresh temporary folder through SmallBlockTest, and every Archive call writes a
// new file there. Blocks are 8192 bytes, so texts of a few tens of kilobytes already span several
// of them.
class ZipArchiveTest : public testing::SmallBlockTest {
 protected:
  // The archive, its directory read; null when ReadDirectory fails.
  std::unique_ptr<ZipArchive> Archive(const std::string& bytes, int32_t nameCodePage = kZipNamesByHost) {
    auto archive = std::make_unique<ZipArchive>(WriteAndOpen(bytes), nameCodePage);
    // A null return means that the directory was refused, which tests read as "not usable". It
    // says nothing about single members, which can still fail to open later.
    if (!archive->ReadDirectory()) return nullptr;
    return archive;
  }
  // The member's bytes through a BufferedStream, or "<absent>".
  std::string Member(const std::string& bytes, const std::u16string& path) {
    auto archive = Archive(bytes);
    if (!archive) return "<unusable>";
    // Splits at the last slash, since OpenMember looks only in the current directory. "dir/b.txt"
    // becomes ChangeDirectory("dir") and OpenMember("b.txt"); a path without a slash is opened
    // straight from the root, where a new archive starts.
    size_t slash = path.rfind(u'/');
    if (slash != std::u16string::npos && !archive->ChangeDirectory(path.substr(0, slash))) return "<absent>";
    auto member = archive->OpenMember(path.substr(slash == std::u16string::npos ? 0 : slash + 1), kBlock);
    if (!member) return "<absent>";
    BufferedStream reader(std::move(member));
    return testing::ReadAll(reader);
  }
  // Flattens a listing to strings that tests can compare: a folder "books" gives "books/" and a
  // member of five bytes gives "top.txt:5". StartListing must come first, as NextEntry goes on
  // from wherever the archive's listing stands.
  static std::vector<std::string> Listing(ZipArchive& archive) {
    std::vector<std::string> names;
    archive.StartListing();
    std::u16string name;
    bool isDirectory;
    uint64_t size;
    while (archive.NextEntry(name, isDirectory, size))
      names.push_back(ToUtf8(name) + (isDirectory ? "/" : ":" + std::to_string(size)));
    return names;
  }
};

// Lets a test change one option inside an expression. The parameter is a plain function pointer,
// so only lambdas that capture nothing can be passed.
ZipMemberOptions With(void (*change)(ZipMemberOptions&)) {
  ZipMemberOptions o;
  change(o);
  return o;
}

// Turns each pair of hex digits into one byte, so "504b" gives "PK". The loop tests both
// characters of a pair, so it stops at the terminator and drops a single digit left at the end.
std::string Hex(const char* digits) {
  std::string bytes;
  for (const char* p = digits; p[0] && p[1]; p += 2) bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return bytes;
}

// Overwrites four existing bytes in little-endian order, the byte order of ZIP fields: 100 is
// written as 64 00 00 00. The string must already reach to at + 4, because nothing is appended.
void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Each case changes one thing about an archive and records only whether ReadDirectory accepts it.
// No member is opened here, so a case marked usable may still hold a member whose size is wrong.
TEST_F(ZipArchiveTest, DirectoryIsReadOrTheArchiveRefused) {
  const std::string text = MixedText(5000, 1);
  // Returns the writer before Finish, so that a caller can still patch the body. The first member
  // is deflated and the second stored, and localSize relies on that order when it takes
  // Entries()[0].
  auto simple = [&] {
    ZipWriter w;
    w.AddDeflated("a.txt", text);
    w.AddStored("b.txt", text);
    return w;
  };
  auto twoWith = [&](const char* first, const char* second) {
    ZipWriter w;
    w.AddStored(first, "1");
    w.AddStored(second, "2");
    return w.Finish();
  };
  // Offset 18 of a local header holds the packed size. A wrong value there makes the data seem to
  // end in the wrong place: 1 << 30 points far past the end of the file, and 100 points into the
  // middle of the deflated data.
  auto localSize = [&](uint32_t size) {
    ZipWriter w = simple();
    Put32(w.Body(), w.Entries()[0].localOffset + 18, size);
    return w.Finish();
  };
  auto descriptors = [&](bool signature) {
    ZipWriter w;
    ZipMemberOptions o;
    o.dataDescriptor = true;
    o.descriptorSignature = signature;
    w.Add("a.txt", text, o);
    o.method = 0;
    w.Add("b.txt", text, o);
    w.AddDeflated("c.txt", text);
    return w.Finish();
  };
  // Bytes 26 and 27 of a local header are the length of the name. Only the first member's header
  // is changed, since it starts at offset 0 of the file.
  std::string noName = simple().Finish();
  noName[26] = noName[27] = 0;
  std::string descriptorWithoutCentral = descriptors(true);
  // Cuts at the first central directory signature, so that local headers, data and descriptors
  // remain but nothing after them.
  descriptorWithoutCentral.resize(descriptorWithoutCentral.find("PK\x01\x02"));
  // The loop adds two bytes at a time and stops at 65530, which is 32765 folders. The final "x"
  // makes 65531 bytes, still under the 65535 that the 16-bit name length can hold.
  std::string deepName;
  while (deepName.size() < 65530) deepName += "d/";
  deepName += "x";
  ZipWriter deep;
  deep.AddStored(deepName, "deep");
  std::mt19937 random(3);
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string endCountingMembers = ZipWriter().Finish();
  // Bytes 8 and 10 of the end record are the low bytes of its two member counts, for this disk and
  // in total. Setting both to 1 promises a member in a file that has none.
  endCountingMembers[8] = endCountingMembers[10] = 1;
  // The local header takes 30 bytes, the name "a.txt" 5 and the head of the extra field 4, so the
  // unpacked size starts at 39 and the packed size at 47. Seven bytes of FF and a last byte of 7F
  // give the largest positive signed 64-bit number, which would overflow if a signed offset were
  // added to it.
  auto zip64Lying = [&](size_t field) {  // 0: the unpacked size, 1: the packed size
    ZipWriter w;
    w.Add("a.txt", text, With([](ZipMemberOptions& o) { o.zip64 = true; }));
    for (size_t i = 0; i < 8; ++i) w.Body()[30 + 5 + 4 + 8 * field + i] = '\xFF';
    w.Body()[30 + 5 + 4 + 8 * field + 7] = '\x7F';
    return w.Finish();
  };

  struct Case {
    const char* name;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"plain archive", simple().Finish(), true},
      {"data descriptors with signature", descriptors(true), true},
      {"data descriptors without signature", descriptors(false), true},
      {"deflate level hints in the flags",
       [&] {
         ZipWriter w;
         w.Add("a.txt", text, With([](ZipMemberOptions& o) { o.extraFlags = 0x0002; }));
         w.Add("b.txt", text, With([](ZipMemberOptions& o) { o.extraFlags = 0x0004; }));
         return w.Finish();
       }(),
       true},
      {"directories nested 32766 deep", deep.Finish(), true},
      {"something before the first header", "MZ" + simple().Finish(), false},
      {"empty file", "", false},
      {"only an end record: an archive of no members", ZipWriter().Finish(), true},
      {"only an end record and a comment", ZipWriter().Finish("made by hand"), true},
      {"only the ZIP64 end records", ZipWriter().Finish("", true), true},
      {"only an end record that counts members", endCountingMembers, false},
      {"a lying ZIP64 unpacked size", zip64Lying(0), true},
      {"a ZIP64 packed size past the end of the file", zip64Lying(1), false},
      {"cut inside a header", simple().Finish().substr(0, 20), false},
      {"cut inside a name", simple().Finish().substr(0, 32), false},
      {"cut inside the data", simple().Finish().substr(0, 200), false},
      {"empty name", noName, false},
      {"duplicate member", twoWith("a.txt", "a.txt"), false},
      {"member, then a directory of its name", twoWith("a", "a/b.txt"), false},
      {"directory, then a member of its name", twoWith("a/b.txt", "a"), false},
      {"size claims more than the data", localSize(1 << 30), false},
      {"size claims less than the data", localSize(100), false},
      {"descriptor but no central directory", descriptorWithoutCentral, false},
      {"random bytes", noise, false},
      {"random bytes after a local signature", "PK\x03\x04" + noise, false},
  };
  // The comparison turns the pointer into a yes or no, and the case name is printed because the
  // bytes would not tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(Archive(c.bytes) != nullptr, c.usable) << c.name;
}

TEST_F(ZipArchiveTest, MembersReadBackWhateverTheirSize) {
  // The sizes sit on the edges of the 8192-byte block: nothing, one byte, exactly one block, one
  // byte more, and 100000, which is twelve full blocks and 1696 bytes.
  for (size_t size : {size_t{0}, size_t{1}, size_t{8192}, size_t{8193}, size_t{100000}}) {
    const std::string text = MixedText(size, static_cast<unsigned>(size));
    ZipWriter w;
    w.AddStored("stored", text);
    w.AddDeflated("deflated", text);
    w.Add("stored after", text, With([](ZipMemberOptions& o) { o.method = 0, o.dataDescriptor = true; }));
    w.Add("deflated after", text, With([](ZipMemberOptions& o) { o.dataDescriptor = true; }));
    // Follows the last of the members under test, so that none of the four lies directly before
    // the central directory.
    w.AddDeflated("tail", "the end");
    const std::string zip = w.Finish();
    for (const char16_t* name : {u"stored", u"deflated", u"stored after", u"deflated after"}) {
      SCOPED_TRACE(ToUtf8(name) + " of " + std::to_string(size));
      auto archive = Archive(zip);
      ASSERT_TRUE(archive);
      auto member = archive->OpenMember(name, kBlock);
      ASSERT_TRUE(member);
      EXPECT_EQ(member->Length(), size);
      BufferedStream reader(std::move(member));
      EXPECT_EQ(testing::ReadAll(reader), text);
      // The same reader is used again after it has reached the end, so this also checks seeking
      // back. For the empty text the helper returns -1 without reading.
      EXPECT_EQ(testing::FirstScatteredMismatch(reader, text, 2), -1);
    }
  }
}

// Each member stream keeps its own place and inflate state, and shares the archive's file,
// which stays open for it after the archive has gone.
TEST_F(ZipArchiveTest, MemberStreamsReadOnTheirOwnAndOutliveTheArchive) {
  const std::string first = MixedText(50000, 12);
  const std::string second = MixedText(40000, 13);
  ZipWriter w;
  w.AddDeflated("first", first);
  w.AddStored("second", second);
  w.AddDeflated("third", second);
  // Declared outside the inner block, so the streams live on when the archive is destroyed at its
  // closing brace.
  std::unique_ptr<ZipMemberStream> members[3];
  {
    auto archive = Archive(w.Finish());
    ASSERT_TRUE(archive);
    members[0] = archive->OpenMember(u"first", kBlock);
    members[1] = archive->OpenMember(u"second", kBlock);
    members[2] = archive->OpenMember(u"third", kBlock);
  }
  const std::string* texts[3] = {&first, &second, &second};
  std::string read[3];
  std::vector<uint8_t> block(kBlock);
  // Takes one block from each stream in turn, so that a position or inflate state shared between
  // them would mix up the texts. The 50000-byte text needs seven reads and the 40000-byte ones
  // five, so finished streams are read again and must keep returning 0. The eighth round reads
  // nothing and ends the loop.
  for (bool more = true; more;) {
    more = false;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(members[i]);
      const uint32_t n = members[i]->ReadBlock(block.data());
      read[i].append(block.begin(), block.begin() + n);
      more = more || n > 0;
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], *texts[i]) << i;
}

// The text is 8292 bytes, so the reads must give 8192, then 100, then 0. Member "b" follows in the
// file, and its bytes would turn up in the second block if the read were limited by the block size
// alone.
TEST_F(ZipArchiveTest, StoredMemberEndsAtItsSizeThoughMoreDataFollows) {
  const std::string text = MixedText(8192 + 100, 4);
  ZipWriter w;
  w.AddStored("a", text);
  w.AddStored("b", std::string(20000, 'b'));
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  auto member = archive->OpenMember(u"a", kBlock);
  ASSERT_TRUE(member);
  std::vector<uint8_t> block(kBlock);
  EXPECT_EQ(member->ReadBlock(block.data()), 8192u);
  EXPECT_EQ(member->ReadBlock(block.data()), 100u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 100), text.substr(8192));
  EXPECT_EQ(member->ReadBlock(block.data()), 0u);
}

TEST_F(ZipArchiveTest, SeekingBackInADeflatedMemberGivesTheSameBytes) {
  const std::string text = MixedText(60000, 5);
  ZipWriter w;
  w.AddDeflated("a", text);
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  auto member = archive->OpenMember(u"a", kBlock);
  ASSERT_TRUE(member);
  std::vector<uint8_t> block(kBlock);
  // The positions jump forwards and back, because deflated data can only be unpacked forwards and
  // a step back needs the earlier bytes again. Seek goes to the start of the block that holds the
  // position: 8209 reads from 8192, and 60000 reads from 57344 and gets the remaining 2656 bytes.
  for (uint32_t at : {5u * 8192, 8192u, 8192u + 17, 0u, 7u * 8192, 3u * 8192, 60000u}) {
    member->Seek(at);
    uint32_t start = at & member->BlockMask();
    uint32_t n = member->ReadBlock(block.data());
    EXPECT_EQ(n, std::min<size_t>(8192, text.size() > start ? text.size() - start : 0)) << at;
    EXPECT_EQ(std::string(block.begin(), block.begin() + n), text.substr(std::min<size_t>(start, text.size()), n))
        << at;
  }
}

TEST_F(ZipArchiveTest, OnlyStoredAndDeflatedMembersAreListed) {
  ZipWriter w;
  w.AddDeflated("a.txt", "alpha");
  // Method 12 is bzip2, and bit 0 of the flags on the next member marks it as encrypted. Both are
  // left out of the listing without making the archive unusable, and the member after them is
  // still found.
  w.Add("b.bz2", "bzip2 data", With([](ZipMemberOptions& o) { o.method = 12; }));
  w.Add("secret.txt", "encrypted", With([](ZipMemberOptions& o) { o.method = 0, o.extraFlags = 0x0001; }));
  w.AddStored("c.txt", "gamma");
  w.AddDirectory("empty");
  const std::string zip = w.Finish();
  auto archive = Archive(zip);
  ASSERT_TRUE(archive);
  EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"a.txt:5", "c.txt:5"}));
  EXPECT_FALSE(archive->OpenMember(u"b.bz2", kBlock));
  EXPECT_EQ(Member(zip, u"c.txt"), "gamma");
}

TEST_F(ZipArchiveTest, MemberPathsBuildTheDirectoryTree) {
  ZipWriter w;
  w.AddStored("books/fiction/novel.txt", "novel");
  w.AddStored("books/poems.txt", "poems");
  w.AddStored("top.txt", "top");
  // The doubled slash adds no folder with an empty name: the steps below expect "odd.txt" directly
  // in "books".
  w.AddStored("books//odd.txt", "odd");
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  // The steps run in order on one archive, so each starts where the last successful one ended. A
  // failed step must leave the current directory alone, which is why three failures in a row
  // expect the listing of "books". Going above the root fails, and so does entering a member as if
  // it were a folder.
  struct Step {
    const char16_t* path;
    bool ok;
    std::vector<std::string> listing;  // of the current directory after the step
  } steps[] = {
      {u"..", false, {"books/", "top.txt:3"}},
      {u"books/fiction", true, {"novel.txt:5"}},
      {u"..", true, {"fiction/", "odd.txt:3", "poems.txt:5"}},
      {u"/top.txt", false, {"fiction/", "odd.txt:3", "poems.txt:5"}},
      {u"/missing", false, {"fiction/", "odd.txt:3", "poems.txt:5"}},
      {u"fiction/missing", false, {"fiction/", "odd.txt:3", "poems.txt:5"}},
      {u"/books/fiction", true, {"novel.txt:5"}},
      {u"../..", true, {"books/", "top.txt:3"}},
      {u"books/fiction/../fiction", true, {"novel.txt:5"}},
      {u"/", true, {"books/", "top.txt:3"}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(archive->ChangeDirectory(s.path), s.ok) << ToUtf8(s.path);
    EXPECT_EQ(Listing(*archive), s.listing) << ToUtf8(s.path);
  }
  EXPECT_FALSE(archive->OpenMember(u"books", kBlock));  // a directory is not a member
  ASSERT_TRUE(archive->ChangeDirectory(u"/books"));
  EXPECT_TRUE(archive->OpenMember(u"poems.txt", kBlock));
  EXPECT_FALSE(archive->OpenMember(u"novel.txt", kBlock));  // not in the current directory
}

TEST_F(ZipArchiveTest, DotsInMemberPathsMeanWhatTheyMeanInAnyPath) {
  // Archives made from "./folder" or with a ".." in a name: the tree holds only real names, so
  // every folder a listing shows can be entered and every member in it opened.
  ZipWriter w;
  // The first name comes out as "book.txt" at the root and leaves no "notes" folder behind. The
  // ".." parts of the second stop at the root, and the third becomes "a/c.txt" without a folder
  // "b".
  w.AddStored("./notes/../book.txt", "book");
  w.AddStored("../../above.txt", "above");
  w.AddStored("a/./b/../c.txt", "c");
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"a/", "above.txt:5", "book.txt:4"}));
  ASSERT_TRUE(archive->ChangeDirectory(u"a"));
  EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"c.txt:1"}));
  EXPECT_EQ(Member(w.Finish(), u"a/c.txt"), "c");
  EXPECT_EQ(Member(w.Finish(), u"book.txt"), "book");
}

// A folder's name must lead back to that folder: one that reads as "/", "." or ".." would send
// whoever enters it to the root or above, and a listing of the whole archive round for ever.
TEST_F(ZipArchiveTest, EveryNameIsOneNameThatLeadsToItsOwnFolder) {
  // An overlong form spells a character in more bytes than it needs: C0 AF carries the bits of 2F,
  // which is "/". A lenient decoder would let such a name through as a separator, so the expected
  // names show the same bytes read one at a time in a code page.
  struct Case {
    const char* name;
    std::string folder;  // the bytes of the folder's name
    bool utf8Flag;
    const char16_t* codePage;  // empty: the archive decides
    std::u16string shown;
  } cases[] = {
      // Flagged as UTF-8 but not UTF-8: read as names without the flag are, here as CP866.
      {"overlong \"/\"", "\xC0\xAF", true, u"", u"└п"},
      {"overlong \"/\" in three bytes", "\xE0\x80\xAF", true, u"", u"рАп"},
      {"overlong \"/\" in four bytes", "\xF0\x80\x80\xAF", true, u"", u"ЁААп"},
      {"overlong \".\"", "\xC0\xAE", true, u"", u"└о"},
      {"overlong \"..\"", "\xC0\xAE\xC0\xAE", true, u"", u"└о└о"},
      {"a surrogate", "\xED\xA0\x80", true, u"", u"эаА"},
      {"a lone lead byte", "\xD0", true, u"", u"╨"},
      {"a lone lead byte before \"..\"", "\xD0..", true, u"", u"╨.."},
      {"well-formed UTF-8", "\xD0\x9F", true, u"", u"П"},
      // A code page that can spell "/" and "." with other bytes: such a name keeps its bytes.
      {"UTF-7 \"/\"", "+AC8-", false, u"UTF-7", u"+AC8-"},
      {"UTF-7 \"/\" inside a name", "a+AC8-b", false, u"UTF-7", u"a+AC8-b"},
      {"UTF-7 \"..\"", "+AC4ALg-", false, u"UTF-7", u"+AC4ALg-"},
      {"UTF-7 letters", "+BB8-", false, u"UTF-7", u"П"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t page = *c.codePage ? FindCodePageByName(c.codePage) : kZipNamesByHost;
    // An unknown code page name would give a negative number, so the test stops here instead of
    // passing that on as the choice of page.
    ASSERT_TRUE(!*c.codePage || page >= 0);
    ZipWriter w;
    ZipMemberOptions o;
    o.method = 0;
    o.utf8Name = c.utf8Flag;
    w.Add(c.folder + "/c.txt", "inside", o);
    w.AddStored("top.txt", "top");
    auto archive = Archive(w.Finish(), page);
    ASSERT_TRUE(archive);
    std::vector<std::string> root = Listing(*archive), expected{ToUtf8(c.shown) + "/", "top.txt:3"};
    // Both sides are sorted because the folder's place beside "top.txt" depends on which
    // characters its name decodes to.
    std::sort(root.begin(), root.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(root, expected);
    ASSERT_TRUE(archive->ChangeDirectory(c.shown));
    EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"c.txt:6"}));
    std::vector<std::u16string> paths;
    // Asked for while the archive stands inside the folder, yet the paths must cover the whole
    // tree and start from the root. Comparing them as sets leaves their order open.
    archive->MemberPaths(paths);
    EXPECT_EQ(std::set<std::u16string>(paths.begin(), paths.end()),
              (std::set<std::u16string>{c.shown + u"/c.txt", u"top.txt"}));
  }
}

TEST_F(ZipArchiveTest, ChangingDirectoryEndsTheListing) {
  ZipWriter w;
  w.AddStored("a/1", "1");
  w.AddStored("a/2", "2");
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive && archive->ChangeDirectory(u"a"));
  std::u16string name;
  bool isDirectory;
  uint64_t size;
  archive->StartListing();
  ASSERT_TRUE(archive->NextEntry(name, isDirectory, size));
  EXPECT_FALSE(archive->ChangeDirectory(u"nowhere"));
  EXPECT_TRUE(archive->NextEntry(name, isDirectory, size));  // a failed change leaves it going
  // The root still holds the folder "a", so the false result below comes from the listing having
  // ended and not from an empty directory. A new StartListing would be needed to go on.
  ASSERT_TRUE(archive->ChangeDirectory(u".."));
  EXPECT_FALSE(archive->NextEntry(name, isDirectory, size));
}

TEST_F(ZipArchiveTest, SingleMemberNameNeedsOneMemberAloneInTheRoot) {
  struct Case {
    std::vector<std::string> names;
    bool expected;
  } cases[] = {
      {{"book.fb2"}, true},
      {{"dir/book.fb2"}, false},
      {{"a", "b"}, false},
  };
  // One member is not enough: "dir/book.fb2" is the only member of its archive, but it lies in a
  // folder and so gives false. The name is checked only on success, as nothing is expected of it
  // otherwise.
  for (const Case& c : cases) {
    ZipWriter w;
    for (const auto& n : c.names) w.AddStored(n, "x");
    auto archive = Archive(w.Finish());
    ASSERT_TRUE(archive);
    std::u16string name;
    EXPECT_EQ(archive->SingleMemberName(name), c.expected) << c.names[0];
    if (c.expected) {
      EXPECT_EQ(name, FromUtf8(c.names[0]));
    }
  }
}

TEST_F(ZipArchiveTest, NamesAreDecodedByTheChosenCodePageTheHostOrTheUtf8Flag) {
  const std::string cp1251 = "\xCA\xED\xE8\xE3\xE0";  // "Книга" in each encoding
  const std::string koi8 = "\xEB\xCE\xC9\xC7\xC1";
  const std::string cp866 = "\x8A\xAD\xA8\xA3\xA0";
  const std::string utf8 = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0";
  // The cases fix an order of choice. The UTF-8 flag wins even over a chosen page, then comes the
  // chosen page, then unflagged names that are well-formed UTF-8, and last the page that follows
  // from the host number. The cut name keeps 9 of its 10 bytes, so it ends in a lone lead byte and
  // falls through to the host's page.
  struct Case {
    const char16_t* chosen;  // the code page chosen for the names; empty: the archive decides
    uint8_t host;
    bool utf8Flag;
    std::string name;
    const char16_t* decoded = u"Книга";
  } cases[] = {
      {u"", 11, false, cp1251},        {u"", 5, false, koi8},           {u"", 0, false, cp866},
      {u"", 3, false, cp866},          {u"koi8-r", 11, false, koi8},
      {u"", 11, true, utf8},           {u"koi8-r", 0, true, utf8},      {u"windows-1251", 5, false, cp1251},
      // UTF-8 written without the flag, as Info-ZIP and many other tools do.
      {u"", 3, false, utf8},           {u"", 0, false, utf8},           {u"", 11, false, utf8},
      {u"", 5, false, utf8},
      // A code page the user chose is kept, even for names that would pass as UTF-8.
      {u"windows-1251", 3, false, utf8, u"РљРЅРёРіР°"},
      // Not UTF-8 once a sequence is cut short at the end of the name.
      {u"", 3, false, utf8.substr(0, 9), u"╨Ъ╨╜╨╕╨│╨"},
  };
  for (const Case& c : cases) {
    const int32_t page = *c.chosen ? FindCodePageByName(c.chosen) : kZipNamesByHost;
    ASSERT_TRUE(!*c.chosen || page >= 0) << ToUtf8(c.chosen);
    ZipWriter w;
    ZipMemberOptions o;
    o.method = 0;
    o.hostSystem = c.host;
    o.utf8Name = c.utf8Flag;
    // The same bytes serve as folder and as file name, so that the decoding is checked both by
    // ChangeDirectory and by OpenMember.
    w.Add(c.name + "/" + c.name + ".txt", "book", o);
    auto archive = Archive(w.Finish(), page);
    ASSERT_TRUE(archive);
    SCOPED_TRACE(ToUtf8(c.chosen) + ", host " + std::to_string(c.host) + (c.utf8Flag ? ", UTF-8" : ""));
    EXPECT_TRUE(archive->ChangeDirectory(c.decoded));
    EXPECT_TRUE(archive->OpenMember(c.decoded + std::u16string(u".txt"), kBlock));
  }
}

// The two names differ as bytes, unlike the repeated "a.txt" that gets an archive refused, and
// only become equal once decoded. The size tells which one stayed: "utf-8" has 5 bytes and
// "windows-1251" has 12.
TEST_F(ZipArchiveTest, NamesThatDecodeAlikeLeaveTheLaterOne) {
  ZipWriter w;
  ZipMemberOptions o;
  o.method = 0;
  o.hostSystem = 11;
  w.Add("\xCA\xED\xE8\xE3\xE0", "windows-1251", o);
  o.utf8Name = true;
  w.Add("\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0", "utf-8", o);
  const std::string zip = w.Finish();
  auto archive = Archive(zip);
  ASSERT_TRUE(archive);
  EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"Книга:5"}));
  EXPECT_EQ(Member(zip, u"Книга"), "utf-8");
}

// Info-ZIP writes ZIP64 fields whenever it cannot know the size in advance (reading a pipe), and
// every archive with a member or an offset past 4 GiB needs them.
TEST_F(ZipArchiveTest, Zip64ArchivesReadAsAnyOther) {
  const std::string text = MixedText(30000, 14);
  // Both members share one set of options, and only the method changes between them, so each
  // combination is tried on a deflated member at the root and a stored one in a folder.
  auto archive = [&](bool zip64Members, bool descriptors, bool zip64End) {
    ZipWriter w;
    ZipMemberOptions o;
    o.zip64 = zip64Members;
    o.dataDescriptor = descriptors;
    w.Add("a.txt", text, o);
    o.method = 0;
    w.Add("dir/b.txt", "stored text", o);
    return w.Finish("", zip64End);
  };
  // Info-ZIP's own: `printf 'streamed text\n' | zip -q s.zip -` gives the sizes only in the local
  // ZIP64 field; `printf 'piped text\n' | zip -q - - | cat` a descriptor of 64-bit sizes.
  const std::string toFile = Hex(
      "504b03042d00000000002ca6235ec23b9356ffffffffffffffff010014002d010010000e000000000000000e000000000000"
      "0073747265616d656420746578740a504b01021e032d00000000002ca6235ec23b93560e0000000e00000001000000000000"
      "00010000008011000000002d504b06062c000000000000001e032d0000000000000000000100000000000000010000000000"
      "00002f000000000000004100000000000000504b060700000000700000000000000001000000504b05060000000001000100"
      "2f000000410000000000");
  const std::string toPipe = Hex(
      "504b03042d0008000800a2a6235e00000000ffffffffffffffff010014002d01001000000000000000000000000000000000"
      "002bc82c484d512849ad28e10200504b070855e164590d000000000000000b00000000000000504b01021e032d0008000800"
      "a2a6235e55e164590d0000000b0000000100000000000000010000008011000000002d504b050600000000010001002f0000"
      "00580000000000");
  struct Case {
    const char* name;
    std::string zip;
    std::vector<std::pair<std::u16string, std::string>> members;
  } cases[] = {
      {"ZIP64 fields in the headers", archive(true, false, false), {{u"a.txt", text}, {u"dir/b.txt", "stored text"}}},
      {"ZIP64 fields and descriptors", archive(true, true, false), {{u"a.txt", text}, {u"dir/b.txt", "stored text"}}},
      {"descriptors and the ZIP64 end records", archive(false, true, true),
       {{u"a.txt", text}, {u"dir/b.txt", "stored text"}}},
      {"all of them", archive(true, true, true), {{u"a.txt", text}, {u"dir/b.txt", "stored text"}}},
      {"zip writing a file from a pipe", toFile, {{u"-", "streamed text\n"}}},
      {"zip writing to a pipe", toPipe, {{u"-", "piped text\n"}}},
  };
  for (const Case& c : cases) {
    for (const auto& [path, expected] : c.members) EXPECT_EQ(Member(c.zip, path), expected) << c.name;
  }
}

TEST_F(ZipArchiveTest, AMemberOf4GiBOrMoreIsListedButNotOpened) {
  const uint64_t k4GiB = uint64_t{1} << 32;
  ZipWriter w;
  // Only the stated size is huge; the packed data is a single deflated "x". That is enough because
  // the test asks for sizes and never reads the data. Each name is its own size in decimal, which
  // the checks below use.
  for (uint64_t size : {k4GiB - 1, k4GiB, 5 * k4GiB / 4})
    w.AddPrepacked(std::to_string(size), RawDeflate("x"), size, 0, With([](ZipMemberOptions& o) { o.zip64 = true; }));
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  EXPECT_EQ(Listing(*archive), (std::vector<std::string>{"4294967295:4294967295", "4294967296:4294967296",
                                                         "5368709120:5368709120"}));
  // A stream's Length is 32 bits wide, so 4294967295 is the last size it can express. One byte
  // more must give a null member, while MemberSize and the listing still report the full 64-bit
  // number.
  struct Case {
    const char16_t* name;
    bool opens;
  } cases[] = {{u"4294967295", true}, {u"4294967296", false}, {u"5368709120", false}};
  for (const Case& c : cases) {
    uint64_t size = 0;
    EXPECT_TRUE(archive->MemberSize(c.name, size));
    EXPECT_EQ(std::to_string(size), ToUtf8(c.name));
    auto member = archive->OpenMember(c.name, kBlock);
    EXPECT_EQ(member != nullptr, c.opens) << ToUtf8(c.name);
    if (member) {
      EXPECT_EQ(member->Length(), 0xFFFFFFFFu);
    }
  }
}

TEST_F(ZipArchiveTest, LyingSizesGiveShortOrCutStreams) {
  const std::string text = MixedText(30000, 6);
  auto withLocalSize = [&](uint16_t method, uint32_t size) {
    ZipWriter w;
    ZipMemberOptions o;
    o.method = method;
    o.localUncompressedSize = size;
    w.Add("a", text, o);
    return w.Finish();
  };
  // 10000 good bytes, flushed to a byte boundary, then a block of the reserved type 3.
  std::string damaged = [&] {
    // The zeroed structure makes zlib use its own allocator, and the negative window bits ask for
    // raw deflate without the zlib header, the form that ZIP members hold.
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(20000, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = 10000;
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    // One call is enough, as 20000 bytes of room are more than 10000 bytes of input can need. The
    // flush ends on a whole byte, so the 07 added later starts a new block: its lowest bit marks
    // the last block and the next two give type 3.
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    ZipWriter w;
    w.AddPrepacked("a", out + "\x07\xFF\xFF\xFF", 30000, 0);
    return w.Finish();
  }();
  // Length and delivered bytes are checked apart because they may differ. A deflated member
  // reports the claimed size, 39000, though only 30000 bytes come out, while a stored one claiming
  // 40000 is held to the 30000 bytes it has. A claim that is too small cuts both kinds short.
  struct Case {
    const char* name;
    std::string zip;
    uint32_t length;
    std::string expected;
  } cases[] = {
      {"deflated, size claims more", withLocalSize(8, 30000 + 9000), 39000, text},
      {"deflated, size claims less", withLocalSize(8, 20000), 20000, text.substr(0, 20000)},
      {"stored, size claims more", withLocalSize(0, 40000), 30000, text},
      {"stored, size claims less", withLocalSize(0, 100), 100, text.substr(0, 100)},
      {"damaged deflate data", damaged, 30000, text.substr(0, 10000)},
  };
  for (const Case& c : cases) {
    auto archive = Archive(c.zip);
    ASSERT_TRUE(archive) << c.name;
    auto member = archive->OpenMember(u"a", kBlock);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->Length(), c.length) << c.name;
    BufferedStream reader(std::move(member));
    EXPECT_EQ(testing::ReadAll(reader), c.expected) << c.name;
  }
}

TEST_F(ZipArchiveTest, HugeMemberCostsBlocksNotItsSize) {
  const uint32_t size = 1u << 30;
  const std::string packed = testing::RawDeflateZeros(size);
  ZipWriter w;
  w.AddPrepacked("zeros", packed, size, 0);
  auto archive = Archive(w.Finish());
  ASSERT_TRUE(archive);
  auto member = archive->OpenMember(u"zeros", kBlock);
  ASSERT_TRUE(member);
  EXPECT_EQ(member->Length(), size);
  struct mallinfo2 before = mallinfo2();
  // Filled with FF so that the zeros compared below must have been written by the read.
  std::vector<uint8_t> block(kBlock, 0xFF);
  member->Seek(size - 1);  // inflates the whole member, block by block
  // The size is a multiple of 8192, so the block that holds the last byte is a full one and the
  // next read must return 0.
  ASSERT_EQ(member->ReadBlock(block.data()), 8192u);
  EXPECT_EQ(block, std::vector<uint8_t>(8192, 0));
  struct mallinfo2 after = mallinfo2();
  // Adds the heap bytes in use to those in separately mapped blocks, since large allocations are
  // counted only in the second figure. Growth must stay under 4 MiB for a member of 1 GiB. This
  // compares what is held before and after, not the peak in between.
  EXPECT_LT(after.uordblks + after.hblkhd, before.uordblks + before.hblkhd + (4u << 20));
  EXPECT_EQ(member->ReadBlock(block.data()), 0u);
}

TEST_F(ZipArchiveTest, MemberStreamsDescribeTheirPacking) {
  const std::string text = MixedText(40000, 7);
  ZipWriter w;
  w.AddStored("stored", text);
  w.AddDeflated("deflated", text);
  w.AddDeflated("empty", "");
  const std::string zip = w.Finish();
  auto archive = Archive(zip);
  ASSERT_TRUE(archive);
  // The empty member is added as deflated but must be described as stored. The ratio is packed
  // size over unpacked size, taken from the writer's entry 1, which is the second member added.
  struct Case {
    const char16_t* member;
    std::u16string description;
  } cases[] = {
      {u"stored", u"ZIP, stored"},
      {u"empty", u"ZIP, stored"},
      {u"deflated", FormatText("ZIP, deflated (%.2f)", double(w.Entries()[1].compressedSize) / text.size())},
  };
  for (const Case& c : cases) {
    auto member = archive->OpenMember(c.member, kBlock);
    ASSERT_TRUE(member) << ToUtf8(c.member);
    std::u16string description;
    member->Describe(description);
    EXPECT_EQ(description, c.description) << ToUtf8(c.member);
  }
}

TEST_F(ZipArchiveTest, SurvivesRandomDamageAndTruncation) {
  ZipWriter w;
  w.AddDeflated("dir/a.txt", MixedText(20000, 8));
  w.Add("b.txt", MixedText(9000, 9), With([](ZipMemberOptions& o) { o.dataDescriptor = true; }));
  w.AddStored("c.txt", MixedText(3000, 10));
  const std::string base = w.Finish();
  std::mt19937 random(11);
  // Damaged bytes have no right answer, so refusals and missing folders or members are simply
  // passed over. What must hold is that reading comes to an end, never gives more than Length, and
  // that a seek back to the middle afterwards can still be read from.
  auto readEverything = [&](const std::string& bytes) {
    auto archive = Archive(bytes);
    if (!archive) return;
    for (const char16_t* dir : {u"/", u"/dir"}) {
      if (!archive->ChangeDirectory(dir)) continue;
      for (const std::string& entry : Listing(*archive)) {
        if (entry.back() == '/') continue;
        // Takes the last colon, the one Listing put before the size, because a damaged name may
        // contain colons itself: "a:b:5" gives "a:b".
        auto member = archive->OpenMember(FromUtf8(entry.substr(0, entry.rfind(':'))), kBlock);
        if (!member) continue;
        std::vector<uint8_t> block(kBlock);
        uint32_t total = 0;
        for (uint32_t n; (n = member->ReadBlock(block.data())) > 0;) total += n;
        EXPECT_LE(total, member->Length());
        member->Seek(member->Length() / 2);
        member->ReadBlock(block.data());
      }
    }
  };
  // Starts with the empty file and then cuts 97 bytes further on each time, so the cuts fall at
  // varied places in headers, names and data.
  for (size_t cut = 0; cut < base.size(); cut += 97) readEverything(base.substr(0, cut));
  // Each round damages a fresh copy, so harm does not pile up, and overwrites up to six places.
  // The generator's seed is fixed, so a failing round comes up again on the next run.
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base;
    for (int h = 0; h < 6; ++h) bytes[random() % bytes.size()] = static_cast<char>(random());
    readEverything(bytes);
  }
}

}  // namespace
}  // namespace korvo
