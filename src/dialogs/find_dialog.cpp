/*
 * Asks for a search text and a case flag in a modal dialog. Run fills the controls from the
 * caller's two variables, waits for the user and copies the answers back after OK.
 */
#include "dialogs/find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvo {

FindDialog::FindDialog(QWidget* parent, const std::u16string& text, bool matchCase) : QDialog(parent) {
  setObjectName(QStringLiteral("FindText"));
  setWindowTitle(QStringLiteral("Find text"));
  text_ = new QLineEdit(QString::fromStdU16String(text), this);
  text_->setObjectName(QString::number(kTextId));
  // With the whole text selected, the first key typed replaces the previous search.
  text_->selectAll();
  auto* label = new QLabel(QStringLiteral("Find &what:"), this);
  // The buddy lets the label's Alt+W shortcut move the focus to the field.
  label->setBuddy(text_);
  matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
  matchCase_->setObjectName(QString::number(kMatchCaseId));
  matchCase_->setChecked(matchCase);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(text_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(matchCase_);
  layout->addWidget(buttons);
  text_->setFocus();
}

std::u16string FindDialog::Text() const { return text_->text().toStdU16String(); }

bool FindDialog::MatchCase() const { return matchCase_->isChecked(); }

// Both pointers are read before the dialog opens and must not be null. After Cancel the two
// variables stay as they were. An empty text is accepted like any other, so the caller has to
// handle it.
bool FindDialog::Run(QWidget* parent, std::u16string* text, bool* matchCase) {
  FindDialog dialog(parent, *text, *matchCase);
  if (dialog.exec() != QDialog::Accepted) return false;
  *text = dialog.Text();
  *matchCase = dialog.MatchCase();
  return true;
}

}  // namespace korvo
