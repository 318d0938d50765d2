/*
 * Lets the user edit the list of dictionary files and pick the current one. RunDictionaries parses
 * the setting, runs the dialog and writes back Entries and Chosen. Built-in entries come first in
 * the setting and are not listed, so row i stands for entry i + kBuiltinDictionaryCount. The mark
 * in a row's data remembers the current file while rows are removed around it.
 */
#include "dialogs/dictionaries_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "controls/x_list_box.h"
#include "dialogs/dialog_layout.h"
#include "dictionary/dictionary_file.h"
#include "dictionary/dictionary_list.h"
#include "platform/parameters.h"
#include "platform/report_error.h"
#include "platform/settings.h"

namespace korvo {

DictionariesDialog::DictionariesDialog(QWidget* parent, const DictionaryList& list, FileChooser chooser,
                                       std::u16string folder)
    : QDialog(parent), chooser_(std::move(chooser)), folder_(std::move(folder)), current_(list.current) {
  setObjectName(QStringLiteral("Dictionaries"));
  setWindowTitle(QStringLiteral("Dictionaries"));
  list_ = WithId(new XListBox(this), kList);
  list_->SetHorizontalScroll(true);
  // No row is marked when a built-in entry is current.
  for (size_t i = kBuiltinDictionaryCount; i < list.entries.size(); ++i) {
    list_->AddItem(list.entries[i], std::u16string(), -1, 0,
                   static_cast<int32_t>(i) == list.current ? kMarked : kUnmarked);
  }
  list_->Rebuild();

  auto* add = WithId(new QPushButton(QStringLiteral("&Add..."), this), kAdd);
  auto* remove = WithId(new QPushButton(QStringLiteral("&Remove"), this), kRemove);
  for (QPushButton* button : {add, remove}) button->setAutoDefault(false);  // Enter stays OK
  connect(add, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  FitToOwner(this, QSize(560, 360));
  list_->setFocus();
}

void DictionariesDialog::Add() {
  // At exactly kMostEntries rows one more can still be added.
  if (list_->GetCount() > kMostEntries || !chooser_) return;
  // The chooser updates folder_, so the next "Add..." in this dialog starts where this one ended.
  const std::u16string path = chooser_(this, &folder_);
  if (path.empty()) return;
  std::u16string error;
  // Opened only to be sure it is a dictionary; the view opens the current one when it needs it.
  if (!OpenDictionary(path, &error)) {
    ReportError(u"Can't open dictionary: " + error);
    return;
  }
  if (list_->AddItem(path, std::u16string(), -1, 0, kUnmarked)) list_->Rebuild();
}

void DictionariesDialog::RemoveSelected() {
  const int32_t selected = list_->GetSelection();
  if (selected < 0) return;
  // If this was the marked row, the mark goes with it, and accept finds no current file.
  list_->DeleteItem(selected);
  // Nothing is selected afterwards, so OK does not make a neighbour current unasked.
  list_->ClearSelection();
}

std::vector<std::u16string> DictionariesDialog::Entries() const {
  std::vector<std::u16string> entries;
  for (int32_t i = 0; i < list_->GetCount(); ++i) {
    const std::u16string* text = list_->GetItemText(i);
    // A row without text still yields an entry; skipping it would shift the indexes Chosen counts
    // by.
    entries.push_back(text ? *text : std::u16string());
  }
  return entries;
}

void DictionariesDialog::accept() {
  // A built-in choice stays current unless an entry is selected; a removed file leaves none.
  chosen_ = current_ < kBuiltinDictionaryCount ? current_ : 0;
  const int32_t selected = list_->GetSelection();
  for (int32_t i = 0; i < list_->GetCount(); ++i) {
    // A selected row wins over the marked one. If the second of three files was current and the
    // first is removed, the mark is now in row 0, and chosen_ becomes kBuiltinDictionaryCount.
    if (i == selected || (selected < 0 && list_->GetItemData(i) == kMarked)) chosen_ = i + kBuiltinDictionaryCount;
  }
  QDialog::accept();
}

bool RunDictionaries(QWidget* parent, const DictionariesDialog::FileChooser& chooser) {
  const DictionaryList list = ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary));
  DictionariesDialog dialog(parent, list, chooser, Settings::GetString(param::kSection, param::kOpenPath));
  if (dialog.exec() != QDialog::Accepted) return true;
  // Chosen counts the built-in entries while Entries leaves them out; FormatDictionaryList gets
  // the two in just that form.
  return Settings::SetString(param::kSection, param::kDictionary,
                             FormatDictionaryList(dialog.Entries(), dialog.Chosen()));
}

}  // namespace korvo
