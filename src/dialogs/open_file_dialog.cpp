/*
 * Browses folders and ZIP archives in one list and ends with the path of a chosen file. Fill lists
 * the current level and keeps the real names in a vector parallel to the sorted rows. A tap, OK or
 * Backspace leads to Activate, which moves and fills again, enters an archive or ends the dialog
 * through Choose. Inside an archive folder_ runs on through the archive's path while archive_
 * holds its own current directory, so the two must move together. The constructor can already
 * finish the dialog, so a caller that may start on an archive checks Finished() before exec().
 */
#include "dialogs/open_file_dialog.h"

#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <vector>

#include "controls/image_list.h"
#include "controls/x_list_box.h"
#include "dialogs/dialog_layout.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path_bytes.h"
#include "platform/report_error.h"
#include "platform/utf.h"
#include "sources/zip_archive.h"
#include "text/code_page.h"

namespace korvo {

namespace {

constexpr char16_t kSeparator = u'/';
constexpr char16_t kRoot[] = u"/";

// Only A to Z in the name are folded, so `ending` has to be given in lower case.
bool EndsWith(const std::u16string& name, const char* ending) {
  const size_t n = std::char_traits<char>::length(ending);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = name[name.size() - n + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(ending[i])) return false;
  }
  return true;
}

bool IsZipName(const std::u16string& name) { return name.size() > 4 && EndsWith(name, ".zip"); }

int FileIcon(const std::u16string& name, bool inArchive) {
  if (name.size() < 5) return icon::kOtherFile;
  for (const char* ending : {".txt", ".xml", ".prc", ".pdb", ".fb2", ".dic"}) {
    if (EndsWith(name, ending)) return icon::kBookFile;
  }
  // Activate does not enter an archive that lies inside another, so there it gets the icon of a
  // plain file.
  if (EndsWith(name, ".zip")) return inArchive ? icon::kOtherFile : icon::kZipArchive;
  for (const char* ending : {".png", ".jpg", ".jpeg"}) {
    if (EndsWith(name, ending)) return icon::kPictureFile;
  }
  return icon::kOtherFile;
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
  // The root already ends in a separator: "/" and "a" give "/a", not "//a".
  if (folder.empty() || folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}

// The folder above; the root above itself.
std::u16string Above(const std::u16string& folder) {
  const size_t slash = folder.rfind(kSeparator);
  // "/books/x" gives "/books"; "/books" has its only slash at 0 and gives the root instead of an
  // empty path.
  if (slash == std::u16string::npos || slash == 0) return kRoot;
  return folder.substr(0, slash);
}

// A lone "/" stays. Above() relies on the trimming: from "/books/" it would only get to "/books".
std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (path.size() > 1 && path.back() == kSeparator) path.pop_back();
  return path;
}

std::u16string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::u16string folder = home ? WithoutTrailingSeparators(PathFromBytes(home)) : std::u16string();
  // A HOME that is unset, relative or not a directory falls back to the root.
  return !folder.empty() && folder.front() == kSeparator && IsDirectory(folder) ? folder : kRoot;
}

}  // namespace

std::u16string ShownFileName(const std::u16string& name, int32_t codePage) {
  if (!HasForeignBytes(name)) return name;
  if (codePage < 0 || !CodePageAt(codePage)) return ShownPath(name);
  const std::string bytes = PathBytes(name);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // The length is measured first because one byte need not decode to one UTF-16 unit.
  std::u16string shown(DecodedLength(codePage, data, n), u'\0');
  Decode(codePage, data, n, shown.data(), static_cast<uint32_t>(shown.size()));
  return shown;
}

std::u16string ShownFilePath(const std::u16string& path, int32_t codePage) {
  if (!HasForeignBytes(path)) return path;
  std::u16string shown;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(kSeparator, start);
    // Each part is judged by itself, so one foreign name does not send the readable names around
    // it through the code page.
    shown += ShownFileName(path.substr(start, slash == std::u16string::npos ? slash : slash - start), codePage);
    if (slash == std::u16string::npos) return shown;
    shown += kSeparator;
    start = slash + 1;
  }
}

std::u16string FileSizeText(uint64_t size) {
  constexpr double kK = 1024.0, kM = kK * 1024, kG = kM * 1024;
  const double s = static_cast<double>(size);
  // A unit gives way to the next at 1000, not 1024: 1000 bytes show as "0.98k" and 1024000 as
  // "0.98m". The whole-number forms cut the remainder, so 1023999 is "999k".
  if (size < 1000) return FormatText("%d", static_cast<int>(size));
  if (size < 10240) return FormatText("%.2fk", s / kK);
  if (size < 102400) return FormatText("%.1fk", s / kK);
  if (size < 1024000) return FormatText("%dk", static_cast<int>(size / 1024));
  if (size < 10485760) return FormatText("%.2fm", s / kM);
  if (size < 104857600) return FormatText("%.1fm", s / kM);
  if (size < 1048576000) return FormatText("%dm", static_cast<int>(size >> 20));
  if (size < (uint64_t{10} << 30)) return FormatText("%.2fg", s / kG);
  if (size < (uint64_t{100} << 30)) return FormatText("%.1fg", s / kG);
  return FormatText("%llug", static_cast<unsigned long long>(size >> 30));
}

OpenFileDialog::OpenFileDialog(QWidget* parent, const std::u16string& folder, int32_t zipNameCodePage)
    : QDialog(parent), folder_(WithoutTrailingSeparators(folder.empty() ? kRoot : folder)),
      zipNameCodePage_(zipNameCodePage) {
  setObjectName(QStringLiteral("OpenFile"));
  setWindowTitle(QStringLiteral("Open file"));
  caption_ = WithId(new QLabel(this), kCaption);
  // With its width ignored, a long path cannot force the dialog wider.
  caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // A name that looks like markup would otherwise be shown as rich text.
  caption_->setTextFormat(Qt::PlainText);
  list_ = WithId(new XListBox(this), kList);
  list_->SetImageList(ApplicationImages());
  list_->SetNotificationHandler([this](XListBox::Notification notification, QPoint) {
    if (notification == XListBox::kTapReleased) ActivateSelection();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(caption_);
  layout->addWidget(list_, 1);
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  FitToOwner(this, QSize(520, 640));
  list_->setFocus();

  if (IsDirectory(folder_) || !PathExists(folder_)) {
    Fill();
  } else {
    // An archive with a single member ends the dialog in this call, before exec() has run, and
    // sets finished_.
    EnterArchive(folder_);
    if (!archive_ && !finished_) Fill();  // an archive that did not open: the folder as it is
  }
}

// Defined here, where ZipArchive is a complete type, as unique_ptr needs to delete it.
OpenFileDialog::~OpenFileDialog() = default;

void OpenFileDialog::Fill() {
  // Inside an archive result_ holds the archive's own path until Choose replaces it, so the
  // caption names the archive at each level, not the member folder.
  const std::u16string shown = ShownFilePath(archive_ ? result_ : folder_, zipNameCodePage_);
  caption_->setText(QString::fromStdU16String(shown));
  caption_->setToolTip(caption_->text());
  list_->DeleteAll();
  names_.clear();
  // Each row shows its name as a person can read it; the name itself is kept beside it.
  auto add = [this](const std::u16string& name, bool isFolder, std::optional<uint64_t> size) {
    const std::u16string shownName = archive_ ? name : ShownFileName(name, zipNameCodePage_);
    const bool added =
        isFolder ? list_->AddItem(shownName, std::nullopt, icon::kFolder, 0, kFolder)
                 : list_->AddItem(shownName, size ? std::optional(FileSizeText(*size)) : std::nullopt,
                                  FileIcon(name, archive_ != nullptr), 0, kFile);
    // A row that was refused gets no name, or the later names would slip against their rows.
    if (added) names_.push_back(name);
    return added;
  };
  if (archive_) {
    archive_->StartListing();
    std::u16string name;
    bool isFolder = false;
    uint64_t size = 0;
    while (archive_->NextEntry(name, isFolder, size)) {
      // A member folder named like these could never be entered by name.
      if (name.empty() || name == u"." || name == u"..") continue;
      if (!add(name, isFolder, size)) break;
    }
  } else {
    std::vector<DirectoryEntry> entries;
    ListDirectory(folder_, &entries);  // a folder that cannot be read shows only ".."
    for (const DirectoryEntry& e : entries) {
      if (e.name.front() == u'.') continue;  // hidden
      // A link that leads nowhere is a file of no size; choosing it says why it does not open.
      if (!add(e.name, e.isDirectory, e.brokenLink ? std::nullopt : std::optional(e.size))) break;
    }
  }
  // The bare root has nothing above it, but an archive can be left at any level.
  const bool up = folder_.size() > 1 || archive_;
  if (up && list_->AddItem(std::u16string(u".."), std::nullopt, icon::kFolder, 0, kUp)) names_.push_back(u"..");
  list_->Rebuild();
  std::vector<int32_t> moved;
  list_->SortItems(&moved);
  std::vector<std::u16string> names;
  names.reserve(moved.size());
  // moved[i] is the row's index before sorting. Folders b and a, then "..", were added as 0, 1, 2
  // and sort to "..", a, b, so moved is {2, 1, 0} and the names follow in that order.
  for (int32_t before : moved) names.push_back(std::move(names_[before]));
  names_ = std::move(names);
  list_->viewport()->update();
}

void OpenFileDialog::ActivateSelection() {
  const int32_t item = list_->GetSelection();
  if (item < 0 || item >= static_cast<int32_t>(names_.size())) return;
  try {
    // The name is copied because Activate may call Fill, which clears names_ while the name is
    // still in use.
    Activate(list_->GetItemData(item), std::u16string(names_[item]));
  } catch (const std::exception&) {
    // Memory ran out listing the folder: what was listed stays, and nothing leaves the handler.
  }
}

void OpenFileDialog::Activate(int32_t group, const std::u16string& name) {
  if (group == kFile) {
    const std::u16string path = Joined(folder_, name);
    // A ZIP file inside an archive is chosen like any other file.
    if (!archive_ && IsZipName(path)) {
      EnterArchive(path);
    } else {
      Choose(path);
    }
    return;
  }
  // From "/books/library.zip/novels", ".." gives "/books/library.zip" and the archive moves to its
  // root. The next ".." gives "/books"; the archive cannot go higher, so it is dropped and Fill
  // lists the real folder.
  folder_ = group == kUp ? Above(folder_) : Joined(folder_, name);
  // Out of the archive's root goes back to the folders it lies among.
  if (archive_ && !archive_->ChangeDirectory(group == kUp ? std::u16string(u"..") : name)) archive_.reset();
  Fill();
}

// The members are changed only after the archive has been read, so a failure leaves the current
// listing and folder in place.
void OpenFileDialog::EnterArchive(const std::u16string& path) {
  auto file = std::make_unique<File>();
  if (!file->Open(path)) {
    ReportError(u"Can't open zip file");
    return;
  }
  auto archive = std::make_unique<ZipArchive>(std::move(file), zipNameCodePage_);
  bool usable = false;
  try {
    usable = archive->ReadDirectory();
  } catch (const std::exception&) {
    usable = false;  // a read that failed halfway, or a directory too large for the memory left
  }
  if (!usable) {
    ReportError(u"Invalid or unsupported ZIP file");
    return;
  }
  std::u16string single;
  // archive_ is still null at this point, so Choose leaves folder_ unchanged.
  if (archive->SingleMemberName(single)) {
    Choose(path + kSeparator + single);
    return;
  }
  // Saved before folder_ becomes the archive's path; Choose puts it back once a member is chosen.
  outerFolder_ = folder_;
  result_ = folder_ = path;
  archive_ = std::move(archive);
  Fill();
}

void OpenFileDialog::Choose(const std::u16string& path) {
  result_ = path;
  if (archive_) {
    folder_ = outerFolder_;
    archive_.reset();
  }
  finished_ = true;
  // The base method is named explicitly: this class's accept() would activate the selected row
  // again instead of closing.
  QDialog::accept();
}

// OK does not close the dialog by itself: with a folder selected it lists that folder, and with
// nothing selected it does nothing.
void OpenFileDialog::accept() { ActivateSelection(); }

void OpenFileDialog::keyPressEvent(QKeyEvent* event) {
  // At the root, outside an archive, the key goes on to QDialog.
  if (event->key() == Qt::Key_Backspace && (folder_.size() > 1 || archive_)) {
    try {
      Activate(kUp, u"..");
    } catch (const std::exception&) {
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

void OpenFileDialog::AskForFirstBook(const std::u16string& guidePath) {
  setWindowTitle(QStringLiteral("Open a book"));
  if (guidePath.empty() || !PathExists(guidePath)) return;
  auto* buttons = findChild<QDialogButtonBox*>();
  if (!buttons) return;
  // An ActionRole button neither accepts nor rejects the dialog, so its click handler has to end
  // it through Choose.
  QPushButton* guide = buttons->addButton(QStringLiteral("Read the guide"), QDialogButtonBox::ActionRole);
  guide->setObjectName(QStringLiteral("Guide"));
  // The path is captured by value because the handler outlives the argument.
  QObject::connect(guide, &QPushButton::clicked, this, [this, guidePath] { Choose(guidePath); });
}

std::u16string FirstBookFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty()) {
    const std::u16string folder = WithoutTrailingSeparators(documents.toStdU16String());
    // "Books" is tried first, even when the documents folder is the home folder itself.
    if (IsDirectory(folder + u"/Books")) return folder + u"/Books";
    if (folder != HomeFolder() && IsDirectory(folder)) return folder;
  }
  return HomeFolder();
}

std::u16string RunFirstBookDialog(QWidget* parent, const std::u16string& guidePath, std::u16string* folder,
                                  int32_t zipNameCodePage) {
  // The start is a folder, not an archive, so the constructor cannot finish early and exec() needs
  // no check of Finished().
  OpenFileDialog dialog(parent, FirstBookFolder(), zipNameCodePage);
  dialog.AskForFirstBook(guidePath);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  *folder = dialog.Folder();
  return chosen ? dialog.Result() : std::u16string();
}

std::u16string RunOpenFileDialog(QWidget* parent, std::u16string* folder, int32_t zipNameCodePage) {
  const std::u16string& given = *folder;
  // Another existing file must not get through: the constructor would try to open it as an archive
  // and report an error.
  const bool usable = !given.empty() && (IsDirectory(given) || (IsZipName(given) && PathExists(given)));
  OpenFileDialog dialog(parent, usable ? given : HomeFolder(), zipNameCodePage);
  // A dialog that finished in its constructor already has its result; exec() would show it and
  // wait for a second choice.
  const bool chosen = dialog.Finished() || dialog.exec() == QDialog::Accepted;
  *folder = dialog.Folder();
  return chosen ? dialog.Result() : std::u16string();
}

}  // namespace korvo
