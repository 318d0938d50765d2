#pragma once
// "Dictionaries" (menu "Options" / "Dictionaries" / "Configure..."): the user's dictionary
// files in the order they were added. "Add..." takes a file only when it opens as a
// dictionary; "Remove" drops the selected one. OK stores the list with the selected entry
// current, or, with nothing selected, the entry that was current as long as it is still
// there; Cancel stores nothing. The view opens the new current dictionary at its next
// look-up or menu choice.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace korvo {

struct DictionaryList;
class XListBox;

class DictionariesDialog : public QDialog {
 public:
  enum Control { kList = 1084, kAdd = 1085, kRemove = 1086 };
  // The data of the list's rows: the entry that was current when the dialog opened is marked.
  enum Mark { kUnmarked = 0, kMarked = 1 };
  // More than this many entries and "Add..." does nothing.
  static constexpr int32_t kMostEntries = 4095;

  // Asks for a file, starting in `*folder`, and leaves the folder it ended in there; the chosen
  // path, empty when cancelled.
  using FileChooser = std::function<std::u16string(QWidget* owner, std::u16string* folder)>;

  // The user's entries of `list`; `folder` is where "Add..." starts looking.
  DictionariesDialog(QWidget* parent, const DictionaryList& list, FileChooser chooser, std::u16string folder);

  XListBox* List() const { return list_; }
  void Add();
  void RemoveSelected();

  // What OK decided: the user's entries and the index of the current one, built-in choices
  // included.
  std::vector<std::u16string> Entries() const;
  int32_t Chosen() const { return chosen_; }

  void accept() override;

 private:
  XListBox* list_ = nullptr;
  FileChooser chooser_;
  std::u16string folder_;
  int32_t current_ = 0;
  int32_t chosen_ = 0;
};

// Runs the dialog over the "Dictionary" setting and stores what OK decided. False when the
// store refused the write; true when it was written or the dialog was cancelled.
bool RunDictionaries(QWidget* parent, const DictionariesDialog::FileChooser& chooser);

}  // namespace korvo
