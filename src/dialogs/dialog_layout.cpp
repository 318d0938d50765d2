#include "dialogs/dialog_layout.h"

#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace korvo {

namespace {

constexpr int kNarrowWidth = 420;
// Room left for the window's frame and title, which the window manager adds.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

QScreen* ScreenOf(QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QString ControlName(int id) { return QString::number(id); }

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

bool NarrowScreen(QWidget* parent) {
  QScreen* screen = ScreenOf(parent);
  return screen && screen->availableGeometry().width() < kNarrowWidth;
}

DialogGrid::DialogGrid(QWidget* body, bool narrow) : grid_(new QGridLayout(body)), narrow_(narrow) {
  grid_->setContentsMargins(0, 0, 0, 0);
}

void DialogGrid::Add(QWidget* label, QWidget* field) {
  if (label) {
    grid_->addWidget(label, row_, column_);
    grid_->addWidget(field, row_, column_ + 1);
  } else {
    grid_->addWidget(field, row_, column_, 1, 2);
  }
  if (narrow_) {
    ++row_;
  } else {
    column_ += 2;
  }
}

void DialogGrid::AddLong(QWidget* label, QWidget* field) {
  EndRow();
  grid_->addWidget(label, row_, 0);
  grid_->addWidget(field, row_, 1, 1, -1);
  ++row_;
}

void DialogGrid::AddWide(QWidget* widget) {
  EndRow();
  grid_->addWidget(widget, row_, 0, 1, -1);
  ++row_;
}

void DialogGrid::EndRow() {
  if (column_ > 0) ++row_;
  column_ = 0;
}

QDialogButtonBox* FinishDialog(QDialog* dialog, QWidget* body, QDialogButtonBox::StandardButtons buttons) {
  auto* scroll = new QScrollArea(dialog);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the body's last control to the buttons
  scroll->setWidget(body);
  auto* box = new QDialogButtonBox(buttons, dialog);
  if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
    ok->setObjectName(ControlName(kIdOkButton));
    ok->setDefault(true);
  }
  if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setObjectName(ControlName(kIdCancelButton));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(scroll, 1);
  layout->addWidget(box);

  const QMargins m = layout->contentsMargins();
  const QSize content = body->sizeHint();
  const QSize buttonsSize = box->sizeHint();
  QSize want(std::max(content.width(), buttonsSize.width()) + m.left() + m.right(),
             content.height() + layout->spacing() + buttonsSize.height() + m.top() + m.bottom());
  if (QScreen* screen = ScreenOf(dialog->parentWidget())) {
    const QSize room = screen->availableGeometry().size() - QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
    // A body that scrolls up and down needs room for its scroll bar beside it.
    if (want.height() > room.height()) want.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    want = want.boundedTo(room.expandedTo(QSize(120, 120)));
  }
  dialog->resize(want);
  return box;
}

}  // namespace korvo
