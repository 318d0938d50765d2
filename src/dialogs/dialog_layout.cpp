/*
 * Names, arranges and sizes the controls of dialogs. A caller fills a body through DialogGrid,
 * whose row_ and column_ mark the next free cell, and then hands it to FinishDialog, which adds
 * the buttons and measures the result. Dialogs that lay themselves out call DialogButtons and
 * FitToOwner instead. Both ways take the screen from the dialog's parent and keep to the same
 * limits.
 */
#include "dialogs/dialog_layout.h"

#include <QAbstractSpinBox>
#include <QComboBox>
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
#include <cstdlib>

namespace korvo {

namespace {

// Compared with the width the screen has available: 419 is narrow, 420 is not.
constexpr int kNarrowWidth = 420;
// Room left for the window's frame and title, which the window manager adds.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;
constexpr int kNarrowMargin = 4;
constexpr int kNarrowFieldWidth = 56;

// Falls back to the primary screen without a widget. The result can still be null, so callers test
// it.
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

// Breaks at the space nearest the middle; of two equally near, the first wins. With 30 characters
// and spaces at 10 and 18, the distances from 15 are 5 and 3, so 18 becomes the line break. A text
// without spaces stays whole.
QString FitText(const QString& text, bool narrow) {
  constexpr int kLongest = 24;
  if (!narrow || text.size() <= kLongest) return text;
  int best = -1;
  for (int at = text.indexOf(u' '); at >= 0; at = text.indexOf(u' ', at + 1)) {
    if (best < 0 || std::abs(at - text.size() / 2) < std::abs(best - text.size() / 2)) best = at;
  }
  if (best < 0) return text;
  QString broken = text;
  broken[best] = u'\n';
  return broken;
}

DialogGrid::DialogGrid(QWidget* body, bool narrow) : grid_(new QGridLayout(body)), narrow_(narrow) {
  grid_->setContentsMargins(0, 0, 0, 0);
}

// A cell is two grid columns wide. On a wide screen the next cell starts two columns on, until
// EndRow; on a narrow one it starts in the next row and column_ stays 0.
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
  // Closes a row begun by Add, so that the new widgets don't land on its cells.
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

// Does nothing at the start of a row, so calling it twice leaves no empty row.
void DialogGrid::EndRow() {
  if (column_ > 0) ++row_;
  column_ = 0;
}

QDialogButtonBox* DialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons, dialog);
  // The box returns null for a button that was not asked for.
  if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
    ok->setObjectName(ControlName(kIdOkButton));
    ok->setDefault(true);
  }
  if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setObjectName(ControlName(kIdCancelButton));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// The body must be complete by now: its fields are searched and its size is measured here. The
// dialog must not have a layout yet.
QDialogButtonBox* FinishDialog(QDialog* dialog, QWidget* body, QDialogButtonBox::StandardButtons buttons) {
  auto* scroll = new QScrollArea(dialog);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from the body's last control to the buttons
  scroll->setWidget(body);
  QDialogButtonBox* box = DialogButtons(dialog, buttons);
  auto* layout = new QVBoxLayout(dialog);
  const bool narrow = NarrowScreen(dialog->parentWidget());
  if (narrow) {
    layout->setContentsMargins(kNarrowMargin, kNarrowMargin, kNarrowMargin, kNarrowMargin);
    // Fields give up the width they would like and take what the labels leave.
    for (QWidget* field : body->findChildren<QWidget*>()) {
      if (!qobject_cast<QAbstractSpinBox*>(field) && !qobject_cast<QComboBox*>(field)) continue;
      QSizePolicy policy = field->sizePolicy();
      policy.setHorizontalPolicy(QSizePolicy::Ignored);
      field->setSizePolicy(policy);
      field->setMinimumWidth(kNarrowFieldWidth);
    }
  }
  layout->addWidget(scroll, 1);
  layout->addWidget(box);

  const QMargins m = layout->contentsMargins();
  const QSize content = body->sizeHint();
  const QSize buttonsSize = box->sizeHint();
  QSize want(std::max(content.width(), buttonsSize.width()) + m.left() + m.right(),
             content.height() + layout->spacing() + buttonsSize.height() + m.top() + m.bottom());
  if (QScreen* screen = ScreenOf(dialog->parentWidget())) {
    const QSize frame = narrow ? QSize(0, kFrameAllowanceHeight / 2) : QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
    // At least 120 by 120 remains, however small the screen. An 800 by 600 area leaves 784 by 552.
    const QSize room = (screen->availableGeometry().size() - frame).expandedTo(QSize(120, 120));
    // A body that scrolls one way needs room for that scroll bar the other way.
    if (want.width() > room.width()) want.rheight() += scroll->horizontalScrollBar()->sizeHint().height();
    // Comes second, so it sees a height that already includes the horizontal scroll bar.
    if (want.height() > room.height()) want.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    want = want.boundedTo(room);
    if (narrow) want.setWidth(room.width());  // a handheld's dialog takes the screen's width
  }
  dialog->resize(want);
  return box;
}

// On a 400 by 700 area the room is 400 by 676, so a wish for 360 by 480 becomes 400 by 480.
// Without a screen the wish is taken as it is.
void FitToOwner(QDialog* dialog, QSize want) {
  if (QScreen* screen = ScreenOf(dialog->parentWidget())) {
    const bool narrow = NarrowScreen(dialog->parentWidget());
    const QSize frame = narrow ? QSize(0, kFrameAllowanceHeight / 2) : QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
    const QSize room = (screen->availableGeometry().size() - frame).expandedTo(QSize(120, 120));
    want = want.boundedTo(room);
    if (narrow) want.setWidth(room.width());
  }
  dialog->resize(want);
}

}  // namespace korvo
