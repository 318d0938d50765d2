#pragma once
// "Open file": the program's own file chooser. It lists a folder's folders and files with
// their sizes in the program's list, ".." first, then folders, then files, each by name; a
// ZIP archive is entered like a folder, and an archive of a single member opens that member
// at once. A file inside an archive is chosen as the archive's path followed by the member's
// path ("/books/library.zip/novels/book.txt"), the path the opener reads through archives.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace korvo {

class XListBox;
class ZipArchive;

// "999", "4.88k", "1.91m", "12g": a file's size as the list shows it (k = 1024 bytes).
std::u16string FileSizeText(uint64_t size);
// A file name as the program shows it: a name that is not UTF-8 read in the code page of ZIP
// member names when one is set ("ZipEncoding"), else with U+FFFD for each byte it cannot read;
// and a path shown so, name by name.
std::u16string ShownFileName(const std::u16string& name, int32_t codePage);
std::u16string ShownFilePath(const std::u16string& path, int32_t codePage);

class OpenFileDialog : public QDialog {
 public:
  enum Control { kCaption = 1020, kList = 1005 };
  // The rows' data: their sort group.
  enum Group { kUp = 0, kFolder = 1, kFile = 2 };

  // Starts in `folder` when it is a folder or names a ZIP archive (which is entered), else in
  // the home folder. `zipNameCodePage` is the code page of member names ("ZipEncoding").
  OpenFileDialog(QWidget* parent, const std::u16string& folder, int32_t zipNameCodePage);
  ~OpenFileDialog() override;

  // The chosen path, once the dialog ended with OK.
  const std::u16string& Result() const { return result_; }
  // The folder listed last; after a file chosen inside an archive, the folder the archive was
  // entered from.
  const std::u16string& Folder() const { return folder_; }
  bool InArchive() const { return archive_ != nullptr; }
  // It ended while it was being set up: its start was an archive of one member.
  bool Finished() const { return finished_; }
  XListBox* List() const { return list_; }

  // What a tap on a row or OK does with the selected row: a folder or ".." is listed, an
  // archive entered, a file chosen. Nothing when no row is selected.
  void ActivateSelection();

  void accept() override;

  // For a reader that has no book yet: the caption asks for one and a button opens the guide
  // at `guidePath` (none when the path is empty).
  void AskForFirstBook(const std::u16string& guidePath);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  void Activate(int32_t group, const std::u16string& name);
  void EnterArchive(const std::u16string& path);
  void Choose(const std::u16string& path);

  XListBox* list_ = nullptr;
  QLabel* caption_ = nullptr;
  std::u16string result_;
  std::u16string folder_;
  std::u16string outerFolder_;
  std::vector<std::u16string> names_;  // of the rows in their order, as the file system has them
  std::unique_ptr<ZipArchive> archive_;
  int32_t zipNameCodePage_;
  bool finished_ = false;
};

// Where a first start looks for books: a "Books" folder in the XDG documents folder, else the
// documents folder, else the home folder.
std::u16string FirstBookFolder();
// The dialog of a first start without a book (AskForFirstBook), from FirstBookFolder(); the
// chosen path, empty when cancelled, and the folder it ended in.
std::u16string RunFirstBookDialog(QWidget* parent, const std::u16string& guidePath, std::u16string* folder,
                                  int32_t zipNameCodePage);

// Runs the dialog from `*folder` and leaves the folder it ended in there; the chosen path,
// empty when it was cancelled.
std::u16string RunOpenFileDialog(QWidget* parent, std::u16string* folder, int32_t zipNameCodePage);

}  // namespace korvo
