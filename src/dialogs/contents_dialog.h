#pragma once
// "Contents" (menu "Tools" / "Contents..."): the parts of the book, its contents entries by
// level and the user's bookmarks among them, as one folding tree with each row's place in
// per cent. Choosing a row jumps there. Bookmarks can be edited and deleted; the edits wait
// in the book's record and are applied on OK, forgotten on Cancel. "Add bookmark" (menu
// "Tools" / "Add bookmark...") asks for a bookmark's text.
#include <QDialog>
#include <cstdint>
#include <string>

#include "document/text_position.h"

class QPlainTextEdit;

namespace korvo {

class Book;
class BookmarkList;
class ReaderView;
class XListBox;

class AddBookmarkDialog : public QDialog {
 public:
  enum Control { kText = 1098 };

  // Lines of `text` are ended by CR LF, as bookmark texts are kept.
  AddBookmarkDialog(QWidget* parent, const std::u16string& text);
  std::u16string Text() const;

 private:
  QPlainTextEdit* edit_ = nullptr;
};

class ContentsDialog : public QDialog {
 public:
  enum Control {
    kList = 1044,
    kEdit = 32799,
    kDelete = 32800,
    kLevel1 = 32825,  // ... kLevel1 + 4: only the levels above 1 ... 5 unfolded
    kAllLevels = 32830,
  };
  static constexpr int32_t kNoChoice = -1000000;

  // The tree of the record's entries, the one at or before `start` selected when it lies in
  // the same part.
  ContentsDialog(QWidget* parent, BookmarkList& store, const Book& book, const TextPosition& start);

  // The data of the row chosen on OK: an entry's index, the complement of a part's index for
  // its header (-1 - part), or kNoChoice.
  int32_t Result() const { return result_; }
  XListBox* List() const { return list_; }

  // What the row menu offers, for the selected row when it is a bookmark.
  void EditSelected();
  void DeleteSelected();
  // The row menu at a point of the list, when the selected row is a bookmark.
  void ShowRowMenu(QPoint at);

  void accept() override;
  void reject() override;

 private:
  void Fill(const TextPosition& start);
  // The entry index of the selected row when that row is a bookmark, else -1.
  int32_t SelectedBookmark() const;

  BookmarkList& store_;
  const Book& book_;
  XListBox* list_ = nullptr;
  int32_t result_ = kNoChoice;
};

// The bookmarks of the view's book as its record keeps them for editing; null when it keeps none.
BookmarkList* BookmarksOf(const ReaderView& view);

// Whether the commands can run: "Add bookmark..." not while the page shows the dictionary,
// "Contents..." while the book has entries.
bool AddBookmarkAvailable(const ReaderView& view);
bool ContentsAvailable(const ReaderView& view);

// What the dialog's choice does: the edits are applied to the record, then the view jumps to
// the chosen entry (a bookmark's note opening on the page) or the part's start. Nothing is
// chosen by kNoChoice or a part the book does not have.
void ApplyContentsChoice(ReaderView& view, BookmarkList& store, int32_t result);

// A text selection the new bookmark can start from.
struct BookmarkSelection {
  TextPosition start;
  std::u16string text;  // its paragraphs joined by CR LF
};
// Where a new bookmark goes and the text its dialog starts with: the selection when it
// starts in the part the reader is in, else the reading place with no text.
BookmarkSelection NewBookmarkPlace(const TextPosition& reading, const BookmarkSelection* selection);
// Adds the bookmark to the record and tells the view; the index of the new entry.
int32_t ApplyAddBookmark(ReaderView& view, BookmarkList& store, const std::u16string& text,
                         const TextPosition& position);

// The menu commands; "Add bookmark..." starts from the view's selection.
void RunContents(QWidget* parent, ReaderView& view);
void RunAddBookmark(QWidget* parent, ReaderView& view);

}  // namespace korvo
