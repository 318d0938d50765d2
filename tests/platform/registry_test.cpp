#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/parameters.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempDir;
using testing::TempRegistry;

TEST(Registry, ValuesAreTypedAndNamesIgnoreAsciiCase) {
  TempRegistry store;
  Registry& r = TheRegistry();
  ASSERT_TRUE(r.SetNumber(u"Software\\Korvo\\x\\Parameters", u"Columns", 3));
  ASSERT_TRUE(r.SetString(u"Software\\Korvo\\x\\Parameters", u"FontFace", u"Кириллица ✓"));
  uint32_t n = 0;
  std::u16string s;
  EXPECT_TRUE(r.GetNumber(u"software\\KORVO\\x\\parameters", u"COLUMNS", &n));
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"fontface", &s));
  EXPECT_EQ(s, u"Кириллица ✓");
  // A string is not a number and the reverse.
  EXPECT_FALSE(r.GetNumber(u"Software\\Korvo\\x\\Parameters", u"FontFace", &n));
  EXPECT_FALSE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"Columns", &s));
  // Overwriting changes the type too.
  ASSERT_TRUE(r.SetString(u"Software\\Korvo\\x\\Parameters", u"columns", u"two"));
  EXPECT_TRUE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"Columns", &s));
  EXPECT_EQ(s, u"two");
  EXPECT_EQ(r.Values(u"Software\\Korvo\\x\\Parameters").size(), 2u);
}

TEST(Registry, KeysEnumerateAndDeleteWithTheirSubtree) {
  TempRegistry store;
  Registry& r = TheRegistry();
  r.SetString(u"A\\B\\C", u"", u"default");
  r.SetNumber(u"A\\B\\D", u"x", 1);
  r.SetNumber(u"A\\B", u"y", 2);
  EXPECT_EQ(r.Subkeys(u"A\\B"), (std::vector<std::u16string>{u"C", u"D"}));
  EXPECT_TRUE(r.DeleteKey(u"A\\B"));
  EXPECT_FALSE(r.KeyExists(u"A\\B\\C"));
  EXPECT_FALSE(r.KeyExists(u"A\\B"));
  EXPECT_TRUE(r.KeyExists(u"A"));
  uint32_t n;
  EXPECT_FALSE(r.GetNumber(u"A\\B\\D", u"x", &n));
  // Re-created keys start empty.
  r.CreateKey(u"A\\B\\C");
  EXPECT_TRUE(r.Values(u"A\\B\\C").empty());
}

TEST(Registry, BatchIsAllOrNothingAcrossProcessesView) {
  TempRegistry store;
  {
    Registry::Batch batch(TheRegistry());
    TheRegistry().SetNumber(u"K", u"a", 1);
    TheRegistry().SetNumber(u"K", u"b", 2);
    // A second connection does not see the batch before it commits.
    Registry other;
    ASSERT_TRUE(other.Open(store.Path()));
    uint32_t n;
    EXPECT_FALSE(other.GetNumber(u"K", u"a", &n));
  }
  Registry other;
  ASSERT_TRUE(other.Open(store.Path()));
  uint32_t n = 0;
  EXPECT_TRUE(other.GetNumber(u"K", u"b", &n));
  EXPECT_EQ(n, 2u);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Closing the store must not wait for the disk: a commit is already safe in the write-ahead
// log, so closing copies nothing into the store's file, and the next start still reads it.
TEST(Registry, ClosingWritesNothingAndLosesNothing) {
  TempDir dir;
  const std::string path = dir.Path() + "/store.sqlite3";
  Registry r;
  ASSERT_TRUE(r.Open(path));
  ASSERT_TRUE(r.SetNumber(u"K", u"a", 7));
  ASSERT_TRUE(r.SetString(u"K", u"b", u"seven"));
  const std::string before = Contents(path);
  r.Close();
  EXPECT_EQ(Contents(path), before);

  Registry again;
  ASSERT_TRUE(again.Open(path));
  uint32_t n = 0;
  std::u16string s;
  EXPECT_TRUE(again.GetNumber(u"K", u"a", &n));
  EXPECT_EQ(n, 7u);
  EXPECT_TRUE(again.GetString(u"K", u"b", &s));
  EXPECT_EQ(s, u"seven");
}

TEST(Registry, AFileThatIsNotAStoreIsLeftAlone) {
  TempDir dir;
  std::string path = dir.WriteFile("notes.txt", "these are someone's notes, not a database\n");
  Registry r;
  EXPECT_FALSE(r.Open(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  char buffer[64] = {};
  std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buffer, "these are someone's notes, not a database\n");
  // A closed store reads as empty and ignores writes.
  EXPECT_FALSE(r.SetNumber(u"K", u"a", 1));
  uint32_t n;
  EXPECT_FALSE(r.GetNumber(u"K", u"a", &n));
}

TEST(Registry, LocationRules) {
  const char* oldStore = std::getenv("KORVO_REGISTRY");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  std::string savedStore = oldStore ? oldStore : "";
  std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("KORVO_REGISTRY", "/env/store", 1);
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(Registry::Location("/given"), "/given");
  EXPECT_EQ(Registry::Location(""), "/env/store");
  unsetenv("KORVO_REGISTRY");
  EXPECT_EQ(Registry::Location(""), "/xdg/korvo/registry.sqlite3");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_NE(Registry::Location("").find("/.config/korvo/registry.sqlite3"), std::string::npos);
  if (oldStore) setenv("KORVO_REGISTRY", savedStore.c_str(), 1);
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

TEST(Settings, BoundToTheProgramsRootKeyWithDefaults) {
  TempRegistry store;
  EXPECT_EQ(Settings::RootKey(), u"Software\\Korvo\\korvo-reader");
  EXPECT_EQ(Settings::GetInt(u"Parameters", u"Columns", 1), 1);
  EXPECT_EQ(Settings::GetString(u"Parameters", u"FontFace", u"Tahoma"), u"Tahoma");
  Settings::SetInt(u"Parameters", u"DefEncoding", -1);
  Settings::SetString(u"Parameters", u"OpenPath", u"/books");
  EXPECT_EQ(Settings::GetInt(u"Parameters", u"DefEncoding", 7), -1);
  uint32_t raw = 0;
  EXPECT_TRUE(TheRegistry().GetNumber(u"Software\\Korvo\\korvo-reader\\Parameters", u"DefEncoding", &raw));
  EXPECT_EQ(raw, 0xFFFFFFFFu);
  SettingsKey section = Settings::OpenSection(u"Parameters");
  ASSERT_TRUE(section.IsOpen());
  EXPECT_EQ(section.Values().size(), 2u);
  EXPECT_TRUE(section.DeleteValue(u"OpenPath"));
  EXPECT_EQ(Settings::GetString(u"Parameters", u"OpenPath", u"none"), u"none");
}

TEST(Settings, ProgramNameIsTheExecutablesFileName) {
  Settings::SetProgramName(u"/usr/bin/Reader.EXE");
  EXPECT_EQ(Settings::RootKey(), u"Software\\Korvo\\Reader");
  Settings::SetProgramName(u"korvo-reader");
  EXPECT_EQ(Settings::ProgramName(), u"korvo-reader");
}

TEST(Settings, EscapeRegistryName) {
  EXPECT_EQ(EscapeRegistryName(u"\\Storage Card\\x%y.txt"), u"%005CStorage Card%005Cx%0025y.txt");
  EXPECT_EQ(EscapeRegistryName(u"/a/b"), u"%002Fa%002Fb");
  EXPECT_EQ(EscapeRegistryName(u"книга.txt"), u"книга.txt");
}

TEST(Parameters, Normalisation) {
  struct {
    uint32_t stored;
    uint32_t block;
  } blocks[] = {{0, 8192},        {1000, 8192},   {5000, 8192},       {8191, 8192},
                {16383, 8192},    {16384, 16384}, {20000, 16384},     {100000, 65536},
                {1048576, 1048576}, {4000000, 1048576}, {0xFFFFFFFF, 1048576}};
  for (auto c : blocks) EXPECT_EQ(NormaliseFileBufSize(c.stored), c.block) << c.stored;
  EXPECT_EQ(FileBufSizeFromKilobytes(3), 8192u);
  EXPECT_EQ(FileBufSizeFromKilobytes(100), 65536u);
  EXPECT_EQ(FileBufSizeFromKilobytes(2000), 1048576u);
  EXPECT_EQ(FileBufSizeFromKilobytes(-5), 8192u);
  EXPECT_EQ(ClampDialogFontCacheSize(1), 2);
  EXPECT_EQ(ClampDialogFontCacheSize(50), 32);
  EXPECT_FALSE(IsUsableFontCacheSize(0));
  EXPECT_FALSE(IsUsableFontCacheSize(100));
  EXPECT_TRUE(IsUsableFontCacheSize(6));
  for (int bad : {0, 5, 7, -1}) EXPECT_EQ(NormaliseColumns(bad), 1);
  EXPECT_EQ(NormaliseColumns(4), 4);
}

TEST(Parameters, DefaultsOfAFreshStore) {
  auto number = [](const char16_t* name) { return FindParameterDefault(name)->number; };
  EXPECT_EQ(number(u"Columns"), 1);
  EXPECT_EQ(number(u"Orientation"), 0);
  EXPECT_EQ(number(u"Margins"), 3);
  EXPECT_EQ(number(u"Justify"), 1);
  EXPECT_EQ(number(u"Hyphenate"), 0);
  EXPECT_EQ(number(u"FontBold"), 1);
  EXPECT_EQ(number(u"FontSize"), 12);
  EXPECT_EQ(number(u"ProgressBar"), kProgressPosition | kProgressAutoscrollSpeed);
  EXPECT_EQ(number(u"fileBUFsize"), 16384);
  EXPECT_EQ(number(u"FontCacheSize"), 6);
  EXPECT_EQ(number(u"NumBookmarks"), 64);
  EXPECT_EQ(number(u"AllowOnlyOneInstance"), 1);
  EXPECT_EQ(std::u16string(FindParameterDefault(u"FontFace")->text), u"Tahoma");
  EXPECT_EQ(FindParameterDefault(u"NoSuchValue"), nullptr);
}

}  // namespace
}  // namespace korvo
