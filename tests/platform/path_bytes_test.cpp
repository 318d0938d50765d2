// Paths of any bytes: what a name that is not UTF-8 becomes inside the program, that every
// name leads back to its own bytes, and that the files behind such names open and are listed.
#include "platform/path_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/utf.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

TEST(PathBytes, NamesThatAreNotUtf8KeepTheirBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string path;
    std::u16string shown;
  };
  const Case cases[] = {
      {"UTF-8 as it is", "/b\xC3\xBC" "cher/\xE2\x82\xAC\xF0\x9F\x98\x80.txt", u"/b\u00FCcher/\u20AC\U0001F600.txt",
       u"/b\u00FCcher/\u20AC\U0001F600.txt"},
      {"Latin-1", "caf\xE9.txt", u"caf\uF7E9.txt", u"caf\uFFFD.txt"},
      {"a cut sequence", "a\xE2\x82", u"a\uF7E2\uF782", u"a\uFFFD\uFFFD"},
      {"an overlong slash is no slash", "\xC0\xAF" "x", u"\uF7C0\uF7AFx", u"\uFFFD\uFFFDx"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\uF7E0\uF780\uF7AF", u"\uFFFD\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", u"\uF7ED\uF7A0\uF780", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uF7F4\uF790\uF780\uF780", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a character the bytes travel as, itself in a name", "\xEF\x9F\xA9", u"\uF7EF\uF79F\uF7A9",
       u"\uFFFD\uFFFD\uFFFD"},
      {"its neighbours are characters", "\xEF\x9D\xBF\xEF\xA0\x80", u"\uF77F\uF800", u"\uF77F\uF800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PathFromBytes(c.bytes), c.path);
    EXPECT_EQ(PathBytes(c.path), c.bytes);
    EXPECT_EQ(ShownPath(c.path), c.shown);
    EXPECT_EQ(HasForeignBytes(c.path), c.path != c.shown);
    // A path travels through the settings store and the hand-over as text does.
    EXPECT_EQ(PathBytes(FromUtf8(ToUtf8(c.path))), c.bytes);
  }
  // Every string of bytes comes back as it was.
  std::mt19937 random(19);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(round % 2 ? 0x80 + random() % 0x80 : random() % 0x100);
    ASSERT_EQ(PathBytes(PathFromBytes(bytes)), bytes) << round;
  }
  EXPECT_EQ(PathBytes(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD") << "a lone surrogate";
}

TEST(PathBytes, FilesOfSuchNamesOpenAndAreListed) {
  testing::TempDir dir;
  dir.WriteFile("\xE9t\xE9/caf\xE9.txt", "twelve bytes");
  const std::u16string folder = PathFromBytes(dir.Path() + "/\xE9t\xE9");
  File file;
  ASSERT_TRUE(file.Open(folder + u"/caf\uF7E9.txt"));
  EXPECT_EQ(file.Length(), 12u);
  EXPECT_FALSE(File().Open(folder + u"/caf\uFFFD.txt")) << "what the name is shown as is not its name";

  EXPECT_TRUE(IsDirectory(folder));
  EXPECT_TRUE(PathExists(folder + u"/caf\uF7E9.txt"));
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(folder, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"caf\uF7E9.txt");
  EXPECT_EQ(entries[0].size, 12u);
  EXPECT_EQ(FolderFiles(folder), std::vector<std::u16string>{u"caf\uF7E9.txt"});
}

}  // namespace
}  // namespace korvo
