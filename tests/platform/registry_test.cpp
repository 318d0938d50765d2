/*
 * Checks the settings store, which is an SQLite database, and the layers above it: typed values
 * under backslash-separated keys, batches, files that must be refused, stores that can only be
 * read, and the settings and parameter rules on top. Tests of the shared store make a TempRegistry
 * first and then work through TheRegistry(), while tests about files open a Registry of their own
 * on a path in a TempDir. Failures are provoked from outside, by a WriteLock on the store or by
 * faults set on a FaultyDisk, and the tests then look at the return value, at LastError() and at
 * what can still be read.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::FaultyDisk;
using testing::WriteLock;
using testing::TempDir;
using testing::TempRegistry;

// Reads in binary mode, so that a comparison of a file before and after is exact. A file that
// cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A small store with one value, written and closed.
std::string MakeStore(const TempDir& dir) {
  const std::string path = dir.Path() + "/store.sqlite3";
  Registry r;
  // A failed step gives an empty path, which the caller asserts against before it goes on.
  if (!r.Open(path) || !r.SetNumber(u"K", u"a", 7) || !r.SetString(u"K", u"s", u"text")) return std::string();
  r.Close();
  // The reader leaves its log beside the store; a plain connection's close folds it in, which
  // gives the single file a store copied from elsewhere would be.
  sqlite3* db = nullptr;
  // The query is needed because sqlite3_open is lazy: a connection that has not read the database
  // has not touched the log either, and its close would fold nothing in.
  const bool folded = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  struct stat log;
  // A log that is still there means the folding did not happen, so the path is returned only when
  // stat no longer finds the log.
  return folded && stat((path + "-wal").c_str(), &log) != 0 ? path : std::string();
}

TEST(Registry, ValuesAreTypedAndNamesIgnoreAsciiCase) {
  TempRegistry store;
  Registry& r = TheRegistry();
  ASSERT_TRUE(r.SetNumber(u"Software\\Korvo\\x\\Parameters", u"Columns", 3));
  ASSERT_TRUE(r.SetString(u"Software\\Korvo\\x\\Parameters", u"FontFace", u"Кириллица ✓"));
  uint32_t n = 0;
  std::u16string s;
  // Both the key path and the value name differ from the stored ones in case alone.
  EXPECT_TRUE(r.GetNumber(u"software\\KORVO\\x\\parameters", u"COLUMNS", &n));
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"fontface", &s));
  EXPECT_EQ(s, u"Кириллица ✓");
  // A string that is no decimal number is no number; a number reads as its decimal text.
  EXPECT_FALSE(r.GetNumber(u"Software\\Korvo\\x\\Parameters", u"FontFace", &n));
  EXPECT_TRUE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"Columns", &s));
  EXPECT_EQ(s, u"3");
  // Overwriting changes the type too.
  ASSERT_TRUE(r.SetString(u"Software\\Korvo\\x\\Parameters", u"columns", u"two"));
  EXPECT_TRUE(r.GetString(u"Software\\Korvo\\x\\Parameters", u"Columns", &s));
  EXPECT_EQ(s, u"two");
  // Two values and not three: the write to "columns" replaced "Columns" instead of adding a second
  // name.
  EXPECT_EQ(r.Values(u"Software\\Korvo\\x\\Parameters").size(), 2u);
}

TEST(Registry, KeysEnumerateAndDeleteWithTheirSubtree) {
  TempRegistry store;
  Registry& r = TheRegistry();
  // Writing a value creates the chain of keys above it. That is why A exists further down,
  // although nothing creates it by itself.
  r.SetString(u"A\\B\\C", u"", u"default");
  r.SetNumber(u"A\\B\\D", u"x", 1);
  r.SetNumber(u"A\\B", u"y", 2);
  // Subkeys gives the last part of the names of direct children, not full paths, and leaves out y,
  // which is a value of A\B and not a key.
  EXPECT_EQ(r.Subkeys(u"A\\B"), (std::vector<std::u16string>{u"C", u"D"}));
  EXPECT_TRUE(r.DeleteKey(u"A\\B"));
  EXPECT_FALSE(r.KeyExists(u"A\\B\\C"));
  EXPECT_FALSE(r.KeyExists(u"A\\B"));
  EXPECT_TRUE(r.KeyExists(u"A"));
  uint32_t n;
  EXPECT_FALSE(r.GetNumber(u"A\\B\\D", u"x", &n));
  // Re-created keys start empty.
  r.CreateKey(u"A\\B\\C");
  // C held a value before the deletion, so one that had survived under the same path would show up
  // here.
  EXPECT_TRUE(r.Values(u"A\\B\\C").empty());
}

TEST(Registry, BatchIsAllOrNothingAcrossProcessesView) {
  TempRegistry store;
  {
    // No Commit is called: the batch commits when it goes out of scope. The first look from
    // another connection must therefore come inside this block and the second one after it.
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

// Gives the same result as Bytes by way of stream iterators, again an empty string when the file
// cannot be opened.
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
  // Taken while the store is still open, so that a close that copied the log into the file would
  // make the comparison fail.
  const std::string before = Contents(path);
  r.Close();
  EXPECT_EQ(Contents(path), before);

  // This connection has to find the values in the log that the first one left beside the file.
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
  EXPECT_EQ(r.LastError(), "file is not a database");
  EXPECT_EQ(Bytes(path), "these are someone's notes, not a database\n");
  // A log beside the file would show that the open had begun to treat it as a store.
  EXPECT_FALSE(Exists(path + "-wal"));
  // A closed store reads as empty and ignores writes.
  EXPECT_FALSE(r.SetNumber(u"K", u"a", 1));
  uint32_t n;
  EXPECT_FALSE(r.GetNumber(u"K", u"a", &n));
}

TEST(Registry, NumbersAndDecimalTextReadAsEitherType) {
  TempRegistry store;
  Registry& r = TheRegistry();
  // Each text is judged twice, as a stored string read back as a number and by ParseDecimal
  // directly, so the two must agree. The accepted range runs from -2147483648 to 4294967295. A
  // negative number gives its 32-bit two's complement, so "-1" and "4294967295" both yield
  // 0xFFFFFFFF, while one step beyond either end is refused. Leading zeros are accepted; a plus
  // sign, spaces and a hexadecimal prefix are not.
  struct {
    const char16_t* text;
    bool isNumber;
    uint32_t number;
  } texts[] = {
      {u"40", true, 40},
      {u"0", true, 0},
      {u"-1", true, 0xFFFFFFFF},
      {u"4294967295", true, 0xFFFFFFFF},
      {u"-2147483648", true, 0x80000000},
      {u"0040", true, 40},
      {u"", false, 0},
      {u"-", false, 0},
      {u" 40", false, 0},
      {u"40 ", false, 0},
      {u"+40", false, 0},
      {u"4x", false, 0},
      {u"0x10", false, 0},
      {u"4294967296", false, 0},
      {u"-2147483649", false, 0},
      {u"99999999999999999999999", false, 0},
      {u"\u0664\u0660", false, 0},  // digits of another script
  };
  for (const auto& c : texts) {
    ASSERT_TRUE(r.SetString(u"K", u"v", c.text));
    // No row of the table expects 12345, so a read that returned true without storing a number
    // would be caught.
    uint32_t n = 12345;
    EXPECT_EQ(r.GetNumber(u"K", u"v", &n), c.isNumber) << ToUtf8(c.text);
    if (c.isNumber) {
      EXPECT_EQ(n, c.number) << ToUtf8(c.text);
    }
    uint32_t parsed = 0;
    EXPECT_EQ(ParseDecimal(c.text, &parsed), c.isNumber) << ToUtf8(c.text);
  }
  // In the other direction a number is written out as signed: 0xFFFFFFFF becomes "-1" and
  // 0x7FFFFFFF stays positive. ParseDecimal takes these texts back to the same 32 bits.
  struct {
    uint32_t number;
    const char16_t* text;
  } numbers[] = {{40, u"40"}, {0, u"0"}, {0xFFFFFFFF, u"-1"}, {0x80000000, u"-2147483648"}, {0x7FFFFFFF, u"2147483647"}};
  for (const auto& c : numbers) {
    ASSERT_TRUE(r.SetNumber(u"K", u"v", c.number));
    std::u16string text;
    EXPECT_TRUE(r.GetString(u"K", u"v", &text));
    EXPECT_EQ(text, c.text);
  }
  // The stored type itself is unchanged, and the settings read through the same path.
  Registry::Value raw;
  ASSERT_TRUE(r.GetValue(u"K", u"v", &raw));
  EXPECT_TRUE(raw.isNumber);
  // List is stored as a number and read as text, while the value named 40 goes the other way, from
  // text to the number 32775.
  Settings::SetInt(u"Keys", u"List", 40);
  Settings::SetString(u"Keys", u"40", u"32775");
  EXPECT_EQ(Settings::GetString(u"Keys", u"List"), u"40");
  EXPECT_EQ(Settings::GetInt(u"Keys", u"40", 0), 32775);
  EXPECT_EQ(Settings::OpenSection(u"Keys").Values().size(), 2u);
}

TEST(Registry, AWriteThatDoesNotReachTheStoreIsReported) {
  TempRegistry store;
  Registry& r = TheRegistry();
  std::vector<std::string> failures;
  r.SetFailureHandler([&](const std::string& reason) { failures.push_back(reason); });
  // Each blocked write waits this long for the lock before it fails, so a small value keeps the
  // test short.
  r.SetBusyTimeout(20);
  ASSERT_TRUE(r.SetNumber(u"K", u"kept", 1));
  {
    // Another process holds the write lock past the busy timeout.
    WriteLock other(store.Path());
    // Without the lock the writes below would succeed and the test would show nothing.
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(r.SetNumber(u"K", u"a", 2));
    EXPECT_EQ(r.LastError(), "database is locked");
    EXPECT_FALSE(Settings::SetInt(u"Parameters", u"Columns", 2));
    EXPECT_FALSE(Settings::SetString(u"Parameters", u"FontFace", u"Serif"));
    EXPECT_FALSE(r.DeleteValue(u"K", u"kept"));
    EXPECT_FALSE(r.DeleteKey(u"K"));
    EXPECT_FALSE(r.CreateKey(u"New"));
    {
      Registry::Batch batch(r);
      EXPECT_FALSE(r.SetNumber(u"K", u"b", 3));
      EXPECT_FALSE(batch.Commit());
    }
    // Six single writes and one batch. The two made through Settings count as well, because they
    // end up in TheRegistry(), which has the handler.
    EXPECT_EQ(failures.size(), 7u);  // once per write, a batch being one
  }
  uint32_t n = 0;
  EXPECT_FALSE(r.GetNumber(u"K", u"a", &n));
  EXPECT_TRUE(r.GetNumber(u"K", u"kept", &n));

  // A commit that fails (the disk is full) is a failed write, not a silent roll-back.
  {
    FaultyDisk disk;
    Registry full;
    // Opened before the fault is set, so that the failure falls on the writes and not on the open.
    // This connection has no failure handler, which is why the count is still seven at the end.
    ASSERT_TRUE(full.Open(store.Path()));
    disk.Set(FaultyDisk::kFullDisk);
    // A write outside a batch is a transaction of its own and meets the full disk at once. Inside
    // the batch below the same fault shows only at Commit.
    EXPECT_FALSE(full.SetNumber(u"K", u"c", 4));
    EXPECT_FALSE(full.LastError().empty());
    {
      Registry::Batch batch(full);
      EXPECT_TRUE(full.SetNumber(u"K", u"d", 5));  // no error yet: it is in the open transaction
      EXPECT_FALSE(batch.Commit());
    }
    disk.Set(0);
    // Neither value may be left behind: c failed by itself and d was rolled back with its batch.
    EXPECT_FALSE(full.GetNumber(u"K", u"c", &n));
    EXPECT_FALSE(full.GetNumber(u"K", u"d", &n));
    // The same connection must be usable again after the failed commit, with no transaction left
    // open on it.
    EXPECT_TRUE(full.SetNumber(u"K", u"c", 4));
  }
  // The lock gone, writes go through again.
  EXPECT_TRUE(r.SetNumber(u"K", u"a", 2));
  // The value c was written through the other connection, so this also shows that r sees what
  // others commit.
  EXPECT_TRUE(r.GetNumber(u"K", u"c", &n));
  EXPECT_EQ(failures.size(), 7u);
  // The handler refers to the local vector, so it has to be removed before that vector is
  // destroyed.
  r.SetFailureHandler(nullptr);
}

TEST(Registry, AStoreThatCannotBeWrittenIsStillRead) {
  struct {
    const char* what;
    unsigned faults;
  } cases[] = {
      {"read-only file", FaultyDisk::kReadOnlyFiles},
      {"read-only folder: no WAL side files", FaultyDisk::kNoNewFiles},
      {"read-only file in a read-only folder", FaultyDisk::kReadOnlyFiles | FaultyDisk::kNoNewFiles},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = MakeStore(dir);
    ASSERT_FALSE(path.empty());
    const std::string before = Bytes(path);
    FaultyDisk disk;
    // Set only after MakeStore has finished, since making the store needs a disk that can be
    // written.
    disk.Set(c.faults);
    Registry r;
    ASSERT_TRUE(r.Open(path)) << c.what << ": " << r.LastError();
    EXPECT_TRUE(r.IsReadOnly()) << c.what;
    // An open that falls back to reading counts as a success, yet it leaves the reason in
    // LastError().
    EXPECT_FALSE(r.LastError().empty()) << c.what;
    uint32_t n = 0;
    std::u16string text;
    EXPECT_TRUE(r.GetNumber(u"K", u"a", &n)) << c.what;
    EXPECT_EQ(n, 7u) << c.what;
    EXPECT_TRUE(r.GetString(u"K", u"s", &text)) << c.what;
    EXPECT_EQ(text, u"text") << c.what;
    EXPECT_EQ(r.Values(u"K").size(), 2u) << c.what;
    int failures = 0;
    r.SetFailureHandler([&](const std::string&) { ++failures; });
    EXPECT_FALSE(r.SetNumber(u"K", u"a", 8)) << c.what;
    EXPECT_FALSE(r.CreateKey(u"Other")) << c.what;
    EXPECT_EQ(failures, 2) << c.what;
    EXPECT_NE(r.LastError().find("can only be read"), std::string::npos) << c.what << ": " << r.LastError();
    EXPECT_TRUE(r.GetNumber(u"K", u"a", &n) && n == 7u) << c.what;
    r.Close();
    // Compared after Close(), so that a write made while closing is caught too. Testing the result
    // of == keeps the raw bytes out of the failure message.
    EXPECT_TRUE(Bytes(path) == before) << c.what << ": the store changed";
  }
  // An empty file that cannot be written reads as an empty store; one that cannot be made
  // does not open.
  TempDir dir;
  FaultyDisk disk;
  const std::string empty = dir.WriteFile("empty.sqlite3", "");
  disk.Set(FaultyDisk::kReadOnlyFiles | FaultyDisk::kNoNewFiles);
  Registry r;
  ASSERT_TRUE(r.Open(empty)) << r.LastError();
  EXPECT_TRUE(r.IsReadOnly());
  EXPECT_TRUE(r.Values(u"").empty());
  EXPECT_FALSE(r.SetNumber(u"K", u"a", 1));
  EXPECT_EQ(Bytes(empty), "");
  EXPECT_FALSE(r.Open(dir.Path() + "/new.sqlite3"));
  EXPECT_FALSE(r.LastError().empty());
  // The failed open must not leave an empty file behind.
  EXPECT_FALSE(Exists(dir.Path() + "/new.sqlite3"));
}

TEST(Registry, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::string path = dir.Path() + "/other.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Unlike the text file in the earlier test, this is a valid database that SQLite reads without
  // complaint, so the refusal has to come from looking at its tables.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); "
                             "INSERT INTO notes(body) VALUES('remember the milk');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Bytes(path);
  // The database must be refused when it can be written and also when it can only be read, because
  // the fallback to reading is a separate way in. The conversion to unsigned gives both list
  // elements one type, which the braced list needs.
  for (unsigned faults : {0u, unsigned{FaultyDisk::kReadOnlyFiles}}) {
    FaultyDisk disk;
    disk.Set(faults);
    Registry r;
    EXPECT_FALSE(r.Open(path)) << faults;
    EXPECT_EQ(r.LastError(), "not a settings store") << faults;
    EXPECT_FALSE(r.IsOpen());
  }
  EXPECT_TRUE(Bytes(path) == before);  // no tables added, still in its own journal mode
  EXPECT_FALSE(Exists(path + "-wal"));
  // A store of the reader's own, even one left half made, is its store.
  ASSERT_EQ(sqlite3_open((dir.Path() + "/half.sqlite3").c_str(), &db), SQLITE_OK);
  // Just one of the store's tables, which has no column for values. The write at the end can
  // succeed only if the rest has been added since.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE registry_keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, "
                             "path TEXT NOT NULL UNIQUE COLLATE NOCASE, name TEXT NOT NULL);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Registry r;
  ASSERT_TRUE(r.Open(dir.Path() + "/half.sqlite3")) << r.LastError();
  EXPECT_TRUE(r.SetNumber(u"K", u"a", 1));
}

TEST(Registry, LocationRules) {
  // The values are copied into strings because setenv may invalidate what getenv returned.
  // Afterwards the old pointers serve only to tell a variable that was set from one that was not.
  const char* oldStore = std::getenv("KORVO_REGISTRY");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  std::string savedStore = oldStore ? oldStore : "";
  std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("KORVO_REGISTRY", "/env/store", 1);
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  // The first source that is present wins: the given path, then KORVO_REGISTRY, then
  // XDG_CONFIG_HOME, then a .config folder. Each unsetenv takes away the current winner, so that
  // the next one shows.
  EXPECT_EQ(Registry::Location("/given"), "/given");
  EXPECT_EQ(Registry::Location(""), "/env/store");
  unsetenv("KORVO_REGISTRY");
  EXPECT_EQ(Registry::Location(""), "/xdg/korvo/registry.sqlite3");
  unsetenv("XDG_CONFIG_HOME");
  // What comes before /.config depends on the account that runs the test, so only the rest of the
  // path is looked for.
  EXPECT_NE(Registry::Location("").find("/.config/korvo/registry.sqlite3"), std::string::npos);
  // A variable that was not set at the start needs no restoring, as both are unset by now.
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
  // The same value read by its full path: a section is a subkey of the root key, and the signed -1
  // is stored as its 32 bits.
  EXPECT_TRUE(TheRegistry().GetNumber(u"Software\\Korvo\\korvo-reader\\Parameters", u"DefEncoding", &raw));
  EXPECT_EQ(raw, 0xFFFFFFFFu);
  SettingsKey section = Settings::OpenSection(u"Parameters");
  ASSERT_TRUE(section.IsOpen());
  EXPECT_EQ(section.Values().size(), 2u);
  EXPECT_TRUE(section.DeleteValue(u"OpenPath"));
  EXPECT_EQ(Settings::GetString(u"Parameters", u"OpenPath", u"none"), u"none");
}

// The folder and the .EXE ending are dropped, and the rest keeps its case. The name is shared by
// the whole process, so the test puts korvo-reader back for others that rely on the root key.
TEST(Settings, ProgramNameIsTheExecutablesFileName) {
  Settings::SetProgramName(u"/usr/bin/Reader.EXE");
  EXPECT_EQ(Settings::RootKey(), u"Software\\Korvo\\Reader");
  Settings::SetProgramName(u"korvo-reader");
  EXPECT_EQ(Settings::ProgramName(), u"korvo-reader");
}

// An escaped character becomes a percent sign and four hexadecimal digits of its code, so a
// backslash turns into %005C. Left as it is, a backslash would split the name into several keys.
// The percent sign is escaped too, otherwise a name that already contained %005C would look like
// an escaped one. Spaces and Cyrillic letters stay as they are.
TEST(Settings, EscapeRegistryName) {
  EXPECT_EQ(EscapeRegistryName(u"\\Storage Card\\x%y.txt"), u"%005CStorage Card%005Cx%0025y.txt");
  EXPECT_EQ(EscapeRegistryName(u"/a/b"), u"%002Fa%002Fb");
  EXPECT_EQ(EscapeRegistryName(u"книга.txt"), u"книга.txt");
}

TEST(Parameters, Normalisation) {
  // The size is rounded down to a power of two and held between 8192 and 1048576: 20000 gives
  // 16384, 1000 is raised to 8192 and 4000000 is cut to 1048576.
  struct {
    uint32_t stored;
    uint32_t block;
  } blocks[] = {{0, 8192},        {1000, 8192},   {5000, 8192},       {8191, 8192},
                {16383, 8192},    {16384, 16384}, {20000, 16384},     {100000, 65536},
                {1048576, 1048576}, {4000000, 1048576}, {0xFFFFFFFF, 1048576}};
  for (auto c : blocks) EXPECT_EQ(NormaliseFileBufSize(c.stored), c.block) << c.stored;
  EXPECT_EQ(FileBufSizeFromKilobytes(3), 8192u);
  // A hundred kilobytes are a little over 100000 bytes and round down to 65536 by the same rule. A
  // negative count gives the smallest block instead of wrapping round to a huge unsigned size.
  EXPECT_EQ(FileBufSizeFromKilobytes(100), 65536u);
  EXPECT_EQ(FileBufSizeFromKilobytes(2000), 1048576u);
  EXPECT_EQ(FileBufSizeFromKilobytes(-5), 8192u);
  // Clamping moves a size to the nearer limit, 2 or 32, whereas IsUsableFontCacheSize below just
  // says no to one it cannot accept.
  EXPECT_EQ(ClampDialogFontCacheSize(1), 2);
  EXPECT_EQ(ClampDialogFontCacheSize(50), 32);
  EXPECT_FALSE(IsUsableFontCacheSize(0));
  EXPECT_FALSE(IsUsableFontCacheSize(100));
  EXPECT_TRUE(IsUsableFontCacheSize(6));
  // An unsupported count goes back to 1 and not to the nearest good one: 5 gives 1, although 4 is
  // accepted.
  for (int bad : {0, 5, 7, -1}) EXPECT_EQ(NormaliseColumns(bad), 1);
  EXPECT_EQ(NormaliseColumns(4), 4);
}

TEST(Parameters, DefaultsOfAFreshStore) {
  // The result is dereferenced without a check, so the lambda may be given known names only; an
  // unknown one yields nullptr, as the last line shows.
  auto number = [](const char16_t* name) { return FindParameterDefault(name)->number; };
  EXPECT_EQ(number(u"Columns"), 1);
  EXPECT_EQ(number(u"Orientation"), 0);
  EXPECT_EQ(number(u"Margins"), 3);
  EXPECT_EQ(number(u"Justify"), 1);
  EXPECT_EQ(number(u"Hyphenate"), 0);
  EXPECT_EQ(number(u"FontBold"), 1);
  EXPECT_EQ(number(u"FontSize"), 12);
  EXPECT_EQ(number(u"ProgressBar"), kProgressPosition | kProgressAutoscrollSpeed);
  // The odd spelling is deliberate input: parameter names are found whatever their case.
  EXPECT_EQ(number(u"fileBUFsize"), 16384);
  EXPECT_EQ(number(u"FontCacheSize"), 6);
  EXPECT_EQ(number(u"NumBookmarks"), 64);
  EXPECT_EQ(number(u"AllowOnlyOneInstance"), 1);
  EXPECT_EQ(std::u16string(FindParameterDefault(u"FontFace")->text), u"Tahoma");
  EXPECT_EQ(FindParameterDefault(u"NoSuchValue"), nullptr);
}

}  // namespace
}  // namespace korvo
