#include "document/opener.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <random>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "support/pdb_builder.h"
#include "support/picture_builder.h"
#include "support/tcr_builder.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "text/code_page.h"

namespace korvo {
namespace {

using namespace korvo::testing;

std::u16string FirstParagraph(const Book& book) {
  Paragraph p = book.GetParagraph(0, 0);
  return std::u16string(p.text.Data(), p.length);
}

ZipMemberOptions With(void (*change)(ZipMemberOptions&)) {
  ZipMemberOptions o;
  change(o);
  return o;
}

std::u16string Compression(const Book& book) {
  std::u16string text;
  book.Reader()->Stream().Describe(text);
  return text;
}

TEST(Opener, FindsTheSourceAPathNames) {
  TempDir dir;
  const std::string text = "Inside the archive\nsecond line\n";
  ZipWriter zip;
  zip.AddDeflated("root.txt", text);
  zip.AddStored("shelf/novel/book.txt", "Deep book\n");
  zip.AddDeflated("shelf/palm.pdb", BuildPdb("Palm text inside a zip\n").bytes);
  const std::string archive = dir.WriteFile("books.zip", zip.Finish());
  dir.WriteFile("real.zip/plain.txt", "A real folder named like an archive\n");
  dir.WriteFile("palm.pdb", BuildPdb("Packed Palm text\nand more\n").bytes);
  dir.WriteFile("text.tcr", BuildTcrFile("Packed TCR text\nand more\n"));

  struct Case {
    std::string path;
    std::u16string first;  // empty: the path must not open
    std::u16string compression;
  } cases[] = {
      {archive + "/root.txt", u"Inside the archive", u"ZIP, deflated"},
      {archive + "/shelf/novel/book.txt", u"Deep book", u"ZIP, stored"},
      {archive + "/shelf/book.txt", u"", u""},             // a missing member does not fall back
      {archive + "/novel/book.txt", u"", u""},             // nor does a missing directory
      {archive + "/shelf/novel/missing.txt", u"", u""},
      {archive, u"PK ", u"None"},  // the archive itself opens as a file
      {dir.Path() + "/real.zip/plain.txt", u"A real folder named like an archive", u"None"},
      {dir.Path() + "/palm.pdb", u"Packed Palm text", u"PDB, packed"},
      {dir.Path() + "/text.tcr", u"Packed TCR text", u"TCR, packed"},
      {archive + "/shelf/palm.pdb", u"", u"ZIP, deflated"},  // a member is not unpacked as PalmDOC
      {dir.Path() + "/nothing/here.txt", u"", u""},
      {"relative-without-slash", u"", u""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Book> book = OpenBook(FromUtf8(c.path));
    bool mustOpen = !c.first.empty() || !c.compression.empty();
    ASSERT_EQ(book != nullptr, mustOpen) << c.path;
    if (!book) continue;
    if (!c.first.empty()) {
      EXPECT_EQ(FirstParagraph(*book).substr(0, c.first.size()), c.first) << c.path;
    }
    EXPECT_EQ(Compression(*book).substr(0, c.compression.size()), c.compression) << c.path;
  }
}

TEST(Opener, NulIsTheEmptyBookAndOnlyInCapitals) {
  std::unique_ptr<Book> book = OpenBook(u"NUL");
  ASSERT_TRUE(book);
  EXPECT_EQ(book->Reader()->Length(), 0u);
  EXPECT_EQ(book->ParagraphCount(0), 1);
  EXPECT_FALSE(OpenBook(u"nul"));
}

TEST(Opener, DamagedFilesOpenEmptyOrNotAtAllAndHarmNothing) {
  TempRegistry store;
  TempDir dir;
  BookOptions books;
  books.records = &BookmarkStore::Load;
  const std::u16string good = dir.WriteFile16("good.txt", "Good book\n\nstill good\n");
  {
    std::unique_ptr<Book> book = OpenBook(good, books);
    ASSERT_TRUE(book);
    book->SavePosition(TextPosition(2, 3));
  }
  std::mt19937 random(99);
  std::string noise(70000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  ZipWriter lying;
  ZipMemberOptions options;
  options.localUncompressedSize = 0x7FFFFFFF;
  lying.Add("huge.txt", std::string(5000, 'x'), options);
  std::string truncatedZip = lying.Finish().substr(0, 40);
  PdbFile pdb = BuildPdb(std::string(20000, 'p'));
  SetRecordOffset(pdb.bytes, 2, 0xFFFFFF00u);  // a record far outside the file
  std::string tcr = BuildTcrFile("short text\n").substr(0, 100);  // the dictionary cut short

  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> messages;  // what the opener has to say about the file
  } files[] = {
      {"noise.zip", noise, {}},
      {"noise.pdb", noise, {}},
      {"noise.tcr", noise, {}},
      {"noise.fb2", noise, {}},
      {"noise.jpg", noise, {}},
      {"empty.txt", "", {}},
      {"lying.zip", lying.Finish(), {}},
      {"cut.zip", truncatedZip, {}},
      {"bad.pdb", pdb.bytes, {u"Invalid or unsupported PDB file"}},
      {"cut.tcr", tcr, {u"Invalid or unsupported TCR file"}},
      {"!!8-Bit!!.txt", "!!8-Bit!!", {u"Invalid or unsupported TCR file"}},
      {"bad.fb2",
       "<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
       "<body><p a=1>x</p>",
       {u"XML parse error: not well-formed (invalid token) at line 2, column 76"}},
  };
  for (const Case& c : files) {
    std::u16string path = dir.WriteFile16(c.name, c.bytes);
    OpenReport report;
    std::unique_ptr<Book> book = OpenBook(path, books, &report);
    EXPECT_EQ(report.messages, c.messages) << c.name;
    if (book) {
      for (int32_t i = 0; i < book->ParagraphCount(0); ++i) book->GetParagraph(0, i);
    }
    // Opening a member of a damaged archive must fail cleanly too.
    OpenBook(path + u"/huge.txt", books);
  }
  // The other book and its record are intact.
  std::unique_ptr<Book> book = OpenBook(good, books);
  ASSERT_TRUE(book);
  EXPECT_EQ(FirstParagraph(*book), u"Good book");
  EXPECT_EQ(book->Record()->Position(), TextPosition(2, 3));
}

// Stream lengths and positions are 32-bit: a longer file is refused with its reason rather
// than shown cut short. The files are sparse, so nothing near their size is written.
TEST(Opener, AFileOf4GiBOrMoreIsRefusedWithItsReason) {
  TempDir dir;
  const uint64_t kGiB = uint64_t{1} << 30;
  // Exactly 4 GiB is the first length that 32 bits cannot hold: it would wrap to 0, 5 GiB to 1 GiB
  // and 6 GiB to 2 GiB, and the file would look like a shorter one.
  struct Case {
    const char* name;
    std::string head;
    uint64_t size;
  } cases[] = {
      {"text of exactly 4 GiB", "Words at the start\n", 4 * kGiB},
      {"text of 6 GiB", "Words at the start\n", 6 * kGiB},
      {"picture of 5 GiB", "\x89PNG\r\n\x1A\n", 5 * kGiB},
  };
  for (const Case& c : cases) {
    const std::string path = dir.WriteFile(std::string(c.name) + ".bin", c.head);
    // truncate makes the file longer here: the head stays in front and the rest reads as zeros.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0) << c.name;
    OpenReport report;
    report.reason = u"left over";
    EXPECT_FALSE(OpenBook(FromUtf8(path), BookOptions(), &report)) << c.name;
    EXPECT_EQ(report.reason, u"larger than 4 GiB") << c.name;
    EXPECT_EQ(CantOpenMessage(FromUtf8(path), report.reason),
              u"Can't open file '" + FromUtf8(path) + u"': larger than 4 GiB");
    ::unlink(path.c_str());
  }
  // A path that does not open has no reason to tell.
  OpenReport report;
  report.reason = u"left over";
  report.messages = {u"left over"};
  // The report is emptied even when nothing is found at the path, so text left from an earlier
  // call cannot be taken for this one's.
  EXPECT_FALSE(OpenBook(FromUtf8(dir.Path() + "/missing.txt"), BookOptions(), &report));
  EXPECT_EQ(report.reason, u"");
  EXPECT_TRUE(report.messages.empty());
  EXPECT_EQ(CantOpenMessage(u"/books/missing.txt", report.reason), u"Can't open file '/books/missing.txt'");
}

// ZIP64 archives past 4 GiB, sparse: a member of 4 GiB of zeros, never written, and a text
// whose header lies beyond it, its sizes in the headers or in a descriptor after the data.
TEST(Opener, ArchivesPast4GiBOpenTheirMembersAndRefuseMembersOf4GiB) {
  TempDir dir;
  for (bool descriptor : {false, true}) {
    SCOPED_TRACE(descriptor ? "sizes after the data" : "sizes in the headers");
    ZipWriter zip;
    zip.AddZeros("zeros.bin", uint64_t{1} << 32);
    ZipMemberOptions o;
    o.zip64 = true;
    o.dataDescriptor = descriptor;
    zip.Add("shelf/after.txt", "Text past 4 GiB\nsecond line\n", o);
    const std::string archive = dir.Path() + (descriptor ? "/descriptor.zip" : "/plain.zip");
    zip.WriteSparse(archive, true);

    std::vector<std::u16string> members;
    EXPECT_TRUE(ListArchiveMembers(FromUtf8(archive), BookOptions(), &members));
    EXPECT_EQ(members, (std::vector<std::u16string>{u"shelf/after.txt", u"zeros.bin"}));
    OpenReport report;
    std::unique_ptr<Book> book = OpenBook(FromUtf8(archive + "/shelf/after.txt"), BookOptions(), &report);
    ASSERT_TRUE(book);
    EXPECT_EQ(FirstParagraph(*book), u"Text past 4 GiB");
    EXPECT_FALSE(OpenBook(FromUtf8(archive + "/zeros.bin"), BookOptions(), &report));
    EXPECT_EQ(report.reason, u"larger than 4 GiB");
    ::unlink(archive.c_str());
  }
}

// Lists the archive and opens one of its members with room for little more than the program
// already takes; 0 when both fail for want of memory and say so.
int ListAndOpenInLittleMemory(const std::u16string& archive, const std::u16string& member) {
  std::ifstream status("/proc/self/status");
  uint64_t used = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
  const rlimit limit{used + (128u << 20), used + (128u << 20)};
  if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  std::vector<std::u16string> members;
  std::u16string listed;
  const bool isArchive = ListArchiveMembers(archive, BookOptions(), &members, &listed);
  OpenReport report;
  const bool opened = OpenBook(archive + u"/" + member, BookOptions(), &report) != nullptr;
  std::fprintf(stderr, "archive %d, %zu members, reason '%s'; member opened %d, reason '%s'\n", isArchive,
               members.size(), ToUtf8(listed).c_str(), opened, ToUtf8(report.reason).c_str());
  const bool failed = isArchive && members.empty() && listed == u"out of memory";
  return failed && !opened && report.reason == u"out of memory" ? 0 : 1;
}

// Memory that runs out while an archive is read fails it with the reason; the archive is never
// read as a book of another kind (its bytes shown as a text). The bomb: every member's path is
// a chain of 32767 folders of its own, some two hundred bytes of tree for each archive byte.
TEST(Opener, ExhaustedMemoryIsAFailureWithItsReason) {
  TempDir dir;
  std::string chain;
  while (chain.size() < 65530) chain += "d/";
  ZipWriter zip;
  for (int i = 0; i < 64; ++i) zip.AddStored(std::to_string(i) + chain + "x", "");
  const std::u16string bomb = dir.WriteFile16("bomb.zip", zip.Finish());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ListAndOpenInLittleMemory(bomb, u"0" + FromUtf8(chain) + u"x")),
              ::testing::ExitedWithCode(0), "");
}

// What the program passes in reaches every kind of source and document: the block the streams
// read, the code page of ZIP names, how pictures are decoded, and where records and progress
// come from.
TEST(Opener, OptionsReachEverySourceAndDocument) {
  TempDir dir;
  const std::string koi8 = "\xEB\xCE\xC9\xC7\xC1";  // "Книга" in KOI8-R
  ZipWriter zip;
  ZipMemberOptions named;
  named.hostSystem = 11;  // names written on Windows: read as windows-1251 unless told otherwise
  zip.Add(koi8 + ".txt", "Zipped text\n", named);
  const std::string archive = dir.WriteFile("books.zip", zip.Finish());
  testing::PngPicture grey;
  grey.width = 1;
  grey.height = 1;
  grey.colorType = 0;  // grey
  grey.samples = {128};

  BookOptions options;
  options.blockSize = 65536;
  // Overrides what host system 11 would choose; the path with the Cyrillic name below opens only
  // if it does.
  options.zipNameCodePage = FindCodePageByName(u"koi8-r");
  options.pictures.gamma = 5000000;
  options.pictures.pixelFormat = PixelFormat::Rgb565;
  std::vector<std::u16string> recorded, shown;
  // Both functions hold references to the two lists, which must outlive any call made through the
  // options. They return null, and the books must open without a record or progress.
  options.records = [&](const std::u16string& path) -> std::unique_ptr<BookRecord> {
    recorded.push_back(path);
    return nullptr;
  };
  options.progress = [&](const std::u16string& path) -> std::unique_ptr<LoadProgress> {
    shown.push_back(path);
    return nullptr;
  };
  const std::u16string paths[] = {
      dir.WriteFile16("plain.txt", "Plain text\n"),
      dir.WriteFile16("palm.pdb", BuildPdb("Palm text\n").bytes),
      dir.WriteFile16("text.tcr", BuildTcrFile("TCR text\n")),
      FromUtf8(archive) + u"/Книга.txt",
      u"NUL",
  };
  for (const std::u16string& path : paths) {
    // Emptied for every path, so a list with just this path shows that the function was called
    // once for it.
    recorded.clear();
    shown.clear();
    std::unique_ptr<Book> book = OpenBook(path, options);
    ASSERT_TRUE(book) << ToUtf8(path);
    EXPECT_EQ(book->Reader()->Stream().BlockSize(), 65536u) << ToUtf8(path);
    EXPECT_EQ(recorded, std::vector<std::u16string>{path});
    EXPECT_EQ(shown, std::vector<std::u16string>{path});
  }
  std::vector<std::u16string> members;
  ASSERT_TRUE(ListArchiveMembers(FromUtf8(archive), options, &members));
  EXPECT_EQ(members, std::vector<std::u16string>{u"Книга.txt"});

  std::unique_ptr<Book> picture = OpenBook(dir.WriteFile16("grey.png", testing::EncodePng(grey)), options);
  ASSERT_TRUE(picture);
  PictureInfo info;
  ASSERT_TRUE(picture->MainDocument()->GetPicture(u"1", 0xFFFFFF, 10, 10, 0, &info));
  ASSERT_EQ(info.bitmap->format, PixelFormat::Rgb565);
  const uint8_t* pixel = info.bitmap->bits.data();  // the only row
  // The two bytes are joined low byte first, and the top five of the sixteen bits are red. An
  // unchanged 128 would give 16 there; brightened to 188 it gives 23, so the gamma reached the
  // decoder.
  EXPECT_EQ((pixel[0] | pixel[1] << 8) >> 11, 188u >> 3) << "grey 128 shown with a gamma of 5";
}

TEST(Opener, ADirectoryIsNotABook) {
  TempDir dir;
  dir.WriteFile("folder/inside.txt", "x");
  // On POSIX systems a directory can itself be opened for reading, so a successful open is not
  // enough to make a book.
  EXPECT_FALSE(OpenBook(FromUtf8(dir.Path() + "/folder")));
}

TEST(Opener, ListsTheMembersOfAnArchiveNamedByItsOwnPath) {
  TempDir dir;
  ZipWriter one;
  one.AddDeflated("novels/only.txt", "Only\n");
  ZipWriter several;
  several.AddStored("b.txt", "B\n");
  several.AddDirectory("shelf");
  several.AddDeflated("shelf/deep/c.txt", "C\n");
  several.AddStored("a.txt", "A\n");
  several.AddStored("x/../up.txt", "H\n");  // filed where its path leads: "up.txt"
  ZipWriter folders;
  folders.AddDirectory("empty");
  ZipWriter overlong;  // "/" spelt in two bytes, in a name flagged as UTF-8
  overlong.Add("\xC0\xAF/c.txt", "C\n", With([](ZipMemberOptions& o) { o.utf8Name = true; }));
  ZipWriter zip64;
  zip64.Add("-", "streamed text\n", With([](ZipMemberOptions& o) { o.zip64 = true; }));
  const std::string archive = dir.WriteFile("several.zip", several.Finish());
  dir.WriteFile("folder/inside.txt", "x");

  struct Case {
    std::string path;
    bool isArchive;
    std::vector<std::u16string> members;
  } cases[] = {
      {dir.WriteFile("one.zip", one.Finish()), true, {u"novels/only.txt"}},
      {archive, true, {u"a.txt", u"b.txt", u"shelf/deep/c.txt", u"up.txt"}},
      {dir.WriteFile("folders.zip", folders.Finish()), true, {}},
      {dir.WriteFile("empty.zip", ZipWriter().Finish()), true, {}},  // only the end record
      {dir.WriteFile("overlong.zip", overlong.Finish()), true, {u"└п/c.txt"}},
      {dir.WriteFile("zip64.zip", zip64.Finish()), true, {u"-"}},
      {dir.WriteFile("named.epub", one.Finish()), true, {u"novels/only.txt"}},  // by its bytes, not its name
      {archive + "/a.txt", false, {}},  // a path through an archive is a book
      {dir.WriteFile("plain.zip", "PK but no archive\n"), false, {}},
      {dir.WriteFile("text.txt", "Text\n"), false, {}},
      {dir.Path() + "/missing.zip", false, {}},
      {dir.Path() + "/folder", false, {}},
      {"NUL", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> members;
    EXPECT_EQ(ListArchiveMembers(FromUtf8(c.path), BookOptions(), &members), c.isArchive) << c.path;
    EXPECT_EQ(members, c.members) << c.path;
  }
}

}  // namespace
}  // namespace korvo
