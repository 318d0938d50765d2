/*
 * Lets the user rebind keys and hardware buttons by editing the live KeyMap directly, with no
 * working copy. Each list row carries its key code, the combo box shows and sets that code's
 * command, and handlers write changes through at once. That is why accept only has to save the
 * map, while reject must load the stored one again to undo the edits. Buttons have one owner at a
 * time: GrabKeyDialog takes them over while it waits for a press and gives them back in its
 * destructor.
 */
#include "dialogs/buttons_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/dialog_layout.h"
#include "view/key_map.h"

namespace korvo {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// The former owner is noted in the initializer list, before GrabButtons in the body replaces it;
// it must still exist when this dialog is destroyed.
GrabKeyDialog::GrabKeyDialog(QWidget* parent, KeyCodeOf codeOf)
    : QDialog(parent), codeOf_(std::move(codeOf)), previousOwner_(KeyMap::ButtonOwner()) {
  setObjectName(QStringLiteral("GrabKey"));
  setWindowTitle(QStringLiteral("Grab key"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Press any key..."), this));
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Cancel));
  // Every button is this dialog's while it is open, bound or not.
  KeyMap::GrabButtons(this);
}

GrabKeyDialog::~GrabKeyDialog() { KeyMap::GrabButtons(previousOwner_); }

// The code itself becomes the dialog's result, so the caller tests it with IsButton to tell it
// from a cancel. A key without a code counts as 0, which relies on 0 not being a button.
void GrabKeyDialog::keyPressEvent(QKeyEvent* event) {
  const uint32_t code = codeOf_ ? codeOf_(event->key()) : 0;
  if (KeyMap::IsButton(code)) {
    done(static_cast<int>(code));
    return;
  }
  QDialog::keyPressEvent(event);  // Escape is Cancel; other keys are not buttons
}

ButtonsDialog::ButtonsDialog(QWidget* parent, KeyCodeOf codeOf)
    : QDialog(parent), codeOf_(std::move(codeOf)), owner_(KeyMap::ButtonOwner()) {
  setObjectName(QStringLiteral("Buttons"));
  setWindowTitle(QStringLiteral("Buttons"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);

  keys_ = WithId(new QListWidget(body), kKeys);
  // Rows are not codes: with only codes 3 and 9 bound, they are rows 0 and 1. Hence each item
  // keeps its code under UserRole.
  for (uint32_t code = 0; code < static_cast<uint32_t>(KeyMap::kCodes); ++code) {
    if (KeyMap::Entry(code) == KeyMap::kUnbound) continue;
    auto* item = new QListWidgetItem(Q(KeyMap::KeyName(code)), keys_);
    item->setData(Qt::UserRole, code);
  }
  layout->addWidget(keys_, 1);

  auto* row = new QHBoxLayout;
  auto* grab = WithId(new QPushButton(QStringLiteral("&Grab key"), body), kGrab);
  auto* release = WithId(new QPushButton(QStringLiteral("&Release key"), body), kRelease);
  for (QPushButton* b : {grab, release}) {
    // Keeps Enter from pressing one of these instead of the dialog's default button.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  layout->addLayout(row);

  action_ = WithId(new QComboBox(body), kAction);
  for (int i = 0; i < KeyMap::kActionCount; ++i) action_->addItem(Q(KeyMap::kActions[i].name));
  auto* actionRow = new QHBoxLayout;
  actionRow->addWidget(BuddyLabel(QStringLiteral("&Action:"), action_, body));
  actionRow->addWidget(action_, 1);
  layout->addLayout(actionRow);

  // The first key is selected, so the arrows start from it and the action shown is its own.
  if (keys_->count() > 0) {
    keys_->setCurrentRow(0);
    ShowActionOf(keys_->item(0)->data(Qt::UserRole).toUInt());
  }
  // Connected only after the first row is set up above, so filling the dialog runs no handler. The
  // row is -1 when the list has no current item.
  connect(keys_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowActionOf(keys_->item(row)->data(Qt::UserRole).toUInt());
  });
  connect(action_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 means no action is chosen, and it must not be used to look into kActions.
    if (keys_->currentRow() < 0 || index < 0 || index >= KeyMap::kActionCount) return;
    KeyMap::SetEntry(SelectedCode(), KeyMap::kActions[index].command);
  });
  connect(grab, &QPushButton::clicked, this, &ButtonsDialog::GrabKey);
  connect(release, &QPushButton::clicked, this, &ButtonsDialog::ReleaseKey);

  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  keys_->setFocus();
}

// The 0 for "nothing selected" looks like a code, so callers check the current row as well.
uint32_t ButtonsDialog::SelectedCode() const {
  const QListWidgetItem* item = keys_->currentItem();
  return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void ButtonsDialog::ShowActionOf(uint32_t code) {
  // Showing is not choosing: a command no action names stays bound as it is.
  const QSignalBlocker quiet(action_);
  action_->setCurrentIndex(KeyMap::ActionIndexOf(KeyMap::Entry(code)));
}

void ButtonsDialog::GrabKey() {
  // This lives until the function returns, so the buttons go back to their former owner after the
  // map has its new entry.
  GrabKeyDialog grab(this, codeOf_);
  const int result = grab.exec();
  activateWindow();  // not every window manager gives the keys back to the dialog below
  if (result < 0 || !KeyMap::IsButton(static_cast<uint32_t>(result))) return;
  const uint32_t code = static_cast<uint32_t>(result);
  // A button already in the map has its row and keeps its action; a new one starts with the last
  // action of the table.
  if (KeyMap::Entry(code) != KeyMap::kUnbound) return;
  KeyMap::SetEntry(code, static_cast<int32_t>(KeyMap::kActions[KeyMap::kActionCount - 1].command));
  auto* item = new QListWidgetItem(Q(KeyMap::KeyName(code)), keys_);
  item->setData(Qt::UserRole, code);
  if (HotKeyOwner* owner = KeyMap::ButtonOwner()) owner->RegisterHotKey(code);
}

void ButtonsDialog::ReleaseKey() {
  // Read before the row goes, because removing it moves the selection to another key.
  const uint32_t code = SelectedCode();
  if (keys_->currentRow() < 0 || !KeyMap::IsButton(code)) return;
  KeyMap::SetEntry(code, KeyMap::kUnbound);
  // takeItem hands the item over to the caller, who has to delete it.
  delete keys_->takeItem(keys_->currentRow());
  if (HotKeyOwner* owner = KeyMap::ButtonOwner()) owner->UnregisterHotKey(code);
}

void ButtonsDialog::accept() {
  // The dialog closes even when saving fails; Saved() is how the caller learns of it.
  saved_ = KeyMap::Save();
  QDialog::accept();
}

void ButtonsDialog::reject() {
  // The map is reloaded while nobody owns the buttons, and the owner from the dialog's opening
  // gets them only once the stored entries are back.
  KeyMap::GrabButtons(nullptr);
  KeyMap::Load();
  KeyMap::GrabButtons(owner_);
  QDialog::reject();
}

void RunButtons(QWidget* parent, const KeyCodeOf& codeOf) {
  ButtonsDialog dialog(parent, codeOf);
  dialog.exec();
}

}  // namespace korvo
