/*
 * Gives LoadProgressMeter its window: the overridden methods turn range, position and text into a
 * bar and a label. SetRange has to come before SetPosition, since it sets both the bar's maximum
 * and the shift applied to positions.
 */
#include "dialogs/load_progress_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>


namespace korvo {

LoadProgressDialog::LoadProgressDialog(const std::u16string& name, QWidget* parent, TickSource ticks)
    : LoadProgressMeter(name, ticks), dialog_(std::make_unique<QDialog>(parent)) {
  dialog_->setObjectName(QStringLiteral("LoadProgress"));
  dialog_->setModal(false);
  dialog_->setWindowTitle(QStringLiteral("Loading %1...").arg(QString::fromStdU16String(name)));
  auto* layout = new QVBoxLayout(dialog_.get());
  bar_ = new QProgressBar(dialog_.get());
  bar_->setObjectName(QStringLiteral("progress"));  // control 1038
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(214);
  text_ = new QLabel(dialog_.get());
  text_->setObjectName(QStringLiteral("rate"));  // control 1092
  text_->setAlignment(Qt::AlignCenter);
  layout->addWidget(bar_);
  layout->addWidget(text_);
}

// Defined here because deleting through the unique_ptr needs the complete QDialog, which the
// header only declares.
LoadProgressDialog::~LoadProgressDialog() = default;

void LoadProgressDialog::SetRange(uint32_t total) {
  // A total of 3000000000 is above 2147483647, so it is halved once: scale_ becomes 1 and the
  // maximum 1500000000.
  scale_ = 0;
  while ((total >> scale_) > 0x7FFFFFFFu) ++scale_;
  bar_->setRange(0, static_cast<int>(total >> scale_));
}

void LoadProgressDialog::SetPosition(uint32_t position) {
  // QProgressBar ignores a value above its maximum, so a position past the total is cut to it.
  bar_->setValue(static_cast<int>(std::min<uint32_t>(position >> scale_, bar_->maximum())));
  if (dialog_->isVisible()) bar_->repaint();
}

void LoadProgressDialog::Show() {
  dialog_->show();
  dialog_->repaint();
}

void LoadProgressDialog::ShowText(const std::u16string& text) {
  text_->setText(QString::fromStdU16String(text));
  text_->repaint();
}

ProgressFactory LoadProgressDialog::Factory(QWidget* parent) {
  // If the widget is destroyed before a later load, the QPointer is null and the dialog opens
  // without a parent.
  QPointer<QWidget> owner(parent);
  return [owner](const std::u16string& name) -> std::unique_ptr<LoadProgress> {
    return std::make_unique<LoadProgressDialog>(name, owner.data());
  };
}

}  // namespace korvo
