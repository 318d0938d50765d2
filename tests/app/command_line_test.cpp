// The words of the command line, the paths they name, and names as the terminal shows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/absolute_path.h"
#include "app/console_modes.h"
#include "platform/path_bytes.h"
#include "platform/utf.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempDir;

// Builds an argument vector as main receives it, with the program's name in front and a null
// pointer at the end that the count leaves out. The pointers refer into the strings of `words`, so
// that vector must not grow once they are taken.
CommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "korvo-reader");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

// The brackets keep word boundaries visible: the words a and b give [a][b], the single word "a b"
// gives [a b], and no words give an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += "[" + word + "]";
  return joined;
}

// Words after "--" that begin with a dash gain "./" where a file is expected, so a later reader of
// the argument can't take them for an option; a lone "-" stays. For --define and --set they are
// words or values and stay as typed.
TEST(CommandLine, OptionsAreKnownToTheirModeAndEveryWordAfterTheDashesIsAnArgument) {
  struct {
    std::vector<std::string> words;
    std::string mode;
    std::string arguments;  // Joined
    std::string error;
  } cases[] = {
      {{"book.txt"}, "", "[book.txt]", ""},
      {{"-d"}, "", "[-d]", ""},
      {{"--", "-d"}, "", "[./-d]", ""},  // the file -d, not the dictionary
      {{"--", "-"}, "", "[-]", ""},
      {{"--registry", "-r.sqlite3", "--dump", "b"}, "--dump", "[b]", ""},
      {{"--dump", "--", "-notes.txt"}, "--dump", "[./-notes.txt]", ""},
      {{"--dump", "--", "--help"}, "--dump", "[./--help]", ""},
      {{"--dump", "./-notes.txt"}, "--dump", "[./-notes.txt]", ""},
      {{"--size", "9x9", "--render", "o.png", "b"}, "--render", "[--size][9x9][o.png][b]", ""},
      {{"--render", "o.png", "--pages", "-1", "b"}, "--render", "[o.png][--pages][-1][b]", ""},
      {{"--render", "o.png", "--", "--size"}, "--render", "[o.png][./--size]", ""},
      {{"--pages", "3", "--page-text", "--size", "9x9", "b"}, "--page-text", "[--pages][3][--size][9x9][b]", ""},
      {{"--page-text", "--", "-b.txt"}, "--page-text", "[./-b.txt]", ""},
      {{"--make-dic", "o.dic", "--locale", "en", "a.index"}, "--make-dic", "[o.dic][--locale][en][a.index]", ""},
      {{"--define", "--dictionary", "-x.dic", "word"}, "--define", "[--dictionary][-x.dic][word]", ""},
      {{"--define", "-ism"}, "--define", "[-ism]", ""},  // a word, not a file
      {{"--define", "--", "--ism"}, "--define", "[--ism]", ""},
      {{"--set", "Bookmarks", "b.txt", "-1,-1,0,4,/b.txt"}, "--set", "[Bookmarks][b.txt][-1,-1,0,4,/b.txt]", ""},
      {{"--set", "S", "N", "--", "--x"}, "--set", "[S][N][--x]", ""},
      {{"--get", "S", "--x"}, "--get", "[S]", "unknown option '--x'"},
      {{"--frobnicate"}, "", "", "unknown option '--frobnicate'"},
      {{"-x", "book.txt"}, "", "[book.txt]", "unknown option '-x'"},
      {{"--dump", "-d"}, "--dump", "", "unknown option '-d'"},
      {{"--dump", "--pages", "2", "b"}, "--dump", "[2][b]", "unknown option '--pages'"},
      {{"--dump", "a", "--info", "b"}, "--dump", "[a][b]", "unknown option '--info'"},
      {{"--render", "o.png", "b", "--size"}, "--render", "[o.png][b]", "option '--size' needs a value"},
      {{"--page-text", "b", "--pages"}, "--page-text", "[b]", "option '--pages' needs a value"},
      {{"--page-text", "-b.txt"}, "--page-text", "", "unknown option '-b.txt'"},
      {{"--dump", "b", "--registry"}, "--dump", "[b]", "option '--registry' needs a value"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.words);
    const std::string words = Joined(c.words);
    EXPECT_EQ(line.mode, c.mode) << words;
    EXPECT_EQ(line.error, c.error) << words;
    // The arguments are compared just in rows that expect no error; where a row expects one, its
    // arguments column is not checked.
    if (c.error.empty()) {
      EXPECT_EQ(Joined(line.options.arguments), c.arguments) << words;
    }
    // Holds for the row with "--help" too, since there it stands after the dashes and is a file
    // name.
    EXPECT_FALSE(line.help || line.version) << words;
  }
  // The store's path never shows up among the arguments, so the table can't see it. A value may
  // begin with a dash and is still taken as the value.
  EXPECT_EQ(Parse({"--registry", "-r.sqlite3", "--dump", "b"}).options.registryPath, "-r.sqlite3");
}

// Both flags are found behind a file name, behind another mode and even behind an unknown option;
// "--" ends the search, and what follows is an argument.
TEST(CommandLine, HelpAndVersionAnswerWhateverElseIsThereButNotAfterTheDashes) {
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"--dump", "book.txt", "--version"}).version);
  EXPECT_TRUE(Parse({"--frobnicate", "--version"}).version);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--info", "--help"}).help);
  const CommandLine after = Parse({"--info", "--", "--version"});
  EXPECT_FALSE(after.version);
  EXPECT_EQ(Joined(after.options.arguments), "[./--version]");
}

// Restores the working directory the test found.
class InFolder {
 public:
  // getcwd with a null buffer allocates the string itself, hence the deleter std::free. The old
  // folder is recorded in the initializer, before the body changes it.
  explicit InFolder(const std::string& folder) : previous_(getcwd(nullptr, 0), &std::free) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  // Declare the object after the TempDir it enters: it is then destroyed first, and the process
  // has left the folder before that is removed.
  ~InFolder() { EXPECT_EQ(chdir(previous_.get()), 0); }

 private:
  std::unique_ptr<char, decltype(&std::free)> previous_;
};

// The folders a, books.zip and the rest need not exist, because the dots are resolved in the text
// alone.
TEST(AbsolutePath, DotsAreWorkedOutByTheLettersOfThePath) {
  TempDir dir;
  InFolder in(dir.Path());
  // Asked of the system after the change of folder, since getcwd resolves links and may differ
  // from the spelling in dir.Path().
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  const std::string here = cwd.get();
  const std::string parent = here.substr(0, here.rfind('/'));
  // The link really exists, so a resolver that followed it would give /usr/book.txt and fail its
  // row.
  ASSERT_EQ(symlink("/usr/share", (here + "/link").c_str()), 0);
  struct {
    std::string path;
    std::string absolute;
  } cases[] = {
      {"book.txt", here + "/book.txt"},
      {"./book.txt", here + "/book.txt"},
      {"././a/./book.txt", here + "/a/book.txt"},
      {"a/../book.txt", here + "/book.txt"},
      {"../book.txt", parent + "/book.txt"},
      {"a//b/", here + "/a/b"},
      {".", here},
      {"./-d", here + "/-d"},
      {"link/../book.txt", here + "/book.txt"},  // not /usr/book.txt: the link is not followed
      {"books.zip/novels/../short.txt", here + "/books.zip/short.txt"},
      {"/books/./old/../new.txt", "/books/new.txt"},
      {"/../../etc/x", "/etc/x"},
      {"/..", "/"},
      {"/", "/"},
      {"...", here + "/..."},
      {"..a/b..", here + "/..a/b.."},
      {"NUL", "NUL"},
      {"-d", "-d"},
      {"", ""},
  };
  // "NUL", a word that begins with a dash and the empty string come back unchanged, while "./-d"
  // is a file and becomes absolute.
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(AbsolutePath(c.path)), c.absolute) << c.path;
}

// Escape, newline, return and tab have short forms, other control characters become \x and two hex
// digits. A backslash is not doubled, so the shown form can't be turned back into the name with
// certainty.
TEST(TerminalName, ControlCharactersAreWrittenOutAndAllElseIsKept) {
  struct {
    std::u16string name;
    std::string shown;
  } cases[] = {
      {u"plain name.txt", "plain name.txt"},
      {u"Книга — 第二 \U0001F600.fb2", "Книга — 第二 \U0001F600.fb2"},
      {u"a\x1b]0;title\x07z", "a\\e]0;title\\x07z"},
      {u"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
      {std::u16string(u"nul\0x", 5), "nul\\x00x"},
      {u"\x1f\x7f", "\\x1f\\x7f"},
      {u"\x80\x9b[2J\x9f", "\\x80\\x9b[2J\\x9f"},
      {u"\xa0\u2028~\\", "\xc2\xa0\xe2\x80\xa8~\\"},  // no-break space, line separator, tilde, backslash
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalName(c.name), c.shown) << ToUtf8(c.name);
  // A name's bytes that are not UTF-8 are shown as bytes, whether given as bytes or as a path.
  EXPECT_EQ(TerminalName(std::string("caf\xe9\x1b.txt")), "caf\\xe9\\e.txt");
  // The path is held as UTF-16, yet the two bytes that are not UTF-8 come out as the same bytes,
  // so PathFromBytes must not lose them.
  EXPECT_EQ(TerminalName(PathFromBytes("/b\xff\xfe.txt")), "/b\\xff\\xfe.txt");
}

}  // namespace
}  // namespace korvo
