#pragma once
// What every settings dialog shares: controls named by their numeric ids, a grid that puts
// label and field pairs side by side on a wide screen and one under the other on a narrow
// one, and the frame of body and OK/Cancel buttons that fits the dialog to its content
// within the screen, scrolling the body when the screen is the smaller.
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QSize>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

namespace korvo {

// The dialogs' own buttons keep the ids every dialog gives them.
constexpr int kIdOkButton = 1;
constexpr int kIdCancelButton = 2;

// The objectName of the control with the numeric id.
QString ControlName(int id);
template <typename Widget>
Widget* WithId(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

// A label whose "&" letter moves the focus to `buddy`.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);

// True when the screen the dialog comes up on is too narrow for controls side by side.
bool NarrowScreen(QWidget* parent);
// A long check box text broken over two lines where the screen is narrow.
QString FitText(const QString& text, bool narrow);

class DialogGrid {
 public:
  DialogGrid(QWidget* body, bool narrow);

  // A cell: a label and its field, or a field alone (label null) across both columns.
  void Add(QWidget* label, QWidget* field);
  // A row of its own: a label and a field that takes the rest of the row.
  void AddLong(QWidget* label, QWidget* field);
  // A row of its own across the whole grid.
  void AddWide(QWidget* widget);
  void EndRow();
  QGridLayout* Layout() const { return grid_; }

 private:
  QGridLayout* grid_;
  bool narrow_;
  int row_ = 0;
  int column_ = 0;
};

// The buttons, named by their ids, OK the default, wired to accept and reject.
QDialogButtonBox* DialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons);

// Puts `body` above the buttons, wires OK to accept and Cancel to reject (Enter and Escape),
// and gives the dialog the size of its content, at most the screen's.
QDialogButtonBox* FinishDialog(QDialog* dialog, QWidget* body, QDialogButtonBox::StandardButtons buttons);

// For a dialog that is mostly a list or a text: `want` at most, within the screen, and the
// screen's width on a handheld.
void FitToOwner(QDialog* dialog, QSize want);

}  // namespace korvo
