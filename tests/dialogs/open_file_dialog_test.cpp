// The open-file dialog over folders and ZIP archives made by the test: what a folder lists
// and in which order, entering and leaving folders and archives, a single-member archive
// opening at once, the folder handed back, and folders, links, names and archives that do
// not read.
#include "dialogs/open_file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/image_list.h"
#include "controls/x_list_box.h"
#include "platform/path_bytes.h"
#include "platform/utf.h"
#include "sources/zip_archive.h"
#include "text/code_page.h"
#include "support/dialog_stage.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage
using OF = OpenFileDialog;

TEST(FileSizeTextTest, SizesShowInTheirUnitWithTheirDigits) {
  // Each size sits on a boundary. The next unit starts at 1000 of the last one, not 1024, so 1000
  // bytes show as 1000 / 1024 = "0.98k". Below 10 units there are two decimals, below 100 one,
  // from there none. The decimals are rounded, so 10239 bytes (9.999k) give "10.00k" while 10240
  // give "10.0k". Whole units are cut, so 1023999 bytes (999.999k) stay "999k". Gigabytes are the
  // last unit: 5 << 40 bytes read "5120g".
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},           {999, "999"},         {1000, "0.98k"},      {5000, "4.88k"},
      {10239, "10.00k"},  {10240, "10.0k"},     {102399, "100.0k"},   {102400, "100k"},
      {1023999, "999k"},  {1024000, "0.98m"},   {2000000, "1.91m"},   {10485760, "10.0m"},
      {104857600, "100m"}, {1048576000, "0.98g"}, {uint64_t{10} << 30, "10.0g"},
      {uint64_t{100} << 30, "100g"}, {uint64_t{5} << 40, "5120g"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(ToUtf8(FileSizeText(size)), text) << size;
}

// One listed row as the user sees it: name, icon and size text. The comparison lets a whole
// listing be checked in a single EXPECT_EQ, order included.
struct Row {
  std::string name;
  int icon;
  std::string size;
  bool operator==(const Row& o) const { return name == o.name && icon == o.icon && size == o.size; }
};
// googletest prints a value through this operator when a comparison fails. Without it a wrong
// listing would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{\"" << r.name << "\", " << r.icon << ", \"" << r.size << "\"}";
}

// Walks the rows from top to bottom and asks the list which item each one shows, so the result is
// in the order on screen, which may differ from the order of the items.
std::vector<Row> Rows(const OpenFileDialog& d) {
  std::vector<Row> rows;
  XListBox& list = *d.List();
  for (int32_t r = 0; r < list.VisibleCount(); ++r) {
    const int32_t i = list.ItemOfRow(r);
    const std::u16string* name = list.GetItemText(i);
    const std::u16string* size = list.GetItemSecondary(i);
    // A missing name becomes "?" so that it can't pass for an empty one. A missing size and an
    // empty size both give "", so expected rows write "" for either.
    rows.push_back(Row{name ? ToUtf8(*name) : "?", list.GetItemImage(i), size ? ToUtf8(*size) : ""});
  }
  return rows;
}
std::vector<std::string> Names(const OpenFileDialog& d) {
  std::vector<std::string> names;
  for (const Row& r : Rows(d)) names.push_back(r.name);
  return names;
}
std::string Caption(QDialog& d) { return Control<QLabel>(d, OF::kCaption)->text().toStdString(); }

// Selects the row of that name and activates it as OK does.
void Open(OpenFileDialog& d, const std::string& name) {
  XListBox& list = *d.List();
  // Searches the items, not the rows, because SetSelection takes an item's index. The first item
  // whose shown text matches is taken.
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const std::u16string* text = list.GetItemText(i);
    if (text && ToUtf8(*text) == name) {
      list.SetSelection(i);
      d.ActivateSelection();
      // Activation may fill the list anew or end the dialog, so neither the count nor the text
      // pointer is used after it.
      return;
    }
  }
  // This failure does not stop the test: the dialog stays where it was, and the checks after the
  // call run against that state.
  ADD_FAILURE() << "no row " << name;
}

// Builds the bytes of a ZIP in memory. A name ending in "/" becomes a directory entry and its data
// is ignored; other names become deflated members, in the order given.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& members) {
  ZipWriter zip;
  for (const auto& [name, data] : members) {
    // The test for an empty name comes first because back() on an empty string is undefined.
    if (!name.empty() && name.back() == '/') {
      zip.AddDirectory(name);
    } else {
      zip.AddDeflated(name, data);
    }
  }
  return zip.Finish();
}

// googletest makes a new fixture object for each test, so a test may delete or lock parts of the
// tree without disturbing the next one. The names and sizes made in SetUp are repeated in the
// expected listings below, so a change here means a change there.
class OpenFileDialogTest : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is made, so this runs ahead of the
  // tests of the suite.
  static void SetUpTestSuite() { ASSERT_TRUE(EnsureWidgetApplication()); }
  void SetUp() override {
    dir_.WriteFile("books/alpha/inside.txt", "x");
    // An empty folder with a capital letter: it has to come after "linked", which a comparison by
    // byte value would not give, since "Z" sorts before "a" there.
    std::filesystem::create_directories(dir_.Path() + "/books/Zeta");
    dir_.WriteFile("books/b.txt", std::string(5000, 'b'));
    dir_.WriteFile("books/A.fb2", std::string(999, 'a'));
    dir_.WriteFile("books/pic.jpeg", "");
    dir_.WriteFile("books/a.b", "");
    dir_.WriteFile("books/notes.doc", "");
    dir_.WriteFile("books/.hidden.txt", "");
    // The extension is in capitals, and the archive holds several entries, a folder and an inner
    // ZIP. With more than one member it is entered as a folder would be, not opened at once.
    dir_.WriteFile("books/shelf.ZIP",
                   Archive({{"one.txt", "1"}, {"dir/", ""}, {"dir/two.txt", "22"}, {"inner.zip", "z"}}));
    dir_.WriteFile("books/single.zip", Archive({{"only.fb2", "<FictionBook/>"}}));
    // The first four bytes look like the start of a ZIP member, but no archive follows. The text
    // is 30 bytes long, which is the size its row shows.
    dir_.WriteFile("books/broken.zip", "PK\3\4 this is no archive at all");
    // symlink() does not check its target, so a link to a path that was never made succeeds.
    symlink((dir_.Path() + "/books/nowhere").c_str(), (dir_.Path() + "/books/dangling.txt").c_str());
    symlink((dir_.Path() + "/books/alpha").c_str(), (dir_.Path() + "/books/linked").c_str());
    // Neither byte can occur in UTF-8, so the shown name has one U+FFFD for each of the two.
    dir_.WriteFile("books/\xff\xfe.txt", "not UTF-8");
    // A named pipe with an archive's name. Opening a pipe to read normally waits for a writer, and
    // none ever comes here, so a dialog that opened it in the plain way would hang the test.
    mkfifo((dir_.Path() + "/books/pipe.zip").c_str(), 0600);
    books_ = FromUtf8(dir_.Path() + "/books");
  }
  // An empty name gives the folder itself without a slash at the end, since captions and folders
  // are compared as exact text.
  std::string Path(const std::string& name) const { return dir_.Path() + "/books" + (name.empty() ? "" : "/" + name); }

  TempDir dir_;
  std::u16string books_;
};

TEST_F(OpenFileDialogTest, AFolderListsUpFoldersThenFilesEachByName) {
  OpenFileDialog d(nullptr, books_, kZipNamesByHost);
  EXPECT_EQ(d.windowTitle().toStdString(), "Open file");
  EXPECT_EQ(Caption(d), Path(""));
  using namespace icon;
  // The packed size depends on the ZIP writer, so it is read from disk and put through
  // FileSizeText, whose own results are pinned by the first test.
  auto size = [this](const char* name) { return ToUtf8(FileSizeText(std::filesystem::file_size(Path(name)))); };
  // Folders come before files, and in both groups case is ignored: "linked" before "Zeta", "a.b"
  // before "A.fb2" before "b.txt". A link to a folder sorts and shows as a folder. Icons follow
  // the extension, so the dangling link and the pipe get the icon of a book and of an archive.
  EXPECT_EQ(Rows(d), (std::vector<Row>{{"..", kFolder, ""},
                                       {"alpha", kFolder, ""},
                                       {"linked", kFolder, ""},
                                       {"Zeta", kFolder, ""},
                                       {"a.b", kOtherFile, "0"},
                                       {"A.fb2", kBookFile, "999"},
                                       {"b.txt", kBookFile, "4.88k"},
                                       {"broken.zip", kZipArchive, "30"},
                                       {"dangling.txt", kBookFile, ""},
                                       {"notes.doc", kOtherFile, "0"},
                                       {"pic.jpeg", kPictureFile, "0"},
                                       {"pipe.zip", kZipArchive, "0"},
                                       {"shelf.ZIP", kZipArchive, size("shelf.ZIP")},
                                       {"single.zip", kZipArchive, size("single.zip")},
                                       {"\uFFFD\uFFFD.txt", kBookFile, "9"}}))
      << "no hidden files; a link that leads nowhere has no size, a name that is not UTF-8 shows U+FFFD";
}

TEST_F(OpenFileDialogTest, FoldersAndArchivesAreEnteredAndLeft) {
  struct Step {
    const char* open;  // the row activated
    std::string caption;
    std::vector<std::string> rows;
    bool inArchive;
  };
  // The steps run on one dialog, so each starts where the one before ended. Empty rows mean that
  // the listing is not compared, as on the returns to the long start folder. Inside an archive the
  // caption stays at the archive's path even in its folder "dir".
  const Step steps[] = {
      {"alpha", Path("alpha"), {"..", "inside.txt"}, false},
      {"..", Path(""), {}, false},
      {"shelf.ZIP", Path("shelf.ZIP"), {"..", "dir", "inner.zip", "one.txt"}, true},
      {"dir", Path("shelf.ZIP"), {"..", "two.txt"}, true},
      {"..", Path("shelf.ZIP"), {"..", "dir", "inner.zip", "one.txt"}, true},
      {"..", Path(""), {}, false},
      {"linked", Path("linked"), {"..", "inside.txt"}, false},
  };
  OpenFileDialog d(nullptr, books_, kZipNamesByHost);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.open);
    Open(d, s.open);
    EXPECT_EQ(Caption(d), s.caption);
    if (!s.rows.empty()) {
      EXPECT_EQ(Names(d), s.rows);
    }
    EXPECT_EQ(d.InArchive(), s.inArchive);
    EXPECT_FALSE(d.Finished());
  }
  // The table ends inside "linked", so this goes up to the start folder, where "shelf.ZIP" can be
  // found.
  Open(d, "..");
  Open(d, "shelf.ZIP");
  // The rows here are "..", "dir", "inner.zip", "one.txt", so row 2 is the inner ZIP, shown with
  // the icon of an ordinary file.
  EXPECT_EQ(d.List()->GetItemImage(d.List()->ItemOfRow(2)), icon::kOtherFile) << "no archive inside an archive";
  Open(d, "dir");
  // Unlike the caption, Folder() includes the path inside the archive.
  EXPECT_EQ(ToUtf8(d.Folder()), Path("shelf.ZIP") + "/dir");
  Open(d, "two.txt");
  EXPECT_TRUE(d.Finished());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(ToUtf8(d.Result()), Path("shelf.ZIP") + "/dir/two.txt");
  EXPECT_EQ(ToUtf8(d.Folder()), Path("")) << "the folder the archive was entered from";
}

TEST_F(OpenFileDialogTest, WhatTheDialogEndsWith) {
  // One run of the dialog: where it starts, what is done while it is shown, and then the path
  // returned, the folder handed back and the error shown.
  struct Case {
    const char* what;
    std::string start;
    std::function<void(OpenFileDialog&)> act;  // null: the dialog ended as it opened
    std::string result;                         // empty: cancelled
    std::string folder;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"a file", Path(""), [](OpenFileDialog& d) { Open(d, "b.txt"); }, Path("b.txt"), Path(""), {}},
      {"a file in a folder", Path(""),
       [](OpenFileDialog& d) {
         Open(d, "alpha");
         Open(d, "inside.txt");
       },
       Path("alpha/inside.txt"), Path("alpha"), {}},
      {"an archive of one member opens it at once", Path(""), [](OpenFileDialog& d) { Open(d, "single.zip"); },
       Path("single.zip/only.fb2"), Path(""), {}},
      {"started at an archive of one member", Path("single.zip"), nullptr, Path("single.zip/only.fb2"),
       Path("single.zip"), {}},
      {"started in an archive, a member", Path("shelf.ZIP"), [](OpenFileDialog& d) { Open(d, "one.txt"); },
       Path("shelf.ZIP/one.txt"), Path("shelf.ZIP"), {}},
      {"started in an archive, out of it", Path("shelf.ZIP"),
       [](OpenFileDialog& d) {
         EXPECT_TRUE(d.InArchive());
         Open(d, "..");
         EXPECT_FALSE(d.InArchive());
         Open(d, "b.txt");
       },
       Path("b.txt"), Path(""), {}},
      {"cancelled inside an archive: the folder inside it", Path(""),
       [](OpenFileDialog& d) {
         Open(d, "shelf.ZIP");
         Open(d, "dir");
       },
       "", Path("shelf.ZIP") + "/dir", {}},
      {"a damaged archive: its message, and the folder stays", Path(""),
       [this](OpenFileDialog& d) {
         Open(d, "broken.zip");
         EXPECT_EQ(Caption(d), Path(""));
         EXPECT_FALSE(d.InArchive());
         EXPECT_FALSE(d.Finished());
       },
       "", Path(""), {"Invalid or unsupported ZIP file"}},
      {"an archive that does not open", Path(""), [](OpenFileDialog& d) { Open(d, "pipe.zip"); }, "", Path(""),
       {"Can't open zip file"}},
      {"started at a damaged archive: the folder it names, empty", Path("broken.zip"),
       [](OpenFileDialog& d) { EXPECT_EQ(Names(d), std::vector<std::string>{".."}); }, "", Path("broken.zip"),
       {"Invalid or unsupported ZIP file"}},
      {"OK with nothing selected does nothing", Path(""),
       [](OpenFileDialog& d) {
         // Index -1 clears the selection, so accept() has no row to act on and must leave the
         // dialog open.
         d.List()->SetSelection(-1);
         d.accept();
         EXPECT_FALSE(d.Finished());
       },
       "", Path(""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up before the dialog, because a damaged start archive reports its error while the dialog
    // is still being opened.
    CapturedErrors errors;
    // Goes in as the start folder and comes out as the folder to start from next time. It is
    // written on cancel too: a cancel inside "shelf.ZIP/dir" hands back that inner path.
    std::u16string folder = FromUtf8(c.start);
    if (c.act) {
      // Registered before the run, which returns only once the dialog has ended. The lambda refers
      // to the case and is used within this pass of the loop.
      WhenShown([&](QDialog& d) { c.act(static_cast<OpenFileDialog&>(d)); });
    }
    const std::u16string chosen = RunOpenFileDialog(nullptr, &folder, kZipNamesByHost);
    EXPECT_EQ(ToUtf8(chosen), c.result);
    EXPECT_EQ(ToUtf8(folder), c.folder);
    std::vector<std::string> shown;
    // The last message is the one compared, so a case lists at most one.
    if (errors.Count() > 0) shown.push_back(ToUtf8(errors.Last()));
    EXPECT_EQ(shown, c.errors);
  }
}

TEST_F(OpenFileDialogTest, KeysAndTheStylusActivateRows) {
  std::u16string folder = books_;
  std::u16string seen;
  WhenShown([&](QDialog& dialog) {
    auto& d = static_cast<OpenFileDialog&>(dialog);
    XListBox& list = *d.List();
    // Nothing is selected at first, so the first Down lands on ".." and the third on "linked".
    for (int i = 0; i < 3; ++i) QTest::keyClick(&list, Qt::Key_Down);  // "..", "alpha", "linked"
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(Caption(d), Path("linked"));
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(Caption(d), Path(""));
    // A tap on "alpha" lists it, a tap on its file chooses it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(60, list.RowHeight() + 4));
    EXPECT_EQ(Caption(d), Path("alpha"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(60, list.RowHeight() + 4));
  });
  EXPECT_EQ(ToUtf8(RunOpenFileDialog(nullptr, &folder, kZipNamesByHost)), Path("alpha/inside.txt"));

  WhenShown([](QDialog& d) { PressKey(d, Qt::Key_Escape); });
  // The second run starts in "alpha", where the first one left the folder. Escape returns an empty
  // path and keeps that folder.
  EXPECT_EQ(RunOpenFileDialog(nullptr, &folder, kZipNamesByHost), u"");
  EXPECT_EQ(ToUtf8(folder), Path("alpha"));
}

TEST_F(OpenFileDialogTest, FoldersThatCannotBeReadShowOnlyTheWayUp) {
  {
    // The constructor takes the folder as given, even when it is missing. The fallback to another
    // folder belongs to RunOpenFileDialog, tested at the end.
    OpenFileDialog d(nullptr, FromUtf8(Path("gone")), kZipNamesByHost);
    EXPECT_EQ(Names(d), std::vector<std::string>{".."}) << "a folder that no longer exists";
  }
  {
    OpenFileDialog d(nullptr, u"/", kZipNamesByHost);
    EXPECT_EQ(Names(d).front() == "..", false) << "the root has nothing above it";
  }
  {
    OpenFileDialog d(nullptr, books_, kZipNamesByHost);
    // The dialog has already listed the folder, so its row is still there to be activated after
    // the removal.
    std::filesystem::remove_all(Path("alpha"));  // gone between the listing and the tap
    Open(d, "alpha");
    EXPECT_EQ(Names(d), std::vector<std::string>{".."});
    Open(d, "..");
    // The full listing has 15 rows; without "alpha" 14 remain. "linked" still counts, now as a
    // link whose target is gone.
    EXPECT_EQ(Names(d).size(), 14u) << "without the folder; the link to it now leads nowhere";
  }
  if (geteuid() != 0) {  // the superuser reads any folder
    std::filesystem::create_directories(Path("locked"));
    chmod(Path("locked").c_str(), 0);
    OpenFileDialog d(nullptr, FromUtf8(Path("locked")), kZipNamesByHost);
    EXPECT_EQ(Names(d), std::vector<std::string>{".."});
    // Gives the rights back so that code walking the tree later, such as its removal, can enter
    // the folder.
    chmod(Path("locked").c_str(), 0700);
  }
  // A start folder that is not there, or not a folder, gives the home folder.
  for (const std::string& start : {Path("gone"), Path("b.txt"), std::string()}) {
    std::u16string folder = FromUtf8(start);
    std::string caption;
    WhenShown([&](QDialog& d) { caption = Caption(d); });
    RunOpenFileDialog(nullptr, &folder, kZipNamesByHost);
    EXPECT_NE(caption, start) << start;
    // The action only reads the caption, so no file is chosen, and the folder handed back must be
    // the one that was shown in place of the bad start.
    EXPECT_EQ(ToUtf8(folder), caption);
  }
}

// Names made on a system that wrote Latin-1, in a folder of such a name, and links to nothing:
// each is listed, readable where the ZIP name code page can read it, and opens by its own bytes.
TEST_F(OpenFileDialogTest, NamesThatAreNotUtf8AndLinksToNothingAreListedAndChosen) {
  const std::string latin = dir_.Path() + "/latin";
  // The name holds the single byte E9, while the text inside is UTF-8 with two bytes for the same
  // letter. That makes 13 bytes, the size in the expected rows.
  dir_.WriteFile("latin/caf\xe9.txt", "A caf\xc3\xa9 book.");
  dir_.WriteFile("latin/\xe9t\xe9/r\xeave.txt", "A dream.");
  symlink((latin + "/gone.txt").c_str(), (latin + "/link to nothing.txt").c_str());
  // The link points to itself, so the system gives up when asked to follow it. It is still listed,
  // without a size.
  symlink("loop.zip", (latin + "/loop.zip").c_str());
  const int32_t westernEuropean = FindCodePageByName(u"windows-1252");
  ASSERT_GE(westernEuropean, 0);
  struct Case {
    const char* what;
    int32_t codePage;
    std::vector<Row> rows;
    std::string inner;  // the folder's caption
  };
  using namespace icon;
  const Case cases[] = {
      {"no code page for names: U+FFFD for each byte",
       kZipNamesByHost,
       {{"..", kFolder, ""}, {"\uFFFDt\uFFFD", kFolder, ""}, {"caf\uFFFD.txt", kBookFile, "13"},
        {"link to nothing.txt", kBookFile, ""}, {"loop.zip", kZipArchive, ""}},
       latin + "/\uFFFDt\uFFFD"},
      {"read in windows-1252",
       westernEuropean,
       {{"..", kFolder, ""}, {"\u00e9t\u00e9", kFolder, ""}, {"caf\u00e9.txt", kBookFile, "13"},
        {"link to nothing.txt", kBookFile, ""}, {"loop.zip", kZipArchive, ""}},
       latin + "/\u00e9t\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFileDialog d(nullptr, PathFromBytes(latin), c.codePage);
    EXPECT_EQ(Rows(d), c.rows);
    // Open() looks for the shown text, so the raw name is first turned into what the dialog
    // displays under this code page.
    Open(d, ToUtf8(ShownFileName(PathFromBytes("\xe9t\xe9"), c.codePage)));
    EXPECT_EQ(Caption(d), ToUtf8(ShownFilePath(PathFromBytes(latin + "/\xe9t\xe9"), c.codePage)));
    // Compared with a literal as well, because the line above uses ShownFilePath itself and would
    // agree with a mistake made there.
    EXPECT_EQ(Caption(d), c.inner);
    Open(d, ToUtf8(ShownFileName(PathFromBytes("r\xeave.txt"), c.codePage)));
    ASSERT_TRUE(d.Finished());
    // With U+FFFD in the shown name the bytes can't be recovered from it, so the result has to
    // come from the stored path, not from the row's text.
    EXPECT_EQ(PathBytes(d.Result()), latin + "/\xe9t\xe9/r\xeave.txt") << "the file's own bytes";
    EXPECT_EQ(PathBytes(d.Folder()), latin + "/\xe9t\xe9");
  }

  // What is chosen opens as a book; a link to nothing is chosen, and then does not open.
  const struct Choice {
    const char* row;
    bool opens;
  } choices[] = {{"caf\uFFFD.txt", true}, {"link to nothing.txt", false}};
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.row);
    OpenFileDialog d(nullptr, PathFromBytes(latin), kZipNamesByHost);
    Open(d, choice.row);
    ASSERT_TRUE(d.Finished());
    std::unique_ptr<Book> book = OpenBook(d.Result(), BookOptions());
    // Fatal on a mismatch, so the paragraph below is read from a book that was meant to open.
    ASSERT_EQ(book != nullptr, choice.opens);
    if (!book) continue;
    const Paragraph first = book->GetParagraph(0, 0);
    EXPECT_EQ(ToUtf8(first.text.Data(), first.length), "A caf\u00e9 book.");
  }
  CapturedErrors errors;
  OpenFileDialog d(nullptr, PathFromBytes(latin), kZipNamesByHost);
  Open(d, "loop.zip");
  // A text link to nothing is chosen and fails later in OpenBook, but an archive has to be read by
  // the dialog itself, so the error appears here and the dialog stays open.
  EXPECT_FALSE(d.Finished());
  EXPECT_EQ(ToUtf8(errors.Last()), "Can't open zip file") << "an archive's link that leads round in a loop";
}

TEST_F(OpenFileDialogTest, AnArchiveOfAHundredThousandMembersLists) {
  ZipWriter zip;
  for (int i = 0; i < 100000; ++i) zip.AddStored("m" + std::to_string(i) + ".txt", "");
  dir_.WriteFile("big/many.zip", zip.Finish());
  OpenFileDialog d(nullptr, FromUtf8(dir_.Path() + "/big/many.zip"), kZipNamesByHost);
  ASSERT_TRUE(d.InArchive());
  // The 100000 members and the row "..".
  EXPECT_EQ(d.List()->GetCount(), 100001);
  Open(d, "m99999.txt");
  EXPECT_EQ(ToUtf8(d.Result()), dir_.Path() + "/big/many.zip/m99999.txt");
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may make the pointer from getenv invalid. had_
    // tells a variable that was set to nothing from one that was not set, so the destructor knows
    // whether to restore or remove it.
    const char* old = std::getenv(name);
    if (old) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had_ ? (void)setenv(name_, old_.c_str(), 1) : (void)unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(FirstBookFolderTest, BooksInTheDocumentsFolderElseTheDocumentsElseHome) {
  ASSERT_TRUE(EnsureWidgetApplication());
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // made under the home folder
    const char* expected;              // under the home folder
  };
  const Case cases[] = {
      {"a Books folder in the documents folder", {"Papers/Books"}, "/Papers/Books"},
      {"the documents folder", {"Papers"}, "/Papers"},
      {"a documents folder that is not there", {}, ""},
      {"Books beside, not in, the documents folder", {"Books"}, ""},
  };
  for (const Case& c : cases) {
    TempDir home;
    for (const std::string& folder : c.folders) std::filesystem::create_directories(home.Path() + "/" + folder);
    // The documents folder is named "Papers" in every case, whether or not it exists, so the third
    // case checks a configured folder that is missing. "$HOME" in the file stands for the
    // temporary home set below.
    home.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // Both variables last to the end of this pass and are put back before the temporary home,
    // declared earlier, goes away.
    ScopedEnv setHome("HOME", home.Path());
    ScopedEnv setConfig("XDG_CONFIG_HOME", home.Path() + "/config");
    EXPECT_EQ(ToUtf8(FirstBookFolder()), home.Path() + c.expected) << c.what;
  }
}

TEST_F(OpenFileDialogTest, WithoutABookItAsksForOneAndOffersTheGuide) {
  const std::u16string guide = FromUtf8(Path("A.fb2"));
  for (const bool present : {true, false}) {
    OpenFileDialog dialog(nullptr, books_, -1);
    // The second pass names a file that does not exist, which must leave the dialog without the
    // button.
    dialog.AskForFirstBook(present ? guide : FromUtf8(Path("no-guide.fb2")));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Open a book");
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("Guide"));
    if (!present) {
      EXPECT_EQ(button, nullptr) << "no guide installed: no button";
      continue;
    }
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Read the guide");
    // The click is handled before click() returns, so the outcome can be read at once, without
    // showing the dialog or running an event loop.
    button->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), guide);
    EXPECT_EQ(dialog.Folder(), books_) << "the folder is the one listed";
  }
}

}  // namespace
}  // namespace korvo
