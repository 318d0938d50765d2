/*
 * Shows a book's parts, contents entries and bookmarks as one tree, and adds, edits or deletes
 * bookmarks. Each row carries one number: an entry's index, or -1 - part for a part's header. Fill
 * builds the rows, the text provider turns the number into text, and accept hands it out as the
 * result. Edits go to the shared BookmarkList as pending changes, which reject discards and
 * ApplyContentsChoice applies before it moves the view. The Run functions check that there is
 * something to work on, open the dialog and apply its outcome.
 */
#include "dialogs/contents_dialog.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/image_list.h"
#include "controls/x_list_box.h"
#include "dialogs/dialog_layout.h"
#include "document/book.h"
#include "document/book_record.h"
#include "document/bookmark_list.h"
#include "document/document.h"
#include "platform/utf.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int kLevelButtons = 5;

// A book without a main document counts as having no parts, so callers need no null check of their
// own.
int32_t PartCountOf(const Book& book) { return book.MainDocument() ? book.MainDocument()->PartCount() : 0; }

// Bookmark texts keep CR LF between lines; the edit field knows only LF.
QString ForEdit(const std::u16string& text) {
  // The pairs go first: replacing single CRs first would turn "a\r\nb" into two line ends. CRs
  // left after that stood alone and become line ends too.
  QString shown = QString::fromStdU16String(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

}  // namespace

AddBookmarkDialog::AddBookmarkDialog(QWidget* parent, const std::u16string& text) : QDialog(parent) {
  setObjectName(QStringLiteral("AddBookmark"));
  setWindowTitle(QStringLiteral("Add bookmark"));
  edit_ = WithId(new QPlainTextEdit(this), kText);
  edit_->setPlainText(ForEdit(text));
  // Tab moves on to the buttons instead of being typed into the text.
  edit_->setTabChangesFocus(true);
  edit_->moveCursor(QTextCursor::End);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_, 1);
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  FitToOwner(this, QSize(360, 220));
  edit_->setFocus();
}

// Undoes ForEdit for storing: each LF becomes CR LF, so "a\nb" comes back as "a\r\nb".
std::u16string AddBookmarkDialog::Text() const {
  QString text = edit_->toPlainText();
  text.replace(u'\n', QStringLiteral("\r\n"));
  return text.toStdU16String();
}

ContentsDialog::ContentsDialog(QWidget* parent, BookmarkList& store, const Book& book, const TextPosition& start)
    : QDialog(parent), store_(store), book_(book) {
  setObjectName(QStringLiteral("Contents"));
  setWindowTitle(QStringLiteral("Contents"));

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ContentsBar"));
  // Buttons "1" to "5" unfold to levels 0 to 4, and the last round, n = 5, makes "*", which passes
  // -1 for everything. The label doubles as the shortcut key, and each action is added to the
  // dialog too, so the key works wherever the focus is inside it.
  for (int n = 0; n <= kLevelButtons; ++n) {
    const bool all = n == kLevelButtons;
    QAction* level = bar->addAction(all ? QStringLiteral("*") : QString::number(n + 1));
    level->setObjectName(ControlName(all ? kAllLevels : kLevel1 + n));
    level->setToolTip(all ? QStringLiteral("Unfold everything")
                          : QStringLiteral("Unfold %1 level%2").arg(n).arg(n == 1 ? "" : "s"));
    level->setShortcut(level->text());
    level->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(level);
    connect(level, &QAction::triggered, this, [this, n, all] { list_->ExpandToLevel(all ? -1 : n); });
    if (n == kLevelButtons - 1) bar->addSeparator();
  }

  list_ = WithId(new XListBox(this), kList);
  list_->SetImageList(ApplicationImages());
  // Column 0 is the row's text, the other its place in per cent; a header has no per cent. The
  // part index is checked each time, because an entry may name a part the book does not have.
  list_->SetTextProvider([this](int which, int32_t, int32_t data) -> std::u16string {
    if (data < 0) {
      const int32_t part = -1 - data;
      Document* document = book_.MainDocument();
      return which == 0 && document && part < document->PartCount() ? document->PartName(part) : std::u16string();
    }
    if (which == 0) return store_.EntryText(data, &book_);
    const TextPosition at = store_.EntryAt(data).position;
    if (at.part < 0 || at.part >= PartCountOf(book_)) return std::u16string();
    // The added 1 keeps an empty part from dividing by zero and the result below 100 for
    // paragraphs within the count: paragraph 30 of 119 gives 3000 / 120 = 25%. The 64-bit type
    // keeps the product by 100 from overflowing.
    const int64_t paragraphs = int64_t{book_.ParagraphCount(at.part)} + 1;
    return FormatText("%d%%", static_cast<int>(int64_t{at.paragraph} * 100 / paragraphs));
  });
  list_->SetNotificationHandler([this](XListBox::Notification notification, QPoint at) {
    if (notification == XListBox::kDoubleTap) accept();
    if (notification == XListBox::kRightButton) ShowRowMenu(at);
  });

  // The row menu's commands, also reached by their keys.
  auto* edit = new QAction(QStringLiteral("Edit"), this);
  edit->setObjectName(ControlName(kEdit));
  edit->setShortcut(Qt::Key_F2);
  connect(edit, &QAction::triggered, this, &ContentsDialog::EditSelected);
  auto* remove = new QAction(QStringLiteral("Delete"), this);
  remove->setObjectName(ControlName(kDelete));
  remove->setShortcut(QKeySequence::Delete);
  connect(remove, &QAction::triggered, this, &ContentsDialog::DeleteSelected);
  for (QAction* action : {edit, remove}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }

  QDialogButtonBox* box = DialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

  auto* layout = new QVBoxLayout(this);
  const bool narrow = NarrowScreen(parent);
  if (narrow) layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(bar);
  layout->addWidget(list_, 1);
  layout->addWidget(box);
  // The rows are added without texts of their own, so the text provider and the images are set
  // before this.
  Fill(start);
  FitToOwner(this, QSize(360, 480));
  list_->setFocus();
}

// Builds the tree in the store's order. Headers appear only in a book of several parts; `base` is
// the level of the latest row and is one less than the level given to the list, so a contents
// entry of level 0 goes to level 1, under its header at level 0. The row to select is the contents
// entry at or before `start`, dropped when it lies in another part.
void ContentsDialog::Fill(const TextPosition& start) {
  const int32_t parts = PartCountOf(book_);
  const bool multi = parts > 1;
  int32_t base = multi ? -1 : 0;
  int32_t previousLevel = 0;
  int32_t lastPart = -1;
  const int32_t count = store_.EntryCount();
  int32_t chosen = store_.FindEntry(start, BookmarkList::ContentsAtOrBefore);
  if (chosen < 0 || chosen >= count || store_.EntryAt(chosen).position.part != start.part) chosen = -1;
  int32_t chosenItem = -1;
  // Adds the headers still due up to part `upTo`, including those of parts without entries.
  // lastPart only grows, so a part gets one header. Part 2 gets the data -3, which cannot be taken
  // for an entry's index.
  auto addHeaders = [&](int32_t upTo) {
    for (; lastPart < upTo; base = -1) {
      ++lastPart;
      list_->AddItem(std::nullopt, std::nullopt, icon::kPartHeader, 0, -1 - lastPart);
    }
  };
  for (int32_t k = 0; k < count; ++k) {
    const BookmarkList::Entry entry = store_.EntryAt(k);
    // An entry of a part the book no longer has stays under the last part's header.
    if (multi) addHeaders(std::min(entry.position.part, parts - 1));
    if (entry.level >= 0) {
      base = entry.level;
    } else if (previousLevel >= 0) {
      ++base;  // a bookmark goes below the contents entry before it; bookmarks in a row share a level
    }
    // Taken before the row is added, the count is the index that row will get. It differs from `k`
    // as soon as there are headers.
    if (k == chosen) chosenItem = list_->GetCount();
    if (!list_->AddItem(std::nullopt, std::nullopt, entry.bookmark ? icon::kBookmark : icon::kContentsEntry,
                        base + 1, k)) {
      break;
    }
    previousLevel = entry.level;
  }
  // Parts after the last entry still get their headers, so they can be chosen too.
  if (multi) addHeaders(parts - 1);
  list_->Rebuild();
  list_->ExpandToLevel(0);
  if (chosenItem >= 0 && chosenItem < list_->GetCount()) {
    list_->SetSelection(chosenItem);
    list_->EnsureVisible(chosenItem, true);
  }
}

// Headers carry negative data and contents entries are not bookmarks, so both give -1.
// EditSelected, DeleteSelected and the row menu rely on this to do nothing on such rows.
int32_t ContentsDialog::SelectedBookmark() const {
  const int32_t item = list_->GetSelection();
  if (item < 0) return -1;
  const int32_t k = list_->GetItemData(item);
  return k >= 0 && k < store_.EntryCount() && store_.EntryAt(k).bookmark ? k : -1;
}

void ContentsDialog::ShowRowMenu(QPoint at) {
  if (SelectedBookmark() < 0) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("RowMenu"));
  for (int id : {kEdit, kDelete}) menu.addAction(findChild<QAction*>(ControlName(id)));
  menu.exec(list_->viewport()->mapToGlobal(at));
}

// `k` is the index in the store and `item` the row in the list; the two are not interchangeable.
// The new text goes to the store as pending and to the row at once, so the tree shows it before
// OK.
void ContentsDialog::EditSelected() {
  const int32_t k = SelectedBookmark();
  if (k < 0) return;
  const int32_t item = list_->GetSelection();
  const std::u16string before = store_.EntryText(k, &book_);
  AddBookmarkDialog dialog(this, before);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  activateWindow();  // not every window manager gives the keys back to the dialog below
  if (!confirmed) return;
  const std::u16string text = dialog.Text();
  if (text == before) return;
  store_.SetPendingText(k, text);
  list_->SetItemText(item, text);
}

void ContentsDialog::DeleteSelected() {
  const int32_t k = SelectedBookmark();
  if (k < 0) return;
  const int32_t item = list_->GetSelection();
  const bool confirmed = QMessageBox::question(this, QStringLiteral("Confirm"), QStringLiteral("Delete this bookmark?"),
                                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  activateWindow();
  if (!confirmed) return;
  // The remaining rows keep their entry indices as data, so the entry is only marked here, and the
  // row alone goes from the list. ApplyEdits does the rest after OK.
  store_.MarkDeleted(k);
  list_->DeleteItem(item);
}

// Also reached by a double tap on a row. With no row selected the result is kNoChoice, and
// RunContents still applies the edits.
void ContentsDialog::accept() {
  const int32_t item = list_->GetSelection();
  result_ = item >= 0 ? list_->GetItemData(item) : kNoChoice;
  QDialog::accept();
}

// The edits wait in the store, which outlives the dialog, so they must be dropped here or a later
// OK would apply them.
void ContentsDialog::reject() {
  store_.DiscardEdits();
  QDialog::reject();
}

BookmarkList* BookmarksOf(const ReaderView& view) {
  const Book* book = view.CurrentBook();
  return book && book->Record() ? book->Record()->BookmarksToEdit() : nullptr;
}

bool AddBookmarkAvailable(const ReaderView& view) {
  return BookmarksOf(view) && view.Formatter() && view.Formatter()->Top().part >= 0;
}

bool ContentsAvailable(const ReaderView& view) {
  const BookmarkList* store = BookmarksOf(view);
  return store && store->EntryCount() > 0;
}

// The edits come first, and the jump uses the index ApplyEdits returns, not `result`, since
// deleting entries can shift the others. A header's -3 leads to part 2. kNoChoice is so far below
// zero that only part 999999 could be mistaken for it.
void ApplyContentsChoice(ReaderView& view, BookmarkList& store, int32_t result) {
  const int32_t chosen = store.ApplyEdits(result);
  view.BookmarksChanged(-1);
  if (chosen >= 0) {
    view.ShowListEntry(chosen);
  } else if (chosen != ContentsDialog::kNoChoice) {
    view.ShowPart(-1 - chosen);
  }
}

// Only the part in which the selection starts is compared. A null selection, or one from another
// part, gives the reading place and an empty text.
BookmarkSelection NewBookmarkPlace(const TextPosition& reading, const BookmarkSelection* selection) {
  if (selection && selection->start.part == reading.part) return *selection;
  return BookmarkSelection{reading, std::u16string()};
}

int32_t ApplyAddBookmark(ReaderView& view, BookmarkList& store, const std::u16string& text,
                         const TextPosition& position) {
  const int32_t index = store.AddBookmark(text, position);
  view.BookmarksChanged(index);
  return index;
}

void RunContents(QWidget* parent, ReaderView& view) {
  BookmarkList* store = BookmarksOf(view);
  const Book* book = view.CurrentBook();
  // A book without entries still gets the dialog when it has two parts or more, since the headers
  // alone are worth jumping to.
  if (!store || !book || (store->EntryCount() == 0 && PartCountOf(*book) < 2)) return;
  ContentsDialog dialog(parent, *store, *book, view.ReadingPosition());
  if (dialog.exec() == QDialog::Accepted) ApplyContentsChoice(view, *store, dialog.Result());
}

void RunAddBookmark(QWidget* parent, ReaderView& view) {
  BookmarkList* store = BookmarksOf(view);
  if (!store || !AddBookmarkAvailable(view)) return;
  BookmarkSelection selection{view.SelectionStart(), std::u16string()};
  const bool selected = view.SelectedText(&selection.text);
  // The place is settled before the dialog opens; the user can change only the text, and the
  // bookmark goes to this position.
  const BookmarkSelection place = NewBookmarkPlace(view.ReadingPosition(), selected ? &selection : nullptr);
  AddBookmarkDialog dialog(parent, place.text);
  if (dialog.exec() == QDialog::Accepted) ApplyAddBookmark(view, *store, dialog.Text(), place.start);
}

}  // namespace korvo
